// The motor data window driven through its widgets: what each field stores,
// its limits and messages, the starts rule, the unit relabelling and what a
// new showing loads, on a period and on a comma locale.
#include <gtest/gtest.h>

#include <ostream>

#include "desktop/motor_data_window.h"
#include "tests/desktop/entry_window_fixture.h"

namespace korvash {
namespace {

using test::kLocaleCases;
using test::LocaleCase;

// The power refusal text, matched whole against what the window showed, so any change to its
// wording or spacing fails every power test.
const char* const kPowerMessage =
    "Motor power is too high.  Please set to a lower value or contact Tervane Gear Company for this special "
    "application.";
const char* const kSpeedMessage =
    "Pleae lower the motor speed or call Tervane Gear Company for this special application.";
// Shown when the low speed box is left holding more than the motor speed, or anything above zero
// while no motor speed is set.
const char* const kLowSpeedMessage = "Low speed range should be less than high speed range.";
const char* const kBoreMessage =
    "Please enter a smaller motor bore or call Tervane Gear Company for this special application.";
// Locale hints: a power pasted with the other marker shows the hint naming this machine's marker,
// a power holding both markers shows both with commas first, and a lone marker in the bore box
// shows the hint naming the other marker.
const char* const kCommasHint = "This computer is configured for commas as decimal marker.";
const char* const kPeriodsHint = "This computer is configured for periods as decimal marker.";

// Motor window tests on the default services and the start-up record, with no locale parameter.
class MotorWindow : public ::testing::Test, public test::WindowFixture<frmMotorData> {};

// Sets the markers in SetUp, before any open(), so the window built in open() reads them from its
// first showing.
class MotorWindowInLocale : public ::testing::TestWithParam<LocaleCase>, public test::WindowFixture<frmMotorData> {
 protected:
  void SetUp() override { services.markers = GetParam().markers; }
};

// Names each locale instance after its row, so results read PeriodLocale or CommaLocale.
std::string localeName(const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; }

// A fresh job: text fields empty, the low speed and bore boxes disabled and greyed to 0xC0, the
// shaft list open with its first entry, 23 keyway and 34 shaft entries, and the focus in the power
// box.
TEST_F(MotorWindow, FreshJobOpensEmptyWithTheOrderFieldsClosed) {
  open();
  EXPECT_EQ(box("txtMotorHP")->text(), "");
  EXPECT_EQ(list("cboMotorPowerUnits")->currentText(), "HP");
  EXPECT_EQ(list("cboSpeedType")->currentText(), "Single");
  EXPECT_EQ(box("txtSpeedRangeLow")->text(), "");
  EXPECT_FALSE(box("txtSpeedRangeLow")->isEnabled());
  EXPECT_EQ(box("txtSpeedRangeLow")->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(list("cboMotorSpd")->currentText(), "");
  EXPECT_EQ(list("cboMotorShaft")->currentIndex(), 0);
  EXPECT_TRUE(list("cboMotorShaft")->isEnabled());
  EXPECT_FALSE(check("chkCustomShaft")->isChecked());
  EXPECT_FALSE(box("txtMotorBore")->isEnabled());
  EXPECT_FALSE(list("cboMotorBoreUnits")->isEnabled());
  EXPECT_EQ(box("txtMotorBore")->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(list("cboMotorKW")->currentText(), "");
  EXPECT_EQ(list("cboMotorKW")->count(), 23);
  EXPECT_EQ(list("cboMotorShaft")->count(), 34);
  EXPECT_EQ(box("txtNoStarts")->text(), "");
  EXPECT_EQ(focusName(), "txtMotorHP");
  EXPECT_TRUE(services.messages.empty());
}

// Picking kW multiplies the stored hp by 1.341 (100 becomes 134.1) but leaves the typed 100 in the
// box; the next showing divides back (134.1 / 1.341 = 100) and writes one decimal.
TEST_P(MotorWindowInLocale, PowerUnitRelabelsTheNumberAndTheNextShowingDividesBack) {
  open();
  typeAndLeave("txtMotorHP", "100");
  EXPECT_DOUBLE_EQ(session.MotorHP, 100);
  pick("cboMotorPowerUnits", "kW");
  EXPECT_DOUBLE_EQ(session.MotorHP, 134.1);
  EXPECT_EQ(session.MotorPowerUnits, "kW");
  EXPECT_EQ(box("txtMotorHP")->text(), "100");
  open();
  EXPECT_EQ(box("txtMotorHP")->text(), local("100.0"));
  EXPECT_EQ(list("cboMotorPowerUnits")->currentText(), "kW");
  // Set directly on the record: 0.5 hp loads as ".5", with no leading zero and in the machine's
  // marker.
  session.MotorHP = 0.5;
  session.MotorPowerUnits = "HP";
  open();
  EXPECT_EQ(box("txtMotorHP")->text(), local(".5"));
}

// One power row: the unit shown, the keys typed, whether the power message is expected, and the hp
// stored right after leaving.
struct PowerCase {
  const char* name;
  const char* unit;
  const char* typed;
  bool refused;
  double stored;  // hp, as the record holds it right after leaving
  friend void PrintTo(const PowerCase& row, std::ostream* os) { *os << row.name; }
};

class MotorPower : public ::testing::TestWithParam<PowerCase>, public test::WindowFixture<frmMotorData> {};

// The 375 limit applies to the number in the unit shown: 375 kW stores 502.875 hp and is taken,
// yet 376 kW is refused.
TEST_P(MotorPower, LimitIs375InTheUnitShown) {
  const PowerCase& c = GetParam();
  session.MotorPowerUnits = c.unit;
  open();
  typeAndLeave("txtMotorHP", c.typed);
  EXPECT_DOUBLE_EQ(session.MotorHP, c.stored);
  if (c.refused) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kPowerMessage});
    EXPECT_EQ(box("txtMotorHP")->text(), "");
    // A refusal empties the box and puts the focus back into it, but the record still holds the
    // refused value here.
    EXPECT_EQ(focusName(), "txtMotorHP");
    // The refused value stays until the emptied box is left.
    leave();
    EXPECT_EQ(session.MotorHP, 0);
    // Leaving the emptied box stores 0 and raises no second message.
    EXPECT_EQ(services.messages.size(), 1u);
  } else {
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(box("txtMotorHP")->text(), c.typed);
    // A taken value keeps its text and moves on in tab order to the power unit list.
    EXPECT_EQ(focusName(), "cboMotorPowerUnits");
  }
}

// Kw300 stores 300 × 1.341 = 402.3 hp and is taken although that exceeds 375 hp. HugeNumber, 1e20,
// is refused and stores 0 at once, unlike Hp376 and Kw376, which store the refused value until the
// box is left.
INSTANTIATE_TEST_SUITE_P(Rows, MotorPower,
                         ::testing::Values(PowerCase{"Hp375", "HP", "375", false, 375},
                                           PowerCase{"Hp376", "HP", "376", true, 376},
                                           PowerCase{"Kw300", "kW", "300", false, 402.3},
                                           PowerCase{"Kw375", "kW", "375", false, 502.875},
                                           PowerCase{"Kw376", "kW", "376", true, 376 * 1.341},
                                           // Beyond the table of limits: refused and never stored.
                                           PowerCase{"HugeNumber", "HP", "99999999999999999999", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values are set as a paste, the whole text at once rather than key by key.
TEST_P(MotorWindowInLocale, PastedPowerTheLocaleRejectsShowsTheHintsAndIsDropped) {
  // Which locale this instance runs in, from the markers SetUp installed.
  const bool comma = services.markers.decimal == ",";
  session.MotorHP = 50;
  open();
  // The marker this machine does not use, then both markers, then neither.
  pasteAndLeave("txtMotorHP", comma ? "12.5" : "12,5");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{comma ? kCommasHint : kPeriodsHint});
  EXPECT_EQ(box("txtMotorHP")->text(), "");
  // A rejected paste empties the box but keeps the record's earlier 50.
  EXPECT_DOUBLE_EQ(session.MotorHP, 50);
  // Cleared between steps so that each paste's hints are checked on their own.
  services.messages.clear();
  pasteAndLeave("txtMotorHP", "1.2,5");
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{kCommasHint, kPeriodsHint}));
  services.messages.clear();
  // Text with no marker at all is dropped silently: no hint, box emptied, record unchanged.
  pasteAndLeave("txtMotorHP", "fifty");
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(box("txtMotorHP")->text(), "");
  EXPECT_DOUBLE_EQ(session.MotorHP, 50);
}

// 2000 is taken and stored both as a number and as the list's text; 2001 is refused, the list's
// edit text emptied and the focus returned, and 2001 stays stored until that emptied list is left.
TEST_F(MotorWindow, MotorSpeedLimitIs2000) {
  open();
  typeAndLeave("cboMotorSpd", "2000");
  EXPECT_EQ(session.MotorSpeed, 2000);
  EXPECT_EQ(session.MotorSpeedText, "2000");
  EXPECT_TRUE(services.messages.empty());

  typeAndLeave("cboMotorSpd", "2001");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kSpeedMessage});
  EXPECT_EQ(list("cboMotorSpd")->currentText(), "");
  EXPECT_EQ(focusName(), "cboMotorSpd");
  EXPECT_EQ(session.MotorSpeed, 2001);
  leave();
  EXPECT_EQ(session.MotorSpeed, 0);
  EXPECT_EQ(services.messages.size(), 1u);

  // An entry picked from the list is stored like a typed one.
  pickAndLeave("cboMotorSpd", "1485");
  EXPECT_EQ(session.MotorSpeed, 1485);
}

