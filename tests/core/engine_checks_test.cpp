/*
 * Checks three engine checks. CriticalSpeed computes a tube's first critical speed from the tables
 * FillTubeTables fills. CheckCritical compares the state's CritSpeed with the motor speed and the
 * blade-pass frequency. CheckForLockout derives a lockout speed and whether it is needed.
 * CriticalSpeed needs the filled tube tables; the other two read only the fields that each test
 * sets.
 */
#include "core/engine/checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/catalogue/tube_catalogue.h"

namespace korvash {
namespace {

// Without FillTubeTables the per-tube tables stay empty and CriticalSpeed returns 0, as the
// UnfilledTables case shows.
SelectionState filledTables() {
  SelectionState state;
  FillTubeTables(state);
  return state;
}

// ---- CriticalSpeed -------------------------------------------------------

struct CriticalCase {
  const char* name;
  int16_t tube;
  double span;
  double rpm;
};

// Tubes 1 and 2 give the same speed at the same span; expected values are to 0.05 rpm.
TEST(CriticalSpeed, FirstCriticalOfCatalogueTubes) {
  const CriticalCase cases[] = {
      {"Tube3Over100", 3, 100, 2314.2},  {"Tube1Over77", 1, 77, 3047.7},  {"Tube2SameAsTube1", 2, 77, 3047.7},
      {"Tube11Over220", 11, 220, 2059.5}, {"Tube4Over100", 4, 100, 3019.2},
  };
  const SelectionState state = filledTables();
  for (const auto& c : cases) EXPECT_NEAR(CriticalSpeed(state, c.tube, c.span), c.rpm, 0.05) << c.name;
}

// Speed goes as 1/span²: doubling the span from 100 to 200 quarters the result.
TEST(CriticalSpeed, FallsWithTheSquareOfTheSpan) {
  const SelectionState state = filledTables();
  EXPECT_NEAR(CriticalSpeed(state, 7, 200), CriticalSpeed(state, 7, 100) / 4, 1e-9);
}

TEST(CriticalSpeed, NoTubeOrNoUsableFiguresGiveZero) {
  const SelectionState filled = filledTables();
  SelectionState zeroModulus = filledTables();
  zeroModulus.TubeModulus.fill(0);
  const SelectionState empty;
  struct Case {
    const char* name;
    const SelectionState* state;
    int16_t tube;
    double span;
  };
  // Valid tube indices run from 1 to 11. Index 0, 12, 99, a zero span, empty tables or a zeroed
  // modulus table all return exactly 0.
  const Case cases[] = {
      {"NoTube", &filled, 99, 100},         {"IndexZero", &filled, 0, 100},
      {"IndexTwelve", &filled, 12, 100},    {"ZeroSpan", &filled, 3, 0},
      {"UnfilledTables", &empty, 3, 100},   {"ModulusOverrideZero", &zeroModulus, 3, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(CriticalSpeed(*c.state, c.tube, c.span), 0) << c.name;
}

// ---- CheckCritical -------------------------------------------------------

struct CheckCase {
  const char* name;
  double motorSpeed;
  bool standard;
  double bladePass;
  double crit;
  bool pass;
  // 0 means passed, 1 means it failed on the blade-pass frequency, and 4 means it failed on the
  // motor speed.
  int16_t type;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class FrequencyCheck : public ::testing::TestWithParam<CheckCase> {};

// The motor test is skipped at a standard speed. At a non-standard speed, CritSpeed must be at
// least 1357 = 1.15 × 1180 to pass. A CritSpeed of 0 therefore fails at a non-standard speed and
// passes at a standard one.
TEST_P(FrequencyCheck, StrictBoundsMotorTestFirst) {
  const auto& c = GetParam();
  Session session;
  session.MotorSpeed = c.motorSpeed;
  SelectionState state;
  state.StandardSpeed = c.standard;
  state.BladePassFreq = c.bladePass;
  state.CritSpeed = c.crit;
  // Left over from an earlier check: must not carry into this one.
  state.CritPass = !c.pass;
  // Both outputs are set to the opposite of the expected values, so the test only passes if
  // CheckCritical writes both.
  state.CritType = c.type == 0 ? 1 : 0;
  CheckCritical(session, state);
  EXPECT_EQ(state.CritPass, c.pass);
  EXPECT_EQ(state.CritType, c.type);
}

// The blade-pass test fails only strictly inside 0.9 to 1.1 × BladePassFreq: 900 and 1100 pass,
// while 900.01 and 1099.99 fail. When both tests fail, the motor result (type 4) wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrequencyCheck,
    ::testing::Values(CheckCase{"MotorJustBelowMargin", 1180, false, 0, 1356.9, false, 4},
                      CheckCase{"MotorAtMarginPasses", 1180, false, 0, 1357, true, 0},
                      CheckCase{"StandardSpeedNotCheckedAgainstMotor", 1785, true, 0, 1500, true, 0},
                      CheckCase{"NoTubeAtNonStandardSpeed", 1180, false, 0, 0, false, 4},
                      CheckCase{"NoTubeAtStandardSpeed", 1785, true, 0, 0, true, 0},
                      CheckCase{"BladePassLowerBoundExclusive", 1785, true, 1000, 900, true, 0},
                      CheckCase{"BladePassUpperBoundExclusive", 1785, true, 1000, 1100, true, 0},
                      CheckCase{"BladePassInside", 1785, true, 1000, 950, false, 1},
                      CheckCase{"BladePassJustInsideLow", 1785, true, 1000, 900.01, false, 1},
                      CheckCase{"BladePassJustInsideHigh", 1785, true, 1000, 1099.99, false, 1},
                      CheckCase{"BladePassAtNonStandardSpeed", 500, false, 1000, 950, false, 1},
                      CheckCase{"BothFailMotorFirst", 1180, false, 1000, 950, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- CheckForLockout -----------------------------------------------------

struct LockoutCase {
  // Expected LockoutSpeed = crit × ratio / blades. Example: 2000 × 10 / 8 = 2500.
  const char* name;
  double crit;
  double ratio;
  int16_t blades;
  double motorSpeed;
  double lockoutSpeed;
  bool needed;
};

// A lockout is needed when the lockout speed, half of it or a third of it falls below the motor
// speed. The third is the lowest, so it decides: 2500/3 = 833.33, so a motor speed of 833 needs
// none and 833.34 needs one.
TEST(Lockout, SpeedAndNeedFromTheThreeHarmonics) {
  const LockoutCase cases[] = {
      {"TwiceBladePassBelowRunningSpeed", 2000, 10, 8, 1785, 2500, true},
      {"ThriceJustAbove", 2000, 10, 8, 833, 2500, false},  // 2500 / 3 = 833.33 > 833
      {"ThriceJustBelow", 2000, 10, 8, 833.34, 2500, true},
      {"OnceBelow", 1000, 10, 10, 1785, 1000, true},
      {"FarAbove", 9000, 10, 4, 1785, 22500, false},
  };
  for (const auto& c : cases) {
    Session session;
    session.Ratio = c.ratio;
    session.FanBlades = c.blades;
    session.MotorSpeed = c.motorSpeed;
    SelectionState state;
    state.CritSpeed = c.crit;
    // LockoutNeeded starts inverted, so the check must set it in both directions.
    state.LockoutNeeded = !c.needed;
    CheckForLockout(session, state);
    EXPECT_DOUBLE_EQ(state.LockoutSpeed, c.lockoutSpeed) << c.name;
    EXPECT_EQ(state.LockoutNeeded, c.needed) << c.name;
  }
}

// With zero or negative blades, no division happens and both LockoutSpeed and LockoutNeeded keep
// their earlier values.
TEST(Lockout, WithoutABladeCountNothingChanges) {
  for (const int16_t blades : {int16_t{0}, int16_t{-3}}) {
    Session session;
    session.Ratio = 10;
    session.FanBlades = blades;
    session.MotorSpeed = 1785;
    SelectionState state;
    state.CritSpeed = 2000;
    state.LockoutSpeed = 123;
    state.LockoutNeeded = true;
    CheckForLockout(session, state);
    EXPECT_EQ(state.LockoutSpeed, 123) << blades;
    EXPECT_TRUE(state.LockoutNeeded) << blades;
  }
}

}  // namespace
}  // namespace korvash
