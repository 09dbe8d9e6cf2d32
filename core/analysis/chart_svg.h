#pragma once
// The interference chart as an SVG document: one of the thin renderers of the
// chart description. Numbers with a period whatever the locale.

#include <string>

#include "core/analysis/speed_chart.h"

namespace korvash {

std::string ChartSvg(const ChartDescription& chart);

}  // namespace korvash
