/*
 * Holds the eleven composite tubes in one constant table and answers lookups by a one-based tube
 * index: index n reads row n-1. Every lookup goes through rowOf, so any index outside 1..11, 99
 * included, gets its function's fallback (0, an empty string or 99) instead of a row.
 * FillTubeTables copies modulus, weight and inertia into SelectionState arrays indexed directly by
 * tube number, leaving entry 0 as it was.
 */
#include "core/catalogue/tube_catalogue.h"

#include <array>

namespace korvash {
namespace {

struct TubeRow {
  const char* designation;
  double od;        // in
  int16_t material;
  double modulus;   // psi
  double weight;    // lb/in
  double inertia;   // in^4
  double span1800;  // largest DBSE in the 1800 rpm band, in
  double span1500;  // largest DBSE in the 1500 rpm band, in
};

// Tubes 1 and 2 are the same hybrid tube, offered for medium and long spans.
constexpr std::array<TubeRow, 11> kTubes{{
    {"275M", 2.75, kHybrid, 6280000, 0.05875, 0.889903, 77, 84},
    {"275L", 2.75, kHybrid, 6280000, 0.05875, 0.889903, 94, 103},
    {"275X", 2.75, kCarbonFiber, 10300000, 0.05875, 0.889903, 106, 116},
    {"425L", 4.25, kHybrid, 7110000, 0.09233, 3.448589, 122, 133},
    {"425X", 4.25, kCarbonFiber, 11200000, 0.09233, 3.448589, 136, 149},
    {"600L", 6.0, kHybrid, 8170000, 0.13151, 9.958435, 151, 165},
    {"600X", 6.0, kCarbonFiber, 11000000, 0.13151, 9.958435, 162, 177},
    {"800L", 8.0, kHybrid, 6750000, 0.17627, 23.97905, 166, 181},
    {"800X", 8.0, kCarbonFiber, 10200000, 0.17627, 23.97905, 184, 201},
    {"950X", 9.5, kCarbonFiber, 10200000, 0.20984, 40.45404, 200, 219},
    {"1150X", 11.5, kCarbonFiber, 10200000, 0.25462, 72.25661, 220, 242},
}};

// Returns nullptr as the single sign of an unknown index; each caller turns it into its own
// fallback.
const TubeRow* rowOf(int16_t tubeIndex) {
  if (tubeIndex < kSmallestTube || tubeIndex > kLargestTube) return nullptr;
  return &kTubes[static_cast<size_t>(tubeIndex - 1)];
}

}  // namespace

SpeedBand SpeedBandOf(double motorSpeed) {
  // Both bounds are exclusive: 1750 is Rpm1800, while 1748 and 1852 are NonStandard.
  if (motorSpeed > 1748 && motorSpeed < 1852) return SpeedBand::Rpm1800;
  if (motorSpeed > 1448 && motorSpeed < 1552) return SpeedBand::Rpm1500;
  return SpeedBand::NonStandard;
}

double SpanTable(SpeedBand band, int16_t tubeIndex) {
  const TubeRow* row = rowOf(tubeIndex);
  if (row == nullptr) return 0;
  switch (band) {
    case SpeedBand::Rpm1800:
      return row->span1800;
    case SpeedBand::Rpm1500:
      return row->span1500;
    // NonStandard has no span of its own, so it falls through to the same 0 as an unknown index.
    case SpeedBand::NonStandard:
      break;
  }
  return 0;
}

void FillTubeTables(SelectionState& state) {
  for (int16_t i = kSmallestTube; i <= kLargestTube; ++i) {
    // rowOf cannot return null here because i stays within kSmallestTube..kLargestTube.
    const TubeRow& row = *rowOf(i);
    state.TubeModulus[static_cast<size_t>(i)] = row.modulus;
    state.TubeWeight[static_cast<size_t>(i)] = row.weight;
    state.TubeInertia[static_cast<size_t>(i)] = row.inertia;
  }
}

std::string TubeDesignation(int16_t tubeIndex) {
  const TubeRow* row = rowOf(tubeIndex);
  return row == nullptr ? std::string{} : std::string(row->designation);
}

double SetTubeOD(int16_t CurrentShaftType) {
  const TubeRow* row = rowOf(CurrentShaftType);
  // 99 is the same marker value as kNoTube.
  return row == nullptr ? 99.0 : row->od;
}

int16_t SetTubeMtl(int16_t CurrentShaftType) {
  const TubeRow* row = rowOf(CurrentShaftType);
  return row == nullptr ? kNoMaterial : row->material;
}

}  // namespace korvash
