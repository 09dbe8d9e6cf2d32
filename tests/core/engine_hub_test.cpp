/*
 * Runs CheckHubID over a table of series codes, motor and drive bores and motor bore units, then
 * checks what it leaves behind. The checks cover the two out-of-range flags in SelectionState, the
 * single oversize note in Notes[0], and any contact message recorded by the scripted services. A
 * second test runs CalcMotorSF once per series and checks the rated torque and service factor it
 * writes. Each case builds a fresh Session and SelectionState, so nothing carries over between
 * rows.
 */
#include "core/engine/hub.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_services.h"

namespace korvash {
namespace {

// Expected in Notes[0] when any bore falls in its series' oversize band; it carries the number 1
// because it is the first note written.
constexpr const char* kOversizeNote = "1.  An oversize bore hub is required.";
// Both messages are compared as exact text, so any change in wording fails the series 83 rows that
// expect them.
constexpr const char* kInchMessage = "Contact Tervane Gear Company about hubs with bores larger than 3.625 in.";
constexpr const char* kMetricMessage = "Contact Tervane Gear Company about hubs with bores larger than 100mm";

// Bores are held in inches even on metric rows, where mm() converts them. A bore of zero stands
// for a shaft not entered: the NoBores rows expect nothing flagged and no message.
struct HubCase {
  const char* name;
  int16_t series;
  double motorBore;  // in
  double driveBore;  // in
  // Only the exact string "mm" selects the metric limits; S83UnitsCaseSensitive expects "MM" to be
  // judged against the inch limit.
  const char* motorUnits;
  bool motorOut;
  bool driveOut;
  bool note;
  const char* message;  // "" when none
};

// Gives googletest a readable name for each parameter in failure output instead of a raw byte dump
// of the struct.
void PrintTo(const HubCase& c, std::ostream* os) { *os << c.name; }

class HubBores : public ::testing::TestWithParam<HubCase> {};

TEST_P(HubBores, FlagsNoteAndMessage) {
  const auto& c = GetParam();
  Session session;
  session.SeriesCode = c.series;
  session.MotorBore = c.motorBore;
  session.DriveBore = c.driveBore;
  session.MotorBoreUnits = c.motorUnits;
  SelectionState state;
  // Seeding each flag with the opposite of the expected result makes a CheckHubID that only ever
  // sets, or never writes, a flag fail.
  state.MotorHubOut = !c.motorOut;  // left from an earlier run
  state.DriveHubOut = !c.driveOut;
  // No file is read here; the services object only records messages.
  ScriptedServices services("/nonexistent");
  CheckHubID(session, state, services);

  EXPECT_EQ(state.MotorHubOut, c.motorOut);
  EXPECT_EQ(state.DriveHubOut, c.driveOut);
  EXPECT_EQ(state.Notes[0], c.note ? kOversizeNote : "");
  EXPECT_EQ(state.Notes[1], "");  // never more than one note
  const std::string message = c.message;
  if (message.empty()) {
    EXPECT_TRUE(services.messages.empty());
  } else {
    // ASSERT stops the test before messages[0] is read from an empty vector.
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, message);
    EXPECT_EQ(services.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(services.messages[0].icon, Icon::None);
    EXPECT_EQ(services.messages[0].title, "KORVASH");
  }
}

// Converts millimetres to inches because the session holds bores in inches. For example, mm(101)
// is about 3.976 in, just above mm(100) at about 3.937 in.
constexpr double mm(double millimetres) { return millimetres / 25.4; }

// The rows pin the boundaries. In inches, 3.625 is accepted with no note, while at 100 mm the bore
// is accepted but noted. Two oversized bores still give one message, and the motor's unit string
// decides the limit for the drive bore too. The last lambda turns each case name into the test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HubBores,
    ::testing::Values(
        HubCase{"S52Oversize", 52, 2.25, 0, "in", false, false, true, ""},
        HubCase{"S52LargestStandard", 52, 2.125, 0, "in", false, false, false, ""},
        HubCase{"S52LargestBoreIsOversize", 52, 2.375, 0, "in", false, false, true, ""},
        HubCase{"S52TooLarge", 52, 2.5, 0, "in", true, false, false, ""},
        HubCase{"S52TooSmall", 52, 0.9, 0, "in", true, false, false, ""},
        HubCase{"S52SmallestBore", 52, 0.938, 0.938, "in", false, false, false, ""},
        HubCase{"S60NoOversizeRange", 60, 3.375, 0, "in", false, false, false, ""},
        HubCase{"S60TooLarge", 60, 3.4, 0, "in", true, false, false, ""},
        HubCase{"S67BothOversizeOneNote", 67, 3.25, 3.1, "in", false, false, true, ""},
        HubCase{"S67DriveOnlyOversize", 67, 2.0, 3.375, "in", false, false, true, ""},
        HubCase{"S67BothOutOfRange", 67, 1.5, 3.5, "in", true, true, false, ""},
        HubCase{"S73Oversize", 73, 3.5, 0, "in", false, false, true, ""},
        HubCase{"S73TooSmall", 73, 1.8, 2.0, "in", true, false, false, ""},
        HubCase{"S73TooLarge", 73, 2.0, 3.7, "in", false, true, false, ""},
        HubCase{"S83InchDriveTooLarge", 83, 0, 3.7, "in", false, true, false, kInchMessage},
        HubCase{"S83InchBothTooLargeOneMessage", 83, 3.7, 3.8, "in", true, true, false, kInchMessage},
        HubCase{"S83InchAtLargest", 83, 3.625, 3.625, "in", false, false, false, ""},
        HubCase{"S83InchTooSmall", 83, 2.0, 0, "in", true, false, false, ""},
        HubCase{"S83MetricOversize", 83, mm(60), mm(95), "mm", false, false, true, ""},
        HubCase{"S83MetricAt100", 83, mm(100), 0, "mm", false, false, true, ""},
        HubCase{"S83MetricTooLarge", 83, mm(60), mm(101), "mm", false, true, false, kMetricMessage},
        // The motor shaft's unit decides for both shafts.
        HubCase{"S83MotorInchDriveMetric", 83, 2.5, mm(95), "in", false, true, false, kInchMessage},
        HubCase{"S83UnitsCaseSensitive", 83, 0, mm(95), "MM", false, true, false, kInchMessage},
        HubCase{"OtherSeriesFlagsAnyBore", 99, 2.0, 0, "in", true, false, false, ""},
        HubCase{"NoBoresS52", 52, 0, 0, "in", false, false, false, ""},
        HubCase{"NoBoresS83", 83, 0, 0, "mm", false, false, false, ""},
        HubCase{"NoBoresS99", 99, 0, 0, "in", false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// previousRated is RatedTorque before the call. Only the series 99 row expects it to survive
// unchanged.
struct ServiceFactorCase {
  const char* name;
  int16_t series;
  double torque;
  double previousRated;
  double rated;
  double factor;
};

// The rows expect a per-series rated torque, for example 5250 for series 67 even when torque is
// zero, and a factor of twice rated over motor torque. For series 67, 2 × 5250 / 2625 = 4.0; for
// series 83, 2 × 12500 / 5000 = 5.0. Zero torque is expected to give a factor of 0.
TEST(ServiceFactor, RatedTorqueOverMotorTorque) {
  const ServiceFactorCase cases[] = {
      {"S52", 52, 1780, 0, 1780, 2.0},       {"S60", 60, 3175, 0, 3175, 2.0},
      {"S67", 67, 2625, 0, 5250, 4.0},       {"S73", 73, 3940, 0, 7880, 4.0},
      {"S83", 83, 5000, 0, 12500, 5.0},      {"S99KeepsPrevious", 99, 3940, 7880, 7880, 4.0},
      {"NoTorqueNoFactor", 67, 0, 0, 5250, 0},
  };
  for (const auto& c : cases) {
    Session session;
    session.SeriesCode = c.series;
    SelectionState state;
    state.MotorTorque = c.torque;
    state.RatedTorque = c.previousRated;
    // Starting from -1 means a call that never writes CalcSF fails every row, including the one
    // that expects 0.
    state.CalcSF = -1;
    CalcMotorSF(session, state);
    // The loop is not parameterised, so each failure is labelled with its case name.
    EXPECT_EQ(state.RatedTorque, c.rated) << c.name;
    EXPECT_DOUBLE_EQ(state.CalcSF, c.factor) << c.name;
  }
}

}  // namespace
}  // namespace korvash
