/*
 * Checks MassElastic, which puts the tube and component weights and WR² into the Session's
 * two-row, seven-column WeightTable and sets the state's totals. The usual order is SetTubeOD,
 * then FlexProps, then MassElastic. The tests cover a lone tube, the column layout, row sums that
 * match the totals for each series, and series 99 clearing an earlier result.
 */
#include "core/catalogue/mass_elastic.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "core/catalogue/components.h"
#include "core/catalogue/tube_catalogue.h"

namespace korvash {
namespace {

// Adds up one WeightTable row; row 0 holds weights and row 1 holds WR².
double rowSum(const Session& session, int row) {
  const auto& cells = session.WeightTable[static_cast<size_t>(row)];
  return std::accumulate(cells.begin(), cells.end(), 0.0);
}

// No component figures are set, so the totals equal the tube column (column 1) alone.
TEST(MassElastic, TubeWeightAndInertiaOfA425TubeOver50Inches) {
  Session session;
  session.TubeIndex = 4;
  session.SeriesCode = 67;
  SelectionState state;
  state.TubeOD = 4.25;
  state.TubeLength = 50;
  MassElastic(session, state);
  EXPECT_NEAR(session.WeightTable[0][1], 4.617, 0.0005);
  EXPECT_NEAR(session.WeightTable[1][1], 19.65, 0.005);
  EXPECT_NEAR(state.TotalWeight, 4.6166646796875, 1e-12);
  EXPECT_NEAR(state.TotalWR2, 19.6476615604549, 1e-12);
}

// Column order is comp hub, tube, spacers, flex disc, drive hub, motor hub, hardware. The comp hub
// and disc columns get twice their per-part values (1 → 2, 4 → 8), so the total is 2+0+3+8+5+6+7 =
// 31.
TEST(MassElastic, ColumnsHoldTheComponentGroupsInOrder) {
  Session session;
  session.TubeIndex = 5;
  session.SeriesCode = 73;
  SelectionState state;
  state.TubeOD = 4.25;  // TubeLength stays 0, so the tube column is 0
  state.CompHubWeight = 1;
  state.SpacersWeight = 3;
  state.FlexDiscWeight = 4;
  state.DriveHubWeight = 5;
  state.MotorHubWeight = 6;
  state.HardwareWeight = 7;
  state.CompHubWR2 = 10;
  state.SpacersWR2 = 30;
  state.FlexDiscWR2 = 40;
  state.DriveHubWR2 = 50;
  state.MotorHubWR2 = 60;
  state.HardwareWR2 = 70;
  MassElastic(session, state);
  EXPECT_EQ(session.WeightTable[0], (std::array<double, 7>{2, 0, 3, 8, 5, 6, 7}));
  EXPECT_EQ(session.WeightTable[1], (std::array<double, 7>{20, 0, 30, 80, 50, 60, 70}));
  EXPECT_EQ(state.TotalWeight, 31);
  EXPECT_EQ(state.TotalWR2, 310);
}

struct Job {
  const char* name;
  int16_t series;
  int16_t tube;
  double dbse;
  double motorBore;
  double driveBore;
};

void PrintTo(const Job& c, std::ostream* os) { *os << c.name; }

class Totals : public ::testing::TestWithParam<Job> {};

// Runs the full pipeline for one job per series and checks that each table row adds up to its
// total.
TEST_P(Totals, RowsAddUpToTheTotals) {
  const auto& c = GetParam();
  Session session;
  session.SeriesCode = c.series;
  session.TubeIndex = c.tube;
  session.DBSE = c.dbse;
  session.MotorBore = c.motorBore;
  session.DriveBore = c.driveBore;
  session.DBSEUnits = "in";
  SelectionState state;
  state.TubeOD = SetTubeOD(c.tube);
  FlexProps(session, state);
  MassElastic(session, state);
  EXPECT_GT(state.TotalWeight, 0);
  // The tolerance scales with the total, so large and small couplings are held to the same
  // relative accuracy.
  EXPECT_NEAR(rowSum(session, 0), state.TotalWeight, 1e-9 * state.TotalWeight);
  EXPECT_NEAR(rowSum(session, 1), state.TotalWR2, 1e-9 * state.TotalWR2);
}

INSTANTIATE_TEST_SUITE_P(Cases, Totals,
                         ::testing::Values(Job{"Series52Tube1", 52, 1, 70, 1.5, 1.625},
                                           Job{"Series60Tube5", 60, 5, 140, 2.375, 0},
                                           Job{"Series67Tube7", 67, 7, 160, 0, 0},
                                           Job{"Series73Tube9", 73, 9, 180, 2.875, 2.5},
                                           Job{"Series83Tube11", 83, 11, 220, 3.625, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A real series 60 result is written first. Switching to series 99, with either no tube (99) or a
// real tube (5), must leave both totals zero and the whole table value-initialised.
TEST(MassElastic, NothingBeyondRangeWeighsAnything) {
  struct Case {
    const char* name;
    int16_t tube;
  };
  for (const Case& c : {Case{"NoTubeNoSeries", 99}, Case{"RealTubeNoSeries", 5}}) {
    Session session;
    session.SeriesCode = 60;
    session.TubeIndex = 5;
    session.DBSE = 120;
    SelectionState state;
    state.TubeOD = 4.25;
    FlexProps(session, state);
    MassElastic(session, state);  // a real result first, to be overwritten
    session.SeriesCode = 99;
    session.TubeIndex = c.tube;
    // TubeOD is reset through SetTubeOD, as a new selection would do, before FlexProps and
    // MassElastic run again.
    state.TubeOD = SetTubeOD(c.tube);
    FlexProps(session, state);
    MassElastic(session, state);
    EXPECT_EQ(state.TotalWeight, 0) << c.name;
    EXPECT_EQ(state.TotalWR2, 0) << c.name;
    EXPECT_EQ(session.WeightTable, WeightTableData{}) << c.name;
  }
}

}  // namespace
}  // namespace korvash
