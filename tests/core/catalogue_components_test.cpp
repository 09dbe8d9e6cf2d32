/*
 * Checks that FlexProps fills a SelectionState from the Session's series code, tube index, span
 * (DBSE), its units and bore sizes: hardware texts, part-number prefixes, torque ratings, lengths,
 * and component weights and inertias (WR²). A parameterised suite compares every field for series
 * 52, 60, 67, 73 and 83. Other tests cover the series 73 hub neck, the tube-dependent series 67
 * rating, disc thickness texts in inches or millimetres, and series 99, which clears a filled
 * state to "C.F." texts and zero numbers. The ring formulas DiscWeight and DiscWKK are also
 * checked directly.
 */
#include "core/catalogue/components.h"

#include <gtest/gtest.h>

#include <string>

namespace korvash {
namespace {

// Expected output for one series at a 60 in span, tube index 5 and bores of 0 (drive) and 2 in
// (motor). Texts must match exactly. The length and hub/spacer figures were worked out by hand.
// The disc, comp hub and hardware figures are compared bit for bit.
struct SeriesRow {
  const char* name;
  int16_t series;
  const char* bolt;
  const char* nut;
  const char* washer;
  const char* discPN;
  const char* setScrew;
  const char* kit;
  const char* hubPrefix;
  const char* modelPrefix;
  double hubOD;
  const char* maxTorque;
  const char* peakTorque;
  // DBSE 60 in
  double spacerLength;
  double tubeLength;
  double overallLength;
  // Gear drive hub bore 0 (solid rings), motor hub bore 2 in.
  double solidHubWeight;
  double solidHubWR2;
  double boredHubWeight;
  double boredHubWR2;
  double tubeOD;
  double spacersWeight;
  double spacersWR2;
  double discWeight;
  double compHubWeight;
  double hardwareWeight;
  double discWR2;
  double compHubWR2;
  double hardwareWR2;
};

// gtest calls this to print a failing parameter, so failures show the row name rather than a byte
// dump of the struct.
void PrintTo(const SeriesRow& c, std::ostream* os) { *os << c.name; }

class SeriesCatalogue : public ::testing::TestWithParam<SeriesRow> {};

// Every row uses the same session except the series code; only TubeOD changes with the row, and it
// is set before the call as a tube selection would leave it.
TEST_P(SeriesCatalogue, EveryFieldOfTheSeries) {
  const auto& c = GetParam();
  Session session;
  session.SeriesCode = c.series;
  session.TubeIndex = 5;
  session.DBSE = 60;
  session.DBSEUnits = "in";
  session.DriveBore = 0;
  session.MotorBore = 2.0;
  SelectionState state;
  state.TubeOD = c.tubeOD;
  FlexProps(session, state);

  EXPECT_EQ(state.BoltSize, c.bolt);
  EXPECT_EQ(state.HexNutSize, c.nut);
  EXPECT_EQ(state.WasherSize, c.washer);
  EXPECT_EQ(state.FlexDiscPN, c.discPN);
  EXPECT_EQ(state.SetScrewSize, c.setScrew);
  EXPECT_EQ(state.HWKitPN, c.kit);
  EXPECT_EQ(state.HubPNPrefix, c.hubPrefix);
  EXPECT_EQ(state.ModelPrefix, c.modelPrefix);
  // HubOD and the disc, comp hub and hardware figures further down use EXPECT_EQ. The
  // hand-computed ring figures get a 1e-12 tolerance because of floating point rounding.
  EXPECT_EQ(state.HubOD, c.hubOD);
  EXPECT_EQ(state.MaxTorqueText, c.maxTorque);
  EXPECT_EQ(state.PeakTorqueText, c.peakTorque);
  EXPECT_NEAR(state.SpacerLength, c.spacerLength, 1e-12);
  EXPECT_NEAR(state.TubeLength, c.tubeLength, 1e-12);
  EXPECT_NEAR(state.OverallLength, c.overallLength, 1e-12);
  EXPECT_NEAR(state.DriveHubWeight, c.solidHubWeight, 1e-12);
  EXPECT_NEAR(state.DriveHubWR2, c.solidHubWR2, 1e-12);
  EXPECT_NEAR(state.MotorHubWeight, c.boredHubWeight, 1e-12);
  EXPECT_NEAR(state.MotorHubWR2, c.boredHubWR2, 1e-12);
  // Series 52 expects zero spacer weight and WR²; every other row expects a non-zero value.
  EXPECT_NEAR(state.SpacersWeight, c.spacersWeight, 1e-12);
  EXPECT_NEAR(state.SpacersWR2, c.spacersWR2, 1e-12);
  EXPECT_EQ(state.FlexDiscWeight, c.discWeight);
  EXPECT_EQ(state.CompHubWeight, c.compHubWeight);
  EXPECT_EQ(state.HardwareWeight, c.hardwareWeight);
  EXPECT_EQ(state.FlexDiscWR2, c.discWR2);
  EXPECT_EQ(state.CompHubWR2, c.compHubWR2);
  EXPECT_EQ(state.HardwareWR2, c.hardwareWR2);
}

// Hub and spacer figures worked out by hand from the ring formulas:
// weight (OD^2 - ID^2) * L * 0.227765275, WR^2 W * (OD^2 + ID^2) / 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesCatalogue,
    ::testing::Values(
        SeriesRow{"Series52", 52, "M8 X 45 (12)", "HN 8-1.25 (12)", "FW 8MM (6)", "D731015", "M10 X 20", "HK 52SS",
                  "R HB52 ", "TQ52 ", 5.75, "1780", "7120", 58.432, 52.932, 64.875, 7.665148330279898,
                  18.116279865470986, 5.442159246279899, 17.004785323470987, 4.25, 0, 0, 0.63, 1.57, 0.69, 5.74,
                  7.648, 3.34},
        SeriesRow{"Series60", 60, "M12 X 50 (12)", "HN 12-1.75 (12)", "FW 12MM (6)", "D731030", "M10 X 20",
                  "HK 60SS", "R HB60 ", "TQ60 ", 6.38, "3175", "12700", 58.436, 52.936, 64.875, 9.619366190229998,
                  29.128194020897954, 7.396377106229999, 28.01669947889795, 4.25, 2.4006656334375,
                  6.676851292998046, 1.0, 1.695, 2.666, 5.72, 5.208, 12.164},
        SeriesRow{"Series67", 67, "M14 X 60 (12)", "HN 14-2 (12)", "FW 14MM (6)", "D731045", "M10 X 20", "HK 67SS",
                  "R HB67 ", "TQ67 ", 7.13, "5250", "21000", 58.252, 52.752, 65.5, 14.650614708722143,
                  58.3043661980522, 12.201682471922142, 57.07990007965219, 4.25, 2.4006656334375,
                  6.676851292998046, 1.4, 1.894, 4.018, 10.05, 7.486, 17.038},
        SeriesRow{"Series73", 73, "M12 X 60 (16)", "HN 12-1.75 (16)", "FW 12MM (8)", "D754060", "M12 X 20",
                  "HK 73SS", "R HB73 ", "TQ73 ", 7.67, "7880", "31520", 58, 52.25, 65.5, 19.668514003836922,
                  83.92360209642405, 17.158540673336923, 83.81811830343966, 6.0, 4.201164858515625,
                  25.76495635886536, 1.4, 3.366, 3.555, 13.82, 17.76, 16.218},
        SeriesRow{"Series83", 83, "M14 X 70 (16)", "HN 14-2 (16)", "FW 14MM (8)", "D754075", "M12 X 20", "HK 83SS",
                  "R HB83 ", "TQ83 ", 8.75, "12500", "50000", 57.688, 51.938, 66.25, 25.93199410800117,
                  157.1679508801902, 23.141413958701172, 155.7726608055402, 6.0, 4.201164858515625,
                  25.76495635886536, 1.9, 3.837, 5.357, 24.08, 25.727, 22.718}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Components, Series73HubWeightAndInertiaUseDifferentNeckDiameters) {
  Session session;
  session.SeriesCode = 73;
  SelectionState state;
  FlexProps(session, state);
  const double w1 = 0.227765275 * 25 * 2.125;  // neck of 5.0 in for the weight
  // 58.8289 is 7.67², the series 73 HubOD from the table row, taken over a 0.63 in length.
  const double w2 = 0.227765275 * 58.8289 * 0.63;
  EXPECT_NEAR(state.DriveHubWeight, 0.227765275 * (25 * 2.125 + 58.8289 * 0.63) - 0.873, 1e-12);
  // 20.25 is 4.5² in place of the 25 used for the weight. Each ring adds W·OD²/8 because its bore
  // is zero.
  EXPECT_NEAR(state.DriveHubWR2, w1 * 20.25 / 8 + w2 * 58.8289 / 8 - 8.78, 1e-12);  // neck of 4.5 in
}

// Series 67 has a lower rating on tubes 1 and 2 (3750) than on tubes 3 and 11 (5250). As in every
// table row, the peak text is four times the max text.
TEST(Components, Series67RatingDependsOnTheTube) {
  struct Case {
    int16_t tube;
    const char* max;
    const char* peak;
  };
  for (const Case& c : {Case{1, "3750", "15000"}, Case{2, "3750", "15000"}, Case{3, "5250", "21000"},
                        Case{11, "5250", "21000"}}) {
    Session session;
    session.SeriesCode = 67;
    session.TubeIndex = c.tube;
    SelectionState state;
    FlexProps(session, state);
    // Streaming the tube index into the failure message shows which loop pass failed.
    EXPECT_EQ(state.MaxTorqueText, c.max) << c.tube;
    EXPECT_EQ(state.PeakTorqueText, c.peak) << c.tube;
  }
}

// Thickness texts are filled for every series key, whatever SeriesCode is selected. Only the span
// unit chooses between inches and millimetres.
TEST(Components, DiscThicknessTextsFollowTheSpanUnit) {
  struct Case {
    const char* units;
    const char* t52;
    const char* t60;
    const char* t67;
    const char* t73;
    const char* t83;
  };
  // Only the exact lowercase "in" gives inches. "IN" and the empty string fall to millimetres,
  // like "mm". Example: 0.784 in × 25.4 = 19.91 mm, and the .020 in tolerance becomes .51 mm.
  const Case cases[] = {
      {"in", "0.784±.020 in", "0.782±.020 in", "0.874±.020 in", "1.000±.020 in", "1.156±.020 in"},
      {"mm", "19.91±.51 mm", "19.86±.51 mm", "22.20±.51 mm", "25.40±.51 mm", "29.36±.51 mm"},
      {"IN", "19.91±.51 mm", "19.86±.51 mm", "22.20±.51 mm", "25.40±.51 mm", "29.36±.51 mm"},
      {"", "19.91±.51 mm", "19.86±.51 mm", "22.20±.51 mm", "25.40±.51 mm", "29.36±.51 mm"},
  };
  for (const auto& c : cases) {
    Session session;
    session.SeriesCode = 60;
    session.DBSEUnits = c.units;
    SelectionState state;
    // A stale entry placed before the call must be overwritten, not kept.
    state.FlexThickText[73] = "stale";
    FlexProps(session, state);
    EXPECT_EQ(state.FlexThickText[52], c.t52) << c.units;
    EXPECT_EQ(state.FlexThickText[60], c.t60) << c.units;
    EXPECT_EQ(state.FlexThickText[67], c.t67) << c.units;
    EXPECT_EQ(state.FlexThickText[73], c.t73) << c.units;
    EXPECT_EQ(state.FlexThickText[83], c.t83) << c.units;
    // Key 99 holds "C.F" with no trailing period, unlike the "C.F." part texts in the series 99
    // test.
    EXPECT_EQ(state.FlexThickText[99], "C.F") << c.units;
  }
}

// Runs a full series 60 selection first and then series 99 on the same state, so that every field
// has to be reset, not just left at its default.
TEST(Components, Series99IsContactFactoryEverywhere) {
  Session session;
  session.SeriesCode = 60;
  session.TubeIndex = 5;
  session.DBSE = 100;
  session.DBSEUnits = "in";
  SelectionState state;
  state.TubeOD = 4.25;
  FlexProps(session, state);  // values left from an earlier run
  session.SeriesCode = 99;
  FlexProps(session, state);
  for (const std::string* text : {&state.BoltSize, &state.HexNutSize, &state.WasherSize, &state.FlexDiscPN,
                                  &state.SetScrewSize, &state.HWKitPN, &state.HubPNPrefix, &state.ModelPrefix,
                                  &state.MaxTorqueText, &state.PeakTorqueText}) {
    EXPECT_EQ(*text, "C.F.");
  }
  // Every length, weight and WR² field must come back as exactly 0 after the series 99 call.
  for (const double* number :
       {&state.HubOD, &state.OverallLength, &state.TubeLength, &state.SpacerLength, &state.FlexDiscWeight,
        &state.CompHubWeight, &state.DriveHubWeight, &state.MotorHubWeight, &state.HardwareWeight,
        &state.SpacersWeight, &state.FlexDiscWR2, &state.CompHubWR2, &state.DriveHubWR2, &state.MotorHubWR2,
        &state.HardwareWR2, &state.SpacersWR2}) {
    EXPECT_EQ(*number, 0);
  }
  EXPECT_EQ(state.FlexThickText[99], "C.F");
  // The thickness texts are still filled in inches for series 99, because they depend only on
  // DBSEUnits.
  EXPECT_EQ(state.FlexThickText[60], "0.782±.020 in");
}

// DiscWeight(OD, ID, L) = (OD² − ID²)·L·0.227765275. Example: OD 2, ID 0, L 1 gives 4 ×
// 0.227765275 = 0.9110611. A bore wider than the ring gives a negative weight, not an error.
TEST(Components, RingFormulas) {
  struct Case {
    const char* name;
    double od, id, length, weight;
  };
  const Case cases[] = {
      {"Solid", 2, 0, 1, 0.9110611},
      {"Bored", 3, 1, 2, 3.6442444},
      {"BoreLargerThanRingIsNegative", 1, 2, 1, -0.683295825},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(DiscWeight(c.od, c.id, c.length), c.weight, 1e-12) << c.name;
  }
  // DiscWKK(W, OD, ID) = W·(OD² + ID²)/8. Examples: 8·(4+0)/8 = 4 and 2·(9+1)/8 = 2.5.
  EXPECT_DOUBLE_EQ(DiscWKK(8, 2, 0), 4);
  EXPECT_DOUBLE_EQ(DiscWKK(2, 3, 1), 2.5);
}

}  // namespace
}  // namespace korvash
