/*
 * Checks the tube catalogue: the designation, diameter and material of each tube index, the
 * modulus, weight and inertia tables that FillTubeTables writes into SelectionState, the two speed
 * bands, and the span limit per band and tube. Indices 1 to 11 are catalogue tubes; any other
 * index yields an empty designation and 99 for both diameter and material.
 */
#include "core/catalogue/tube_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace korvash {
namespace {

struct TubeCase {
  const char* name;
  int16_t index;
  const char* designation;
  double od;
  int16_t material;
  double modulus;  // 0: no table entry
  double weight;
  double inertia;
};

void PrintTo(const TubeCase& c, std::ostream* os) { *os << c.name; }

class TubeCatalogue : public ::testing::TestWithParam<TubeCase> {};

TEST_P(TubeCatalogue, DesignationDiameterMaterialAndProperties) {
  const auto& c = GetParam();
  EXPECT_EQ(TubeDesignation(c.index), c.designation);
  EXPECT_EQ(SetTubeOD(c.index), c.od);
  EXPECT_EQ(SetTubeMtl(c.index), c.material);
  // Indices with no table row skip the table checks; index -1 would wrap to a huge size_t here.
  if (c.modulus > 0) {
    SelectionState state;
    FillTubeTables(state);
    // The tables are indexed by tube number directly, so slot 0 belongs to no tube.
    const auto i = static_cast<size_t>(c.index);
    EXPECT_EQ(state.TubeModulus[i], c.modulus);
    EXPECT_EQ(state.TubeWeight[i], c.weight);
    EXPECT_EQ(state.TubeInertia[i], c.inertia);
  }
}

// Tubes of one diameter share weight and inertia, and only the modulus changes with material: 275L
// has 6280000 against 10300000 for 275X.
INSTANTIATE_TEST_SUITE_P(
    Cases, TubeCatalogue,
    ::testing::Values(TubeCase{"Tube1", 1, "275M", 2.75, 0, 6280000, 0.05875, 0.889903},
                      TubeCase{"Tube2", 2, "275L", 2.75, 0, 6280000, 0.05875, 0.889903},
                      TubeCase{"Tube3", 3, "275X", 2.75, 1, 10300000, 0.05875, 0.889903},
                      TubeCase{"Tube4", 4, "425L", 4.25, 0, 7110000, 0.09233, 3.448589},
                      TubeCase{"Tube5", 5, "425X", 4.25, 1, 11200000, 0.09233, 3.448589},
                      TubeCase{"Tube6", 6, "600L", 6.0, 0, 8170000, 0.13151, 9.958435},
                      TubeCase{"Tube7", 7, "600X", 6.0, 1, 11000000, 0.13151, 9.958435},
                      TubeCase{"Tube8", 8, "800L", 8.0, 0, 6750000, 0.17627, 23.97905},
                      TubeCase{"Tube9", 9, "800X", 8.0, 1, 10200000, 0.17627, 23.97905},
                      TubeCase{"Tube10", 10, "950X", 9.5, 1, 10200000, 0.20984, 40.45404},
                      TubeCase{"Tube11", 11, "1150X", 11.5, 1, 10200000, 0.25462, 72.25661},
                      TubeCase{"NoTube", 99, "", 99, 99, 0, 0, 0}, TubeCase{"Zero", 0, "", 99, 99, 0, 0, 0},
                      TubeCase{"Twelve", 12, "", 99, 99, 0, 0, 0}, TubeCase{"Negative", -1, "", 99, 99, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TubeTables, FillingUndoesAModulusOverrideAndLeavesEntryZero) {
  SelectionState state;
  state.TubeModulus.fill(123);
  // FillTubeTables rewrites the tube slots, undoing the override at 8, and leaves slot 0
  // untouched, so the 123 written there survives.
  FillTubeTables(state);
  EXPECT_EQ(state.TubeModulus[0], 123);  // entry 0 is no tube
  EXPECT_EQ(state.TubeModulus[8], 6750000);
}

struct BandCase {
  const char* name;
  double speed;
  SpeedBand band;
};

TEST(SpeedBands, BothBoundsOfEachBandAreExclusive) {
  const BandCase cases[] = {
      {"Below1500", 1448, SpeedBand::NonStandard},  {"Low1500", 1448.01, SpeedBand::Rpm1500},
      {"High1500", 1551.99, SpeedBand::Rpm1500},    {"Above1500", 1552, SpeedBand::NonStandard},
      {"Below1800", 1748, SpeedBand::NonStandard},  {"Low1800", 1748.01, SpeedBand::Rpm1800},
      {"Nominal1800", 1785, SpeedBand::Rpm1800},    {"High1800", 1851.99, SpeedBand::Rpm1800},
      {"Above1800", 1852, SpeedBand::NonStandard},  {"Slow", 1180, SpeedBand::NonStandard},
  };
  // Each band is open at both ends: 1448 < speed < 1552 is the 1500 band and 1748 < speed < 1852
  // the 1800 band. The bounds themselves, and every other speed, are non-standard.
  for (const auto& c : cases) EXPECT_EQ(SpeedBandOf(c.speed), c.band) << c.name;
}

TEST(SpanTable, EdgesOfBothBandsAndOutsideTheCatalogue) {
  // SpanTable gives a tube's span limit in a band, and 0 for a non-standard band or an index
  // outside the catalogue.
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1800, 1), 77);
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1800, 11), 220);
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1500, 1), 84);
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1500, 8), 181);
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1500, 11), 242);
  EXPECT_EQ(SpanTable(SpeedBand::NonStandard, 5), 0);
  EXPECT_EQ(SpanTable(SpeedBand::Rpm1800, 99), 0);
}

}  // namespace
}  // namespace korvash
