/*
 * Maps the 29 buttons of the manual selection window to series and tube pairs, decides which
 * buttons stay enabled, and applies a pick to the session. ManualChoiceAt is the one mapping the
 * other two functions use.
 */
#include "core/engine/manual_selection.h"

#include "core/catalogue/tube_catalogue.h"

namespace korvash {

ManualChoice ManualChoiceAt(int index) {
  int16_t series = 0;
  int tube = 0;
  if (index >= 0 && index <= 1) {
    series = 52;
    tube = index + 1;
  } else if (index >= 2 && index <= 6) {
    series = 60;
    tube = index - 1;
  } else if (index >= 7 && index <= 13) {
    series = 67;
    tube = index - 6;
  } else if (index >= 14 && index <= 20) {
    series = 73;
    // Index 14 gives tube 4 and index 20 gives tube 10.
    tube = index - 10;
  } else if (index >= 21 && index <= 27) {
    series = 83;
    tube = index - 16;
  } else if (index == 28) {
    // Added after the grid was full: shares the first row of the last column.
    series = 83;
    tube = 4;
  } else {
    return {};
  }
  const auto tubeIndex = static_cast<int16_t>(tube);
  return {series, tubeIndex, "TQ" + std::to_string(series) + " " + TubeDesignation(tubeIndex)};
}

std::array<bool, kManualChoiceCount> ManualChoicesEnabled(const Session& session) {
  std::array<bool, kManualChoiceCount> enabled{};
  enabled.fill(true);
  // Under a modulus override the sizing's choice says nothing about which
  // models would pass: offer every one.
  if (session.ModulusOverride > 0) return enabled;

  const int16_t series = session.InitialSeries;
  const bool greySeries = series == 60 || series == 67 || series == 73 || series == 83;
  const int16_t tube = session.InitialTubeIndex;
  const bool greyTube = tube >= 2 && tube <= 11;
  for (int i = 0; i < kManualChoiceCount; ++i) {
    const ManualChoice choice = ManualChoiceAt(i);
    // Greys a choice below the sizing's first choice; the series test applies only to first series
    // 60, 67, 73 or 83, the tube test only to first tubes 2..11. With 67 and tube 4, series 52 and
    // 60 buttons and tube 1..3 buttons are disabled.
    if ((greySeries && choice.series < series) || (greyTube && choice.tube < tube)) {
      enabled[static_cast<size_t>(i)] = false;
    }
  }
  return enabled;
}

void ApplyManualChoice(Session& session, int index) {
  const ManualChoice choice = ManualChoiceAt(index);
  // Series 0 marks an index outside 0..28.
  if (choice.series == 0) return;
  session.SeriesCode = choice.series;
  session.TubeIndex = choice.tube;
}

}  // namespace korvash
