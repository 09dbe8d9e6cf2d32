#pragma once
// The component catalogue of each coupling series: designations, part
// numbers, ratings, lengths from the shaft-end distance, and the weight and
// WR^2 of every component.

#include "core/job/session.h"

namespace korvash {

// Fills the component fields of SelectionState for SeriesCode (52..83, or 99
// for contact-factory values), TubeIndex, DBSE, DBSEUnits, the two bores and
// TubeOD.
void FlexProps(const Session& session, SelectionState& state);

// Weight (lb) of a steel ring: outside diameter, bore and length in inches.
double DiscWeight(double OD, double ID, double L);

// WR^2 (lb-in^2) of a ring of weight W (lb), outside diameter OD and bore ID.
double DiscWKK(double W, double OD, double ID);

}  // namespace korvash
