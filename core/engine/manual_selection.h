#pragma once
// The model behind the manual selection window: 29 offered combinations of
// series and tube, which of them may be picked, and the effect of a pick.

#include <array>
#include <cstdint>
#include <string>

#include "core/job/session.h"

namespace korvash {

inline constexpr int kManualChoiceCount = 29;

struct ManualChoice {
  int16_t series = 0;
  int16_t tube = 0;
  std::string caption;  // the model designation, e.g. "TQ67 425L"
};

// The choice behind button index 0..28; series 0, tube 0 and an empty caption
// for any other index.
ManualChoice ManualChoiceAt(int index);

// Models smaller than the sizing's first choice (InitialSeries,
// InitialTubeIndex) are greyed out, unless a modulus override is in force.
std::array<bool, kManualChoiceCount> ManualChoicesEnabled(const Session& session);

// Sets SeriesCode and TubeIndex from the picked index; an index outside 0..28
// changes nothing.
void ApplyManualChoice(Session& session, int index);

}  // namespace korvash
