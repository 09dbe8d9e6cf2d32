#pragma once
// Weight and WR^2 of the whole driveshaft and of its component groups.

#include "core/job/session.h"

namespace korvash {

// Adds the composite spacer tube to the component values of FlexProps: writes
// TotalWeight, TotalWR2 and every cell of Session.WeightTable (whose rows add
// up to the two totals).
void MassElastic(Session& session, SelectionState& state);

}  // namespace korvash
