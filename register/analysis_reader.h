#pragma once
// Reads the speed analysis back from the JSON the register stores with each
// quote (AnalysisJson), so that the sheet's analysis page of a stored quote is
// drawn from the figures of the day it was quoted, not from a new run.

#include <string>

#include "core/analysis/speed_analysis.h"

namespace korvash {

// false + error when the text is not such JSON. Keys it does not know are
// ignored.
bool ReadAnalysisJson(const std::string& json, SpeedAnalysis& analysis, std::string& error);

}  // namespace korvash
