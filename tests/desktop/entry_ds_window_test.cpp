// The gear drive and fan window driven through its widgets: span, blades, fan
// speed and ratio computing each other, the gear drive shaft and keyway, the
// limits and messages, the done flag and what a new showing loads, on a
// period and on a comma locale.
#include <gtest/gtest.h>

#include <ostream>

#include "desktop/ds_data_window.h"
#include "tests/desktop/entry_window_fixture.h"

namespace korvash {
namespace {

using test::kLocaleCases;
using test::LocaleCase;

// Messages are compared word for word with what the window shows, so any change to the window's
// text must be repeated here.
const char* const kSpanMessage = "Please lower the DBSE value or contact Tervane Gear for this application.";
const char* const kBladesMessage =
    "Please reduce the number of fan blades or contact Tervane Gear for this application.";
const char* const kFanMessage = "Please lower the fan speed of contact Tervane Gear for this application.";
const char* const kRatioMessage = "Please reduce the ratio or contact Tervane Gear for this application.";
// Expected both for a period typed on a comma machine and for a zero ratio typed as "0.0".
const char* const kCommasHint = "This computer is configured for commas as decimal marker.";

// Session, services, open() and the widget helpers used unqualified below come from WindowFixture.
class DSWindow : public ::testing::Test, public test::WindowFixture<frmDSData> {};

class DSWindowInLocale : public ::testing::TestWithParam<LocaleCase>, public test::WindowFixture<frmDSData> {
 protected:
  // Runs before the test body, so the window reads numbers with the case's markers from its first
  // showing.
  void SetUp() override { services.markers = GetParam().markers; }
};

// A new session opens with empty boxes, the inch span unit and the first shaft entry. The custom
// shaft is unticked, so the bore box and its greyed unit list (C0C0C0) are disabled, and focus
// starts on the span.
TEST_F(DSWindow, FreshJobOpensEmpty) {
  open();
  for (const char* name : {"txtDBSE", "txtFanBlades", "txtFanSpeed", "txtRatio", "txtDriveBore"}) {
    EXPECT_EQ(box(name)->text(), "") << name;
  }
  EXPECT_EQ(list("cboDBSEUnits")->currentText(), "in");
  EXPECT_EQ(list("cboDriveShaft")->currentIndex(), 0);
  EXPECT_FALSE(check("chkCustomShaft")->isChecked());
  EXPECT_FALSE(box("txtDriveBore")->isEnabled());
  EXPECT_FALSE(list("cboDriveBoreUnits")->isEnabled());
  EXPECT_EQ(list("cboDriveBoreUnits")->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(list("cboDriveKW")->currentText(), "");
  EXPECT_EQ(focusName(), "txtDBSE");
}

// Ratio is motor speed over fan speed: 1785 / 150 = 11.9, shown with two decimals as 11.90. Back
// the other way, 1785 / 10 = 178.5 is shown with one decimal, and 1785 / 0.5 = 3570.0.
TEST_P(DSWindowInLocale, FanSpeedAndRatioComputeEachOther) {
  session.MotorSpeed = 1785;
  open();
  typeAndLeave("txtFanSpeed", "150");
  EXPECT_EQ(session.FanSpeed, 150);
  EXPECT_DOUBLE_EQ(session.Ratio, 11.9);
  EXPECT_EQ(box("txtRatio")->text(), local("11.90"));
  // After the fan speed is stored, focus moves to the ratio with its text all selected, so the
  // next keys replace it.
  EXPECT_EQ(focusName(), "txtRatio");
  EXPECT_EQ(box("txtRatio")->selectedText(), box("txtRatio")->text());  // ready to be typed over
  typeAndLeave("txtRatio", "10");
  EXPECT_EQ(session.Ratio, 10);
  EXPECT_DOUBLE_EQ(session.FanSpeed, 178.5);
  EXPECT_EQ(box("txtFanSpeed")->text(), local("178.5"));
  typeAndLeave("txtRatio", local("0.5"));
  EXPECT_EQ(box("txtFanSpeed")->text(), local("3570.0"));
  EXPECT_TRUE(services.messages.empty());
}

// With no motor speed, nothing can be derived. The next showing fills in whichever of the pair is
// zero: 1800 / 150 = 12, and later 1800 / 8 = 225.
TEST_F(DSWindow, WithoutMotorSpeedBothAreKeptApartUntilTheNextShowing) {
  open();
  typeAndLeave("txtFanSpeed", "150");
  EXPECT_EQ(session.FanSpeed, 150);
  EXPECT_EQ(session.Ratio, 0);
  EXPECT_EQ(box("txtRatio")->text(), "");
  session.MotorSpeed = 1800;
  open();
  EXPECT_EQ(session.Ratio, 12);
  EXPECT_EQ(box("txtRatio")->text(), "12.00");

  // Only the ratio known: the fan speed is computed.
  session.FanSpeed = 0;
  session.Ratio = 8;
  open();
  EXPECT_EQ(session.FanSpeed, 225);
  EXPECT_EQ(box("txtFanSpeed")->text(), "225.0");
  // Both known: neither is recomputed from a changed motor speed.
  session.MotorSpeed = 1200;
  // Both values are nonzero, so the motor speed of 1200 changes neither.
  open();
  EXPECT_EQ(session.FanSpeed, 225);
  EXPECT_EQ(session.Ratio, 8);
}

// A fan speed typed before the motor speed: the ratio that follows from a
// motor speed entered later would leave its range, so it is not worked out;
// the fan speed box, the one typed, gets the message and the user.
TEST_F(DSWindow, AFanSpeedThatNoLongerFitsTheMotorSpeedIsToldInItsBoxAtTheNextShowing) {
  // A fan speed of 1 would give a ratio of 1785, outside the range, so the ratio stays 0 and the
  // user is sent back to the fan speed box.
  session.MotorSpeed = 1785;
  session.FanSpeed = 1;  // 1785:1
  open();
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Please enter a higher fan speed.");
  EXPECT_EQ(session.Ratio, 0);
  EXPECT_EQ(box("txtRatio")->text(), "");
  EXPECT_EQ(focusName(), "txtFanSpeed");
  // 1785 / 20000 is about 0.09, so this fan speed is refused as well. 178.5 then gives exactly 10
  // with no new message.
  typeAndLeave("txtFanSpeed", "20000");  // 0.09:1
  EXPECT_EQ(services.messages.back().text, "Please enter a lower fan speed.");
  EXPECT_EQ(focusName(), "txtFanSpeed");
  EXPECT_EQ(session.Ratio, 0);
  typeAndLeave("txtFanSpeed", "178.5");
  EXPECT_EQ(session.Ratio, 10);
  EXPECT_EQ(services.messages.size(), 2u);

  // A ratio typed first, whose fan speed would stand below 1 rpm.
  session.MotorSpeed = 500;
  // The motor speed of 500 with a ratio of 1000 would give a fan speed of 0.5, below 1 rpm, so
  // focus goes to the ratio box.
  session.FanSpeed = 0;
  session.Ratio = 1000;
  open();
  EXPECT_EQ(services.messages.back().text, "Please enter a lower ratio.");
  EXPECT_EQ(session.FanSpeed, 0);
  EXPECT_EQ(focusName(), "txtRatio");
}

TEST_F(DSWindow, ZeroFanSpeedOrRatioWithAMotorSpeedTakesTheHintPath) {
  session.MotorSpeed = 1785;
  session.Ratio = 10;
  session.FanSpeed = 178.5;
  open();
  // A zero fan speed gives one message with empty text. The fan speed box is emptied and the ratio
  // of 10 is kept.
  typeAndLeave("txtFanSpeed", "0");
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "");
  EXPECT_EQ(session.FanSpeed, 0);
  EXPECT_EQ(session.Ratio, 10);
  EXPECT_EQ(box("txtFanSpeed")->text(), "");
  EXPECT_EQ(box("txtRatio")->text(), "10.00");
  // A zero ratio shows the comma hint and leaves both values at 0.
  typeAndLeave("txtRatio", "0.0");
  EXPECT_EQ(services.messages.back().text, kCommasHint);
  EXPECT_EQ(session.Ratio, 0);
  EXPECT_EQ(session.FanSpeed, 0);
  EXPECT_EQ(box("txtRatio")->text(), "");
}

// Value points at the Session member to check, and stored is what that member must hold
// afterwards, even when the typed value is refused.
struct LimitCase {
  const char* name;
  const char* field;
  const char* typed;
  const char* message;  // nullptr when accepted
  double Session::*value;
  double stored;
  friend void PrintTo(const LimitCase& row, std::ostream* os) { *os << row.name; }
};

class DSLimit : public ::testing::TestWithParam<LimitCase>, public test::WindowFixture<frmDSData> {};

// A refused value is still written to the record, while its box is emptied and keeps the focus.
// Leaving the empty box neither changes the record nor shows a second message.
TEST_P(DSLimit, RefusedValueEmptiesTheBoxButStaysInTheRecord) {
  const LimitCase& c = GetParam();
  session.MotorSpeed = 1785;
  open();
  typeAndLeave(c.field, c.typed);
  EXPECT_DOUBLE_EQ(session.*c.value, c.stored);
  if (c.message) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(box(c.field)->text(), "");
    EXPECT_EQ(focusName(), c.field);
    leave();  // the emptied box keeps the refused value in the record
    EXPECT_DOUBLE_EQ(session.*c.value, c.stored);
    EXPECT_EQ(services.messages.size(), 1u);
  } else {
    EXPECT_TRUE(services.messages.empty());
    EXPECT_NE(focusName(), c.field);
  }
}

// Each limit is tested just inside and just outside: 1000 and 50 pass, 1001 and 51 are refused.
// The refused fan speed still sets the ratio to 1785 / 1001, about 1.78.
INSTANTIATE_TEST_SUITE_P(
    Rows, DSLimit,
    ::testing::Values(LimitCase{"Fan1000", "txtFanSpeed", "1000", nullptr, &Session::FanSpeed, 1000},
                      LimitCase{"Fan1001", "txtFanSpeed", "1001", kFanMessage, &Session::FanSpeed, 1001},
                      LimitCase{"Ratio50", "txtRatio", "50", nullptr, &Session::Ratio, 50},
                      LimitCase{"Ratio51", "txtRatio", "51", kRatioMessage, &Session::Ratio, 51},
                      LimitCase{"RatioFromFan1001", "txtFanSpeed", "1001", kFanMessage, &Session::Ratio, 1785 / 1001.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the fan speed and ratio, a refused 50 leaves the previous 49 in the record. Leaving the
// emptied box then sets the blade count to 0.
TEST_F(DSWindow, BladesBelow50AreTakenAndAnEmptyBoxClearsThem) {
  open();
  typeAndLeave("txtFanBlades", "49");
  EXPECT_EQ(session.FanBlades, 49);
  typeAndLeave("txtFanBlades", "50");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kBladesMessage});
  EXPECT_EQ(session.FanBlades, 49);
  EXPECT_EQ(box("txtFanBlades")->text(), "");
  EXPECT_EQ(focusName(), "txtFanBlades");
  leave();
  EXPECT_EQ(session.FanBlades, 0);
  typeAndLeave("txtFanBlades", "12");
  // Pasting skips the key filter, so the window's own parsing and range check decide what happens.
  for (const char* pasted : {"many", "-40000"}) {  // no number, a negative count: nothing changes
    pasteAndLeave("txtFanBlades", pasted);
    EXPECT_EQ(session.FanBlades, 12) << pasted;
  }
  // The negative count is refused by the table of limits, and the user told.
  EXPECT_EQ(messageTexts(),
            (std::vector<std::string>{kBladesMessage, "Please enter a whole number from 0 to 49."}));
}

struct SpanCase {
  const char* name;
  const char* unit;
  const char* typed;
  bool refused;
  friend void PrintTo(const SpanCase& row, std::ostream* os) { *os << row.name; }
};

class DSSpan : public ::testing::TestWithParam<SpanCase>, public test::WindowFixture<frmDSData> {};

// The span limit is 250 inches and is checked only when the unit list is left. In millimetres,
// 6350 / 25.4 = 250 passes, while 6400 / 25.4 is about 251.97 and is refused.
TEST_P(DSSpan, LimitOf250InchesIsTestedWhenTheUnitListIsLeft) {
  const SpanCase& c = GetParam();
  session.DBSEUnits = c.unit;
  open();
  typeAndLeave("txtDBSE", c.typed);
  EXPECT_EQ(focusName(), "cboDBSEUnits");
  // This captures the record after the span was typed, so the check below shows that leaving the
  // emptied box changed nothing.
  const double stored = session.DBSE;
  leave();
  if (c.refused) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSpanMessage});
    EXPECT_EQ(box("txtDBSE")->text(), "");
    EXPECT_EQ(focusName(), "txtDBSE");
    leave();
    EXPECT_EQ(session.DBSE, stored);  // an empty box leaves the span alone
  } else {
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(focusName(), "txtFanBlades");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DSSpan,
                         ::testing::Values(SpanCase{"Inches250", "in", "250", false},
                                           SpanCase{"Inches250Point5", "in", "250.5", true},
                                           SpanCase{"Millimetres6350", "mm", "6350", false},
                                           SpanCase{"Millimetres6400", "mm", "6400", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picking mm reads the typed 100 as millimetres: the record holds 100 / 25.4 inches while the box
// still shows 100.
TEST_P(DSWindowInLocale, SpanUnitRelabelsTheNumber) {
  open();
  typeAndLeave("txtDBSE", "100");
  EXPECT_EQ(session.DBSE, 100);
  pick("cboDBSEUnits", "mm");
  EXPECT_DOUBLE_EQ(session.DBSE, 100 / 25.4);
  EXPECT_EQ(session.DBSEUnits, "mm");
  EXPECT_EQ(box("txtDBSE")->text(), "100");
  // On the next showing, millimetres are shown with one decimal (100.0) and inches with two, so
  // 120.456 appears as 120.46.
  open();
  EXPECT_EQ(box("txtDBSE")->text(), local("100.0"));
  EXPECT_EQ(list("cboDBSEUnits")->currentText(), "mm");
  session.DBSEUnits = "in";
  session.DBSE = 120.456;
  open();
  EXPECT_EQ(box("txtDBSE")->text(), local("120.46"));
}

TEST_P(DSWindowInLocale, TypedNumberTheLocaleRejectsShowsTheHint) {
  // Each locale is tested by typing the other locale's marker.
  const bool comma = services.markers.decimal == ",";
  session.DBSE = 80;
  open();
  // Both markers pass the keys; only the locale's own one makes a number.
  typeAndLeave("txtDBSE", comma ? "12.5" : "12,5");
  // On a comma machine, the hint is also kept in PromptText and the box is emptied. In both cases,
  // the span stays at 80.
  if (comma) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kCommasHint});
    EXPECT_EQ(session.PromptText, kCommasHint);
    EXPECT_EQ(box("txtDBSE")->text(), "");
    EXPECT_EQ(session.DBSE, 80);
  } else {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"This computer is configured for periods as decimal marker."});
    EXPECT_EQ(session.DBSE, 80);
  }
  typeAndLeave("txtDBSE", local("12.5"));
  EXPECT_EQ(session.DBSE, 12.5);
}