// Picking Two Speed opens the low box in the application's normal base colour and sets TwoSpeed at
// once, but SpeedType is only written when the list is left; Variable keeps the box open and
// clears TwoSpeed.
TEST_F(MotorWindow, SpeedTypeOpensAndClosesTheLowSpeed) {
  open();
  QLineEdit* low = box("txtSpeedRangeLow");
  pick("cboSpeedType", "Two Speed");
  EXPECT_TRUE(low->isEnabled());
  EXPECT_EQ(low->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  EXPECT_TRUE(session.TwoSpeed);
  EXPECT_EQ(session.SpeedType, "Single");  // stored only when the list is left
  pick("cboSpeedType", "Variable");
  EXPECT_TRUE(low->isEnabled());
  EXPECT_FALSE(session.TwoSpeed);
  leave();
  EXPECT_EQ(session.SpeedType, "Variable");

  // Set by hand so the next step can show that picking Single empties both the box and the record.
  session.SpeedRangeLow = 900;
  low->setText("900");
  pick("cboSpeedType", "Single");
  EXPECT_FALSE(low->isEnabled());
  EXPECT_EQ(low->text(), "");
  EXPECT_EQ(session.SpeedRangeLow, 0);
  EXPECT_FALSE(session.TwoSpeed);
}

// One low speed row: the motor speed in the record, the keys typed, and whether the low speed
// message is expected.
struct LowSpeedCase {
  const char* name;
  double motorSpeed;
  const char* typed;
  bool refused;
  friend void PrintTo(const LowSpeedCase& row, std::ostream* os) { *os << row.name; }
};

class LowSpeed : public ::testing::TestWithParam<LowSpeedCase>, public test::WindowFixture<frmMotorData> {};

// Equal to the motor speed is taken; one above it is refused, and with no motor speed any positive
// value is refused.
TEST_P(LowSpeed, MayNotExceedTheMotorSpeed) {
  const LowSpeedCase& c = GetParam();
  session.SpeedType = "Two Speed";
  session.MotorSpeed = c.motorSpeed;
  open();
  // Cleared first, since opening on Two Speed can fill the box from the motor speed.
  box("txtSpeedRangeLow")->clear();
  typeAndLeave("txtSpeedRangeLow", c.typed);
  if (c.refused) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kLowSpeedMessage});
    EXPECT_EQ(session.SpeedRangeLow, 0);
    EXPECT_EQ(box("txtSpeedRangeLow")->text(), "");
    // Unlike the power and speed refusals, the focus is not returned: it goes on to the next
    // control.
    EXPECT_EQ(focusName(), "chkReversing");  // where the user was going
  } else {
    EXPECT_TRUE(services.messages.empty());
    // The typed rows hold whole numbers only, so reading them with a period parse is the same in
    // either locale.
    EXPECT_EQ(session.SpeedRangeLow, QString(c.typed).toDouble());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LowSpeed,
                         ::testing::Values(LowSpeedCase{"Equal", 1785, "1785", false},
                                           LowSpeedCase{"Below", 1785, "1185", false},
                                           LowSpeedCase{"Above", 1485, "1486", true},
                                           LowSpeedCase{"NoMotorSpeed", 0, "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The loaded box shows the motor speed while the record keeps 0 until the box is entered and left,
// which stores 1785.
TEST_F(MotorWindow, StoredTwoSpeedWithoutLowSpeedShowsTheDesignedValue) {
  session.SpeedType = "Two Speed";
  session.MotorSpeed = 1785;
  open();
  EXPECT_EQ(box("txtSpeedRangeLow")->text(), "1785");
  EXPECT_EQ(session.SpeedRangeLow, 0);
  // Focus given with the tab reason, so the following Tab runs the box's leave handling without
  // any keys typed.
  box("txtSpeedRangeLow")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_EQ(session.SpeedRangeLow, 1785);

  session.SpeedRangeLow = 0;
  session.MotorSpeed = 1485;
  // With a motor speed of 1485, leaving the box as loaded is refused with the low speed message
  // and stores 0.
  open();
  box("txtSpeedRangeLow")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kLowSpeedMessage});
  EXPECT_EQ(session.SpeedRangeLow, 0);
}

// One standard shaft entry, the bore in inches it should store, and the unit list's expected text
// afterwards.
struct ShaftCase {
  const char* entry;
  double bore;
  const char* units;
  const char* name;
  friend void PrintTo(const ShaftCase& row, std::ostream* os) { *os << row.name; }
};

class MotorShaft : public ::testing::TestWithParam<ShaftCase>, public test::WindowFixture<frmMotorData> {};

// Picking a standard entry overwrites the earlier bore of 9 and its unit: mm entries divide by
// 25.4 (48 mm becomes 1.8898 in), while the blank and placeholder entries store 0 with inches.
TEST_P(MotorShaft, StandardEntryStoresItsDiameterInInches) {
  const ShaftCase& c = GetParam();
  session.MotorBore = 9;  // whatever was there before
  session.MotorBoreUnits = "mm";
  open();
  pickAndLeave("cboMotorShaft", c.entry);
  EXPECT_EQ(session.MotorShaftText, c.entry);
  EXPECT_DOUBLE_EQ(session.MotorBore, c.bore);
  EXPECT_EQ(session.MotorBoreUnits, c.units);
  // A diameter typed after ticking custom sizing is read in the unit shown.
  EXPECT_EQ(list("cboMotorBoreUnits")->currentText(), c.units);
}

INSTANTIATE_TEST_SUITE_P(Rows, MotorShaft,
                         ::testing::Values(ShaftCase{"48 mm", 48 / 25.4, "mm", "Millimetres"},
                                           ShaftCase{"2.4375 in", 2.4375, "in", "Inches"},
                                           ShaftCase{"100 mm", 100 / 25.4, "mm", "LargestMillimetres"},
                                           ShaftCase{" ", 0, "in", "Blank"},
                                           ShaftCase{"TBD / RFQ", 0, "in", "Placeholder"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ticking custom sizing opens the bore box and its unit list, closes the shaft list on its blank
// entry and clears the stored bore.
TEST_P(MotorWindowInLocale, CustomDiameterIsRelabelledByItsUnitAndShownAgain) {
  session.MotorBore = 2.125;
  session.MotorShaftText = "2.125 in";
  open();
  click("chkCustomShaft");
  EXPECT_TRUE(box("txtMotorBore")->isEnabled());
  EXPECT_TRUE(list("cboMotorBoreUnits")->isEnabled());
  EXPECT_FALSE(list("cboMotorShaft")->isEnabled());
  EXPECT_EQ(list("cboMotorShaft")->currentText(), " ");
  EXPECT_TRUE(session.CustomMotorShaft);
  EXPECT_EQ(session.MotorBore, 0);

  typeAndLeave("txtMotorBore", local("2.5"));
  EXPECT_DOUBLE_EQ(session.MotorBore, 2.5);
  // The kept text always uses a period, whatever the locale typed.
  EXPECT_EQ(session.MotorShaftText, "2.5 in");
  // Picking mm relabels the same number: the bore becomes 2.5 / 25.4 in, the text reads "2.5 mm",
  // and the box is left as typed.
  pick("cboMotorBoreUnits", "mm");
  EXPECT_DOUBLE_EQ(session.MotorBore, 2.5 / 25.4);
  EXPECT_EQ(session.MotorShaftText, "2.5 mm");
  EXPECT_EQ(box("txtMotorBore")->text(), local("2.5"));

  // The kept text is read back by its leading number, which knows only the
  // period: a comma machine shows 2,5 again, not 2.
  open();
  // The next showing rebuilds the tick, the box and the unit from the record, and leaving the box
  // unchanged keeps the same bore.
  EXPECT_TRUE(check("chkCustomShaft")->isChecked());
  EXPECT_EQ(box("txtMotorBore")->text(), local("2.5"));
  EXPECT_EQ(list("cboMotorBoreUnits")->currentText(), "mm");
  EXPECT_DOUBLE_EQ(session.MotorBore, 2.5 / 25.4);
  box("txtMotorBore")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_DOUBLE_EQ(session.MotorBore, 2.5 / 25.4);
}

// One bore row: the unit shown, the keys typed, and whether the bore message is expected.
struct BoreLimitCase {
  const char* name;
  const char* unit;
  const char* typed;
  bool refused;
  friend void PrintTo(const BoreLimitCase& row, std::ostream* os) { *os << row.name; }
};

class MotorBoreLimit : public ::testing::TestWithParam<BoreLimitCase>, public test::WindowFixture<frmMotorData> {};

// Leaving the bore box only moves on to the unit list; the limit is checked when that list is
// left: 4 in and 100 mm are taken, 4.5 in and 101 mm are refused and send the focus back to the
// emptied bore box.
TEST_P(MotorBoreLimit, TestedWhenTheUnitListIsLeft) {
  const BoreLimitCase& c = GetParam();
  session.MotorBoreUnits = c.unit;
  open();
  click("chkCustomShaft");
  typeAndLeave("txtMotorBore", c.typed);
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(focusName(), "cboMotorBoreUnits");
  leave();
  if (c.refused) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kBoreMessage});
    EXPECT_EQ(box("txtMotorBore")->text(), "");
    EXPECT_EQ(focusName(), "txtMotorBore");
    EXPECT_GT(session.MotorBore, 0);  // until the emptied box is left
    leave();
    EXPECT_EQ(session.MotorBore, 0);
  } else {
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(focusName(), "cboMotorKW");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MotorBoreLimit,
                         ::testing::Values(BoreLimitCase{"FourInches", "in", "4", false},
                                           BoreLimitCase{"FourAndAHalfInches", "in", "4.5", true},
                                           BoreLimitCase{"HundredMillimetres", "mm", "100", false},
                                           BoreLimitCase{"HundredAndOneMillimetres", "mm", "101", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tick loaded from the record keeps the stored 2.5; unticking by hand clears the bore, closes
// the box and reopens the list but keeps the shaft text, and ticking again also clears a bore set
// meanwhile.
TEST_F(MotorWindow, TickingByHandClearsTheDiameterTheLoadsTickingDoesNot) {
  session.CustomMotorShaft = true;
  session.MotorBore = 2.5;
  session.MotorShaftText = "2.5 in";
  open();
  EXPECT_EQ(session.MotorBore, 2.5);
  EXPECT_EQ(box("txtMotorBore")->text(), "2.5");
  click("chkCustomShaft");
  EXPECT_EQ(session.MotorBore, 0);
  EXPECT_FALSE(session.CustomMotorShaft);
  EXPECT_EQ(box("txtMotorBore")->text(), "");
  EXPECT_FALSE(box("txtMotorBore")->isEnabled());
  EXPECT_TRUE(list("cboMotorShaft")->isEnabled());
  EXPECT_EQ(session.MotorShaftText, "2.5 in");  // not touched
  session.MotorBore = 1;
  click("chkCustomShaft");
  EXPECT_EQ(session.MotorBore, 0);
}

TEST_P(MotorWindowInLocale, DiameterTheLocaleRejectsShowsTheHint) {
  const bool comma = services.markers.decimal == ",";
  session.MotorBore = 1.5;
  open();
  click("chkCustomShaft");
  // Set again after ticking, which cleared it, so the last check shows whether the rejected entry
  // changes the bore.
  session.MotorBore = 1.5;
  // The marker alone is no number: its hint names the other marker.
  typeAndLeave("txtMotorBore", comma ? "," : ".");
  const char* hint = comma ? kPeriodsHint : kCommasHint;
  EXPECT_EQ(messageTexts(), std::vector<std::string>{hint});
  // The hint is also kept in the record's prompt text.
  EXPECT_EQ(session.PromptText, hint);
  EXPECT_EQ(box("txtMotorBore")->text(), "");
  EXPECT_EQ(session.MotorBore, 1.5);
}

// Built with 51 spaces between the two sentences; the window's text must match character for
// character.
const std::string kStartsMessage = "Tervane Gear recomends a 2.5 Service Factor for driveshafts that have 10 or more "
                                   "starts per day. " +
                                   std::string(51, ' ') + "The service factor has been set to 2.5";

// Ten starts show the message and force the service factor to 2.5; falling below ten then asks
// whether to return to 2.0, and only a yes sets 2 and clears the forced flag.
TEST_F(MotorWindow, StartsRuleForcesTheServiceFactorAndOffersItBack) {
  open();
  typeAndLeave("txtNoStarts", "10");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kStartsMessage});
  EXPECT_EQ(session.NoStarts, 10);
  EXPECT_EQ(session.ServiceFactor, 2.5);
  EXPECT_TRUE(session.SFForced);

  services.messages.clear();
  // Scripted reply to the next question; the answers are consumed in order.
  services.answers = {kAnswerNo};
  typeAndLeave("txtNoStarts", "5");  // replaces the selected 10
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Would you like the Service Factor to be reset to 2.0?.");
  EXPECT_EQ(services.messages[0].title, "Return S.F.?");
  EXPECT_EQ(services.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(services.messages[0].icon, Icon::None);
  EXPECT_EQ(session.NoStarts, 5);
  EXPECT_EQ(session.ServiceFactor, 2.5);
  EXPECT_TRUE(session.SFForced);

  services.answers = {kAnswerYes};
  typeAndLeave("txtNoStarts", "4");
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(session.ServiceFactor, 2);
  EXPECT_FALSE(session.SFForced);
  typeAndLeave("txtNoStarts", "3");
  EXPECT_EQ(services.messages.size(), 2u);  // no longer forced: no question
  EXPECT_EQ(session.NoStarts, 3);
}

// Each leave at ten or more repeats the message, even with an unchanged value.
TEST_F(MotorWindow, StartsRuleRepeatsOnEveryLeaveAndIgnoresHugeOrEmpty) {
  open();
  typeAndLeave("txtNoStarts", "12");
  box("txtNoStarts")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{kStartsMessage, kStartsMessage}));
  // Reset by hand so the later checks show that the ignored inputs never touch the service factor.
  session.ServiceFactor = 2;
  session.SFForced = false;
  services.messages.clear();
  // Values of 10000 and above are ignored: the record keeps 12.
  for (const char* ignored : {"10000", "99999999999"}) {
    typeAndLeave("txtNoStarts", ignored);
    EXPECT_EQ(session.NoStarts, 12) << ignored;
  }
  // Set by paste, since these are not plain digit keys; negative and non-numeric text are ignored
  // as well.
  for (const char* pasted : {"-40000", "a dozen"}) {
    pasteAndLeave("txtNoStarts", pasted);
    EXPECT_EQ(session.NoStarts, 12) << pasted;
  }
  // An empty box keeps the record and asks nothing.
  box("txtNoStarts")->clear();
  box("txtNoStarts")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_EQ(session.NoStarts, 12);
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(session.ServiceFactor, 2);
}

// A quotation request fills the keyway, shaft and starts fields with the placeholder, and writes
// it into the keyway record as well.
TEST_F(MotorWindow, QuotationRequestFillsTheEmptyOrderFields) {
  session.RFQ = true;
  open();
  EXPECT_EQ(list("cboMotorKW")->currentText(), "TBD / RFQ");
  EXPECT_EQ(session.MotorKW, "TBD / RFQ");
  EXPECT_EQ(list("cboMotorShaft")->currentText(), "TBD / RFQ");
  EXPECT_EQ(box("txtNoStarts")->text(), "TBD / RFQ");
  // Leaving the placeholder in the starts box is an ordinary path.
  box("txtNoStarts")->setFocus(Qt::TabFocusReason);
  leave();
  // Leaving the placeholder stores 0 starts and shows no message.
  EXPECT_EQ(session.NoStarts, 0);
  EXPECT_TRUE(services.messages.empty());

  session.CustomMotorShaft = true;
  open();
  EXPECT_EQ(box("txtMotorBore")->text(), "TBD / RFQ");

  session.RFQ = false;
  session.CustomMotorShaft = false;
  open();
  // Because the first showing wrote the placeholder into the record, it reloads after the request
  // is off.
  EXPECT_EQ(session.MotorKW, "TBD / RFQ");  // the motor keyway keeps its placeholder
  EXPECT_EQ(list("cboMotorKW")->currentText(), "TBD / RFQ");
}

// Every field reloads from the record: power with one decimal, the low box open for Variable, and
// the shaft found by its text.
TEST_F(MotorWindow, WholeJobReloads) {
  session.MotorHP = 150;
  session.SpeedType = "Variable";
  session.MotorSpeed = 1785;
  session.SpeedRangeLow = 600;
  session.Reversing = true;
  session.MotorShaftText = "55 mm";
  session.MotorBore = 55 / 25.4;
  session.MotorBoreUnits = "mm";
  session.MotorKW = "16 x 4.3 mm";
  session.NoStarts = 4;
  open();
  EXPECT_EQ(box("txtMotorHP")->text(), "150.0");
  EXPECT_EQ(list("cboSpeedType")->currentText(), "Variable");
  EXPECT_EQ(list("cboMotorSpd")->currentText(), "1785");
  EXPECT_EQ(box("txtSpeedRangeLow")->text(), "600");
  EXPECT_TRUE(box("txtSpeedRangeLow")->isEnabled());
  EXPECT_TRUE(check("chkReversing")->isChecked());
  EXPECT_EQ(list("cboMotorShaft")->currentText(), "55 mm");
  EXPECT_EQ(list("cboMotorKW")->currentText(), "16 x 4.3 mm");
  EXPECT_EQ(box("txtNoStarts")->text(), "4");
  click("chkReversing");
  // The check box writes the record on the click itself.
  EXPECT_FALSE(session.Reversing);

  // A diameter that is no standard entry shows none and stays stored.
  session.MotorShaftText = "2.2 in";
  session.MotorBore = 2.2;
  open();
  // No entry matches, so nothing is selected; leaving the list keeps both the text and the bore.
  EXPECT_EQ(list("cboMotorShaft")->currentIndex(), -1);
  list("cboMotorShaft")->setFocus(Qt::TabFocusReason);
  leave();
  EXPECT_EQ(session.MotorShaftText, "2.2 in");
  EXPECT_EQ(session.MotorBore, 2.2);
}

// Keys outside the keyway's allowed set beep once each and are not entered: the three letters of
// "TBD" give 3 beeps and an empty keyway.
TEST_F(MotorWindow, KeywayIsStoredAsTyped) {
  open();
  typeAndLeave("cboMotorKW", "6 x 2.8 mm");
  EXPECT_EQ(session.MotorKW, "6 x 2.8 mm");
  EXPECT_EQ(services.beeps, 0);
  list("cboMotorKW")->setEditText("");
  typeAndLeave("cboMotorKW", "TBD");  // letters outside the key sizes
  EXPECT_EQ(session.MotorKW, "");
  EXPECT_EQ(services.beeps, 3);
}

// The typed power is never left by Tab: the click on Done takes the focus, which stores 200, and
// then accepts the dialog.
TEST_F(MotorWindow, DoneClosesAfterTheFieldStoredItself) {
  open();
  type("txtMotorHP", "200");
  click("cmdMotorDataDone");
  EXPECT_EQ(session.MotorHP, 200);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  // Done does not mark the motor data as done in the record.
  EXPECT_FALSE(session.MotorDataDone);  // the main window decides
}

// Clicking elsewhere while the box holds a refused value shows the message and swallows the click:
// the check box stays clear and the focus returns to the box.
TEST_F(MotorWindow, ClickThatLeftARefusedValueDoesNothing) {
  open();
  type("txtMotorHP", "400");
  click("chkReversing");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kPowerMessage});
  EXPECT_FALSE(check("chkReversing")->isChecked());
  EXPECT_FALSE(session.Reversing);
  EXPECT_EQ(focusName(), "txtMotorHP");

  // The same holds for Done: the window stays open after the second message.
  type("txtMotorHP", "400");
  click("cmdMotorDataDone");
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(focusName(), "txtMotorHP");
  // The next click leaves the emptied box, which stores 0, and closes.
  click("cmdMotorDataDone");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(session.MotorHP, 0);
  EXPECT_EQ(services.messages.size(), 2u);
}

// Closing by the title bar stores the field being typed, while Escape leaves the window open.
TEST_F(MotorWindow, TitleBarCloseStoresTheFieldToo) {
  open();
  type("txtNoStarts", "3");
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(session.NoStarts, 3);
  open();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
}

// Runs every locale test once on the period locale and once on the comma locale.
INSTANTIATE_TEST_SUITE_P(Locales, MotorWindowInLocale, ::testing::ValuesIn(kLocaleCases), localeName);

}  // namespace
}  // namespace korvash
