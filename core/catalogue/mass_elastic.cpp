/*
 * Adds the composite spacer tube to the component weights and WR^2 that FlexProps left in
 * SelectionState, so it runs after FlexProps and after TubeOD and TubeLength are set. It writes
 * both totals and a two-row table of seven component groups.
 */
#include "core/catalogue/mass_elastic.h"
#include "core/catalogue/tube_catalogue.h"

namespace korvash {

void MassElastic(Session& session, SelectionState& state) {
  double tubeWeight = 0;
  double tubeWR2 = 0;
  if (session.TubeIndex == kNoTube && session.SeriesCode == kNoSeries) {
    state.TotalWeight = 0;
    state.TotalWR2 = 0;
  } else {
    const double od = state.TubeOD;
    const double length = state.TubeLength;
    // 0.057 lb/in^3 composite times pi / 4; a 0.125 in wall.
    const double weightBore = od - 0.25;
    // At od 4.25 the bore is 4.0, so 0.0447676575 * (18.0625 - 16) gives 0.09233 lb per inch, the
    // catalogue weight of that tube.
    tubeWeight = 0.0447676575 * length * (od * od - weightBore * weightBore);
    state.TotalWeight = tubeWeight + 2 * state.FlexDiscWeight + 2 * state.CompHubWeight + state.DriveHubWeight +
                        state.MotorHubWeight + state.HardwareWeight + state.SpacersWeight;
    // The inertia is taken over a slightly thicker wall (two of 0.126 in).
    const double wr2Bore = od - 0.252;
    tubeWR2 = tubeWeight * (od * od + wr2Bore * wr2Bore) / 8;
    state.TotalWR2 = tubeWR2 + 2 * state.FlexDiscWR2 + 2 * state.CompHubWR2 + state.DriveHubWR2 + state.MotorHubWR2 +
                     state.HardwareWR2 + state.SpacersWR2;
  }

  // The column order matches the weights view's boxes, where the first three columns make up the
  // glued assembly.
  session.WeightTable[0] = {2 * state.CompHubWeight, tubeWeight,           state.SpacersWeight,
                            2 * state.FlexDiscWeight, state.DriveHubWeight, state.MotorHubWeight,
                            state.HardwareWeight};
  session.WeightTable[1] = {2 * state.CompHubWR2, tubeWR2,           state.SpacersWR2, 2 * state.FlexDiscWR2,
                            state.DriveHubWR2,    state.MotorHubWR2, state.HardwareWR2};
}

}  // namespace korvash
