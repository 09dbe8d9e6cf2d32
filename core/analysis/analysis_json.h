#pragma once
// The analysis as JSON for automation. Numbers are written with a period
// whatever the locale; unknown values are null.

#include <string>

#include "core/analysis/speed_analysis.h"

namespace korvash {

std::string AnalysisJson(const SpeedAnalysis& analysis);

}  // namespace korvash
