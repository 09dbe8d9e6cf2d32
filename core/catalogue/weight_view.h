#pragma once
// The figures of the component weights view, shared by the desktop window and
// the headless front end's printout, so both show the same sums.

#include <array>
#include <string>

#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

inline constexpr int kWeightBoxCount = 18;

// The eighteen figures in box order: boxes 0..6 the weights of the seven
// component groups, 7..13 their WR^2, 14 and 15 the glued assembly (groups 0 to
// 2), 16 and 17 the whole assembly.
std::array<double, kWeightBoxCount> WeightBoxValues(const WeightTableData& table);

// The view's rows as text, top to bottom, one per line: "<caption>: Weight
// <w>, WR^2 <wr2>", three decimals in the locale's form, under a title line.
std::string WeightsText(const WeightTableData& table, const LocaleMarkers& markers);

}  // namespace korvash