// Each box is emptied and then left in turn. Only the blade count resets, to 0, and no message
// appears.
TEST_F(DSWindow, EmptiedBoxesKeepTheirValuesExceptBlades) {
  session.DBSE = 100;
  session.FanSpeed = 150;
  session.Ratio = 11.9;
  session.FanBlades = 8;
  session.CustomDriveShaft = true;
  session.DriveBore = 2;
  session.DriveShaftText = "2 in";
  open();
  for (const char* name : {"txtDBSE", "txtFanBlades", "txtFanSpeed", "txtRatio", "txtDriveBore"}) {
    box(name)->clear();
    box(name)->setFocus(Qt::TabFocusReason);
    leave();
  }
  EXPECT_EQ(session.DBSE, 100);
  EXPECT_EQ(session.FanSpeed, 150);
  EXPECT_EQ(session.Ratio, 11.9);
  EXPECT_EQ(session.DriveBore, 2);
  EXPECT_EQ(session.FanBlades, 0);
  EXPECT_TRUE(services.messages.empty());
}

struct KeywayCase {
  const char* name;
  bool rfq;
  const char* stored;
  const char* loaded;
  friend void PrintTo(const KeywayCase& row, std::ostream* os) { *os << row.name; }
};

class DSKeyway : public ::testing::TestWithParam<KeywayCase>, public test::WindowFixture<frmDSData> {};

