// The data windows' field handlers refuse what the table of limits refuses:
// the user is told and put back into the emptied box, and the record keeps
// what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/entry/ds_data.h"
#include "core/entry/field_rules.h"
#include "core/entry/motor_data.h"
#include "core/front/front_rules.h"
#include "tests/support/scripted_services.h"

namespace korvash {
namespace {

// A job with a value of its own in every number the windows write.
Session stored() {
  Session s;
  // Units are inches and HP, so the limits and messages below are read in those units unless a
  // case switches them first.
  s.MotorPowerUnits = "HP";
  s.MotorBoreUnits = "in";
  s.DBSEUnits = "in";
  s.DriveBoreUnits = "in";
  s.MotorHP = 50;
  // The fan-speed cases measure their reduction ratio against this 1785.
  s.MotorSpeed = 1785;
  s.SpeedRangeLow = 900;
  s.MotorBore = 2.125;
  s.MotorShaftText = "2.125 in";
  s.DBSE = 96;
  s.FanBlades = 8;
  s.FanSpeed = 178.5;
  s.Ratio = 10;
  s.DriveBore = 2.5;
  s.DriveShaftText = "2.5 in";
  s.NoStarts = 3;
  return s;
}

struct RefuseCase {
  const char* name;
  // Handler under test. It takes the session, the services that collect messages and the typed
  // text, and returns what the box should do.
  BoxAction (*leave)(Session&, Services&, const std::string&);
  const char* typed;
  const char* message;  // nullptr: allowed, nothing told
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

// LeaveFanSpeed and LeaveRatio return more than the box action, so these wrappers reduce them to
// the common signature.
BoxAction fanSpeed(Session& s, Services& v, const std::string& t) { return LeaveFanSpeed(s, v, t).box; }
// A power typed with kW picked, a span with mm picked.
BoxAction powerInKw(Session& s, Services& v, const std::string& t) {
  // The unit is switched before the call because the limits and the message are read in the picked
  // unit.
  s.MotorPowerUnits = "kW";
  return LeaveMotorPower(s, v, t);
}
BoxAction spanInMm(Session& s, Services& v, const std::string& t) {
  s.DBSEUnits = "mm";
  return LeaveSpan(s, v, t);
}
BoxAction ratio(Session& s, Services& v, const std::string& t) { return LeaveRatio(s, v, t).box; }

// Written out in full so the parser sees 309 digits rather than an exponent.
const std::string kThousandDigitOne = "1" + std::string(308, '0');  // 1e308, finite

class WindowLimits : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(WindowLimits, RefusedValuesAreToldAndNeverStored) {
  const auto& c = GetParam();
  ScriptedServices services("/tmp");
  Session job = stored();
  const BoxAction action = c.leave(job, services, c.typed);
  if (c.message == nullptr) {
    // An allowed value only has to avoid the refusal; what is stored for it is not checked here.
    EXPECT_NE(action, BoxAction::EmptyAndReturn);
    return;
  }
  EXPECT_EQ(action, BoxAction::EmptyAndReturn);
  // Each refusal raises exactly one message, with no icon.
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, c.message);
  EXPECT_EQ(services.messages[0].icon, Icon::None);
  // A fresh stored() is the reference, so any field that differs was written despite the refusal.
  const Session before = stored();
  EXPECT_EQ(job.MotorHP, before.MotorHP);
  EXPECT_EQ(job.MotorSpeed, before.MotorSpeed);
  EXPECT_EQ(job.SpeedRangeLow, before.SpeedRangeLow);
  EXPECT_EQ(job.MotorBore, before.MotorBore);
  EXPECT_EQ(job.MotorShaftText, before.MotorShaftText);
  EXPECT_EQ(job.DBSE, before.DBSE);
  EXPECT_EQ(job.FanBlades, before.FanBlades);
  EXPECT_EQ(job.FanSpeed, before.FanSpeed);
  EXPECT_EQ(job.Ratio, before.Ratio);
  EXPECT_EQ(job.DriveBore, before.DriveBore);
  EXPECT_EQ(job.DriveShaftText, before.DriveShaftText);
}

// Shown when a span exceeds its ceiling; below the floor or negative, the message instead states
// the allowed range in the picked unit.
constexpr const char* kSpan = "Please lower the DBSE value or contact Tervane Gear for this application.";
constexpr const char* kDriveBore =
    "Please enter a smaller gear drive bore or call Tervane Gear Company for this special application.";
constexpr const char* kMotorBore =
    "Please enter a smaller motor bore or call Tervane Gear Company for this special application.";

// The mm limits are the inch ones times 25.4 (1 in is 25.4 mm, 10000 in is 254000 mm). Fan speed
// is judged against the stored motor speed of 1785: 1 rpm is a 1785:1 reduction, beyond the 1000:1
// reached at 1.785 rpm, and 17851 rpm exceeds ten times 1785. 49.6 blades rounds to 50, above 49.
INSTANTIATE_TEST_SUITE_P(
    Fields, WindowLimits,
    ::testing::Values(
        RefuseCase{"SpanHuge", LeaveSpan, "1e308", kSpan},
        RefuseCase{"SpanJustAboveTheCeiling", LeaveSpan, "10000.01", kSpan},
        RefuseCase{"SpanAtTheCeiling", LeaveSpan, "10000", nullptr},
        RefuseCase{"SpanNegative", LeaveSpan, "-5", "Please enter 0, or a number from 1 to 10000 in."},
        RefuseCase{"SpanBelowItsFloor", LeaveSpan, "0.99", "Please enter 0, or a number from 1 to 10000 in."},
        RefuseCase{"SpanTiny", LeaveSpan, "1e-300", "Please enter 0, or a number from 1 to 10000 in."},
        RefuseCase{"SpanAtItsFloor", LeaveSpan, "1", nullptr},
        RefuseCase{"SpanInMmBelowItsFloor", spanInMm, "25.3", "Please enter 0, or a number from 25.4 to 254000 mm."},
        RefuseCase{"SpanInMmTiny", spanInMm, "1e-300", "Please enter 0, or a number from 25.4 to 254000 mm."},
        RefuseCase{"SpanInMmAtItsFloor", spanInMm, "25.4", nullptr},
        RefuseCase{"SpanInMmAboveTheCeiling", spanInMm, "254001", kSpan},
        RefuseCase{"DriveBoreHuge", LeaveDriveBore, "1e308", kDriveBore},
        RefuseCase{"DriveBoreJustAbove", LeaveDriveBore, "40.001", kDriveBore},
        RefuseCase{"DriveBoreAtTheCeiling", LeaveDriveBore, "40", nullptr},
        RefuseCase{"MotorBoreHuge", LeaveMotorBore, "1e308", kMotorBore},
        RefuseCase{"MotorBoreNegative", LeaveMotorBore, "-1", "Please enter a number from 0 to 40 in."},
        RefuseCase{"MotorPowerHuge", LeaveMotorPower, "1e308",
                   "Motor power is too high.  Please set to a lower value or contact Tervane Gear Company for "
                   "this special application."},
        RefuseCase{"MotorPowerNegative", LeaveMotorPower, "-5", "Please enter 0, or a number from 0.1 to 100000 hp."},
        RefuseCase{"MotorPowerBelowItsFloor", LeaveMotorPower, "0.09",
                   "Please enter 0, or a number from 0.1 to 100000 hp."},
        RefuseCase{"MotorPowerTiny", LeaveMotorPower, "1e-300", "Please enter 0, or a number from 0.1 to 100000 hp."},
        RefuseCase{"MotorPowerAtItsFloor", LeaveMotorPower, "0.1", nullptr},
        RefuseCase{"MotorPowerZero", LeaveMotorPower, "0", nullptr},
        // 0.0749 kW is 0.10044 hp, yet below the floor as the kW box reads it.
        RefuseCase{"KilowattsBelowTheirFloor", powerInKw, "0.0749",
                   "Please enter 0, or a number from 0.075 to 74571.2 kW."},
        RefuseCase{"KilowattsAtTheirFloor", powerInKw, "0.075", nullptr},
        RefuseCase{"KilowattsHuge", powerInKw, "1e308",
                   "Motor power is too high.  Please set to a lower value or contact Tervane Gear Company for "
                   "this special application."},
        RefuseCase{"MotorSpeedHuge", LeaveMotorSpeed, "100001",
                   "Pleae lower the motor speed or call Tervane Gear Company for this special application."},
        RefuseCase{"MotorSpeedNegative", LeaveMotorSpeed, "-1", "Please enter 0, or a number from 1 to 100000 rpm."},
        RefuseCase{"LowSpeedNegative", LeaveSpeedRangeLow, "-1", "Please enter 0, or a number from 1 to 100000 rpm."},
        RefuseCase{"FanBladesNegative", LeaveFanBlades, "-32768", "Please enter a whole number from 0 to 49."},
        RefuseCase{"FanBladesRoundingToFifty", LeaveFanBlades, "49.6",
                   "Please reduce the number of fan blades or contact Tervane Gear for this application."},
        RefuseCase{"FanBladesAtTheTop", LeaveFanBlades, "49", nullptr},
        RefuseCase{"FanSpeedHuge", fanSpeed, "1e308",
                   "Please lower the fan speed of contact Tervane Gear for this application."},
        RefuseCase{"FanSpeedDenormal", fanSpeed, "1e-307", "Please enter 0, or a number from 1 to 100000 rpm."},
        RefuseCase{"FanSpeedBelowOneRpm", fanSpeed, "0.5", "Please enter 0, or a number from 1 to 100000 rpm."},
        RefuseCase{"FanSpeedAtOneRpm", fanSpeed, "1", "Please enter a higher fan speed."},  // 1785:1
        RefuseCase{"FanSpeedSlowestRatio", fanSpeed, "1.785", nullptr},                        // 1000:1
        RefuseCase{"FanSpeedBeyondTenTimesTheMotor", fanSpeed, "17851", "Please enter a lower fan speed."},
        RefuseCase{"RatioNegative", ratio, "-2", "Please enter 0, or a number from 0.1 to 1000."},
        RefuseCase{"RatioBelowItsFloor", ratio, "0.00001", "Please enter 0, or a number from 0.1 to 1000."},
        RefuseCase{"RatioAboveItsCeiling", ratio, "1000.5",
                   "Please reduce the ratio or contact Tervane Gear for this application."},
        RefuseCase{"RatioAtItsFloor", ratio, "0.1", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Typing "1" and 308 zeros, then leaving the emptied box, must not leave the
// huge span behind.
TEST(WindowLimits, TheSpanOfThreeHundredZerosIsNeverKept) {
  ScriptedServices services("/tmp");
  Session job = stored();
  // The refusal empties the box. Leaving the empty box then returns Keep and writes nothing, so
  // DBSE stays at the 96 it held before.
  EXPECT_EQ(LeaveSpan(job, services, kThousandDigitOne), BoxAction::EmptyAndReturn);
  EXPECT_EQ(LeaveSpan(job, services, ""), BoxAction::Keep);
  EXPECT_EQ(job.DBSE, 96);
  EXPECT_EQ(LeaveDriveBore(job, services, kThousandDigitOne), BoxAction::EmptyAndReturn);
  EXPECT_EQ(job.DriveBore, 2.5);
}

// A unit picked for a number the table allows only in the other unit.
TEST(WindowLimits, AUnitThatTakesTheNumberBeyondTheTableStoresNone) {
  // Each Pick call rereads the text shown in the box in the newly picked unit and stores that unit
  // either way. It returns true with the value cleared to 0 when the number falls outside the
  // table, and false with the number stored when it fits.
  Session job = stored();
  job.MotorBoreUnits = "mm";
  job.MotorBore = 1000 / 25.4;
  // The box shows 1000 mm; read as 1000 in, it exceeds the 40 in ceiling, so the bore is cleared.
  EXPECT_TRUE(PickMotorBoreUnits(job, kPeriodLocale, "in", "1000"));
  EXPECT_EQ(job.MotorBore, 0);
  EXPECT_EQ(job.MotorBoreUnits, "in");
  job.DriveBoreUnits = "mm";
  job.DriveBore = 39 / 25.4;
  // 39 in is within 40, so it is kept as 39 and false is returned.
  EXPECT_FALSE(PickDriveBoreUnits(job, kPeriodLocale, "in", "39"));
  EXPECT_EQ(job.DriveBore, 39);
  job.DBSEUnits = "mm";
  job.DBSE = 20000 / 25.4;
  EXPECT_TRUE(PickSpanUnits(job, kPeriodLocale, "in", "20000"));
  EXPECT_EQ(job.DBSE, 0);
  // BeyondLimitsMessage gives the range message for a line, in inches unless a unit is passed.
  EXPECT_EQ(BeyondLimitsMessage(SessionLine::DBSE), "Please enter 0, or a number from 1 to 10000 in.");
  // 20 in is 20 mm once mm is picked: below the span's floor.
  job.DBSEUnits = "in";
  job.DBSE = 20;
  EXPECT_TRUE(PickSpanUnits(job, kPeriodLocale, "mm", "20"));
  EXPECT_EQ(job.DBSE, 0);
  EXPECT_EQ(job.DBSEUnits, "mm");
  EXPECT_EQ(BeyondLimitsMessage(SessionLine::DBSE, "mm"), "Please enter 0, or a number from 25.4 to 254000 mm.");
  // A power as the box shows it, taken again in the other unit.
  job.MotorPowerUnits = "kW";
  job.MotorHP = 0.08 * 1.341;
  // The box shows 0.08 kW; read again as 0.08 hp, it falls below the 0.1 hp floor, so the power is
  // cleared.
  EXPECT_TRUE(PickMotorPowerUnits(job, kPeriodLocale, "HP", "0.08"));
  EXPECT_EQ(job.MotorHP, 0);
  EXPECT_EQ(job.MotorPowerUnits, "HP");
  job.MotorHP = 0.1;
  // 0.1 read as kW clears the 0.075 kW floor and is stored in hp as 0.1 times 1.341.
  EXPECT_FALSE(PickMotorPowerUnits(job, kPeriodLocale, "kW", "0.1"));
  EXPECT_EQ(job.MotorHP, 0.1 * 1.341);
  EXPECT_EQ(job.MotorPowerUnits, "kW");
  EXPECT_EQ(BeyondLimitsMessage(SessionLine::MotorHP, "kW"), "Please enter 0, or a number from 0.075 to 74571.2 kW.");
}

TEST(WindowLimits, NegativeStartsLeaveTheRecordAlone) {
  ScriptedServices services("/tmp");
  Session job = stored();
  // -12 is refused without touching NoStarts, and SFForced stays unset.
  LeaveNoStarts(job, services, "-12");
  EXPECT_EQ(job.NoStarts, 3);
  EXPECT_FALSE(job.SFForced);
}

// The kept shaft text stays within the length a line may hold.
TEST(WindowLimits, AVeryLongTypedDiameterKeepsAShortText) {
  ScriptedServices services("/tmp");
  Session job = stored();
  // About a thousand characters, far longer than a line may hold.
  const std::string typed = "1." + std::string(998, '5');
  EXPECT_EQ(LeaveMotorBore(job, services, typed), BoxAction::Keep);
  EXPECT_TRUE(TextAllowed(job.MotorShaftText)) << job.MotorShaftText.size();
  // The text is rebuilt from the parsed number with RoundTripText, not copied from what was typed,
  // and that keeps it short.
  EXPECT_EQ(job.MotorShaftText, RoundTripText(job.MotorBore, kPeriodLocale) + " in");
}

struct FactorCase {
  const char* name;
  const char* typed;
  // Expected return; nullopt when the text is refused or is not a number.
  std::optional<double> stored;
  // Whether a message is raised; a non-number returns nullopt with no message.
  bool told;
};

void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class ServiceFactorLimits : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ServiceFactorLimits, AnyFiniteValueFromZeroUpToAHundred) {
  const auto& c = GetParam();
  ScriptedServices services("/tmp");
  // Any finite value from 0 to 100 inclusive is taken, even one off the drop-down list such as
  // 2.25; out of range, the call returns nullopt and raises one message.
  EXPECT_EQ(ServiceFactorFromText(c.typed, services), c.stored);
  ASSERT_EQ(services.messages.size(), c.told ? 1u : 0u);
  if (c.told) {
    EXPECT_EQ(services.messages[0].text, "Please enter a number from 0 to 100.");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceFactorLimits,
                         ::testing::Values(FactorCase{"Zero", "0", 0.0, false},
                                           FactorCase{"Usual", "2.5", 2.5, false},
                                           FactorCase{"OffTheList", "2.25", 2.25, false},
                                           FactorCase{"Hundred", "100", 100.0, false},
                                           FactorCase{"AboveAHundred", "100.5", std::nullopt, true},
                                           FactorCase{"Negative", "-1", std::nullopt, true},
                                           FactorCase{"Huge", "1e308", std::nullopt, true},
                                           FactorCase{"NoNumber", "abc", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceFactorList, OpensAtTheNearestEntry) {
  // ServiceFactorList builds the entries as text with the locale's decimal sign.
  // ServiceFactorEntry returns the index of the entry nearest a value, so 3.3 opens at 3.5, 0 at
  // the lowest entry 1.5 and 99 at the highest 5.0; an empty list gives -1.
  const auto list = ServiceFactorList(false);
  EXPECT_EQ(list[static_cast<size_t>(ServiceFactorEntry(list, 2.5, kPeriodLocale))], "2.5");
  EXPECT_EQ(list[static_cast<size_t>(ServiceFactorEntry(list, 3.3, kPeriodLocale))], "3.5");
  EXPECT_EQ(list[static_cast<size_t>(ServiceFactorEntry(list, 0, kPeriodLocale))], "1.5");
  EXPECT_EQ(list[static_cast<size_t>(ServiceFactorEntry(list, 99, kPeriodLocale))], "5.0");
  const auto comma = ServiceFactorList(true);
  EXPECT_EQ(comma[static_cast<size_t>(ServiceFactorEntry(comma, 1.7, kCommaLocale))], "1,7");
  EXPECT_EQ(ServiceFactorEntry({}, 2, kPeriodLocale), -1);
}

}  // namespace
}  // namespace korvash