// In a quotation request, an empty keyway becomes the "TBD / RFQ" placeholder. Outside one, the
// placeholder and "To follow" are cleared, while sizes are kept in either case.
TEST_P(DSKeyway, LoadKeepsThePlaceholderOnlyInQuotationRequests) {
  const KeywayCase& c = GetParam();
  session.RFQ = c.rfq;
  session.DriveKW = c.stored;
  open();
  EXPECT_EQ(session.DriveKW, c.loaded);
  EXPECT_EQ(list("cboDriveKW")->currentText().toStdString(), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Rows, DSKeyway,
                         ::testing::Values(KeywayCase{"RequestFillsEmpty", true, "", "TBD / RFQ"},
                                           KeywayCase{"RequestKeepsSize", true, "1/2 x 1/4 in", "1/2 x 1/4 in"},
                                           KeywayCase{"NoRequestDropsPlaceholder", false, "TBD / RFQ", ""},
                                           KeywayCase{"NoRequestDropsAnyT", false, "To follow", ""},
                                           KeywayCase{"NoRequestKeepsSize", false, "6 x 2.8 mm", "6 x 2.8 mm"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DSWindowInLocale, GearDriveShaftFromTheListOrTyped) {
  open();
  // A list entry in millimetres is stored in inches (60 / 25.4) and sets the bore unit list to mm
  // as well.
  pickAndLeave("cboDriveShaft", "60 mm");
  EXPECT_EQ(session.DriveShaftText, "60 mm");
  EXPECT_DOUBLE_EQ(session.DriveBore, 60 / 25.4);
  EXPECT_EQ(session.DriveBoreUnits, "mm");
  EXPECT_EQ(list("cboDriveBoreUnits")->currentText(), "mm");  // the unit a typed diameter is read in

  // Ticking custom sizing clears the bore, blanks the shaft list to " " and disables that list.
  click("chkCustomShaft");
  EXPECT_EQ(session.DriveBore, 0);
  EXPECT_TRUE(session.CustomDriveShaft);
  EXPECT_EQ(list("cboDriveShaft")->currentText(), " ");
  EXPECT_FALSE(list("cboDriveShaft")->isEnabled());
  // The typed diameter is read in the unit list's mm: 2.5 / 25.4 inches, with the text "2.5 mm".
  typeAndLeave("txtDriveBore", local("2.5"));
  EXPECT_DOUBLE_EQ(session.DriveBore, 2.5 / 25.4);
  EXPECT_EQ(session.DriveShaftText, "2.5 mm");
  // Changing the unit reads the same 2.5 again, now as inches, and rewrites the shaft text.
  pick("cboDriveBoreUnits", "in");
  EXPECT_DOUBLE_EQ(session.DriveBore, 2.5);
  EXPECT_EQ(session.DriveShaftText, "2.5 in");
  open();
  EXPECT_TRUE(check("chkCustomShaft")->isChecked());
  EXPECT_EQ(box("txtDriveBore")->text(), local("2.5"));
  EXPECT_DOUBLE_EQ(session.DriveBore, 2.5);
}

// The first Done has a span but no fan speed or ratio, so the window hides without setting the
// flag.
TEST_F(DSWindow, DoneMarksTheDataCompleteOnlyWithSpanFanSpeedAndRatio) {
  session.MotorSpeed = 1785;
  open();
  typeAndLeave("txtDBSE", "120");
  click("cmdDSDataDone");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(session.DSDataDone);

  open();
  type("txtFanSpeed", "150");
  // Done on its own stores the fan speed and its ratio, 1785 / 150 = 11.9, so all three values are
  // present.
  click("cmdDSDataDone");  // the fan speed stores itself and its ratio first
  EXPECT_TRUE(session.DSDataDone);

  session.DBSE = 0;  // never cleared here
  open();
  click("cmdDSDataDone");
  EXPECT_TRUE(session.DSDataDone);
}

// Closing from the title bar stores the pending ratio, which in turn gives 1785 / 10 = 178.5 for
// the fan speed, but leaves the done flag unset.
TEST_F(DSWindow, TitleBarCloseStoresTheFieldButDoesNotMarkTheData) {
  session.MotorSpeed = 1785;
  session.DBSE = 100;
  open();
  type("txtRatio", "10");
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(session.Ratio, 10);
  EXPECT_EQ(session.FanSpeed, 178.5);
  EXPECT_FALSE(session.DSDataDone);
}

// Each locale case supplies its own name and markers, and the name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Locales, DSWindowInLocale, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
