// The keyboard and focus feel of both data windows: which keys each field
// takes, Enter and the tab order, access keys, text selected on entry, and
// leave handlers that run once even when their message box takes the focus.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "desktop/ds_data_window.h"
#include "desktop/motor_data_window.h"
#include "tests/desktop/entry_window_fixture.h"

namespace korvash {
namespace {

using test::setText;
using test::textOf;

const char* const kNoDecimals = "Decimal values are not allowed here";

// Both windows with every field open: two-speed motor, custom shafts ticked.
class BothWindows : public ::testing::Test {
 protected:
  test::WindowFixture<frmMotorData> motor;
  test::WindowFixture<frmDSData> drive;

  void openMotor() {
    motor.session.SpeedType = "Two Speed";
    motor.session.CustomMotorShaft = true;
    motor.open();
  }
  void openDrive() {
    drive.session.CustomDriveShaft = true;
    drive.open();
  }
};

struct KeyCase {
  const char* name;
  bool motorWindow;
  const char* field;
  const char* start;  // the field's text before the keys
  const char* keys;
  const char* text;   // the field's text afterwards
  int beeps;
  bool noDecimalsMessage;
  friend void PrintTo(const KeyCase& row, std::ostream* os) { *os << row.name; }
};

class FieldKeys : public BothWindows, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FieldKeys, OnlyTheFamilysCharactersReachTheField) {
  const KeyCase& c = GetParam();
  c.motorWindow ? openMotor() : openDrive();
  const ScriptedServices& services = c.motorWindow ? motor.services : drive.services;
  QWidget* field = c.motorWindow ? motor.field(c.field) : drive.field(c.field);
  field->setFocus(Qt::TabFocusReason);
  setText(field, c.start);
  if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
  QTest::keyClicks(field, c.keys);
  EXPECT_EQ(textOf(field), c.text);
  EXPECT_EQ(services.beeps, c.beeps);
  EXPECT_EQ(services.messages.size(), c.noDecimalsMessage ? 1u : 0u);
  if (c.noDecimalsMessage) {
    EXPECT_EQ(services.messages[0].text, kNoDecimals);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FieldKeys,
    ::testing::Values(
        KeyCase{"PowerDigitsOnly", true, "txtMotorHP", "", "1a-2 ", "12", 3, false},
        KeyCase{"PowerNoDecimals", true, "txtMotorHP", "", "1.", "1", 0, true},
        KeyCase{"SpeedNoDecimals", true, "cboMotorSpd", "", "17,", "17", 0, true},
        KeyCase{"LowSpeedNoDecimals", true, "txtSpeedRangeLow", "", "9.", "9", 0, true},
        KeyCase{"StartsNoDecimals", true, "txtNoStarts", "", ",", "", 0, true},
        KeyCase{"BoreOneMarker", true, "txtMotorBore", "", "1.5.5", "1.55", 1, false},
        KeyCase{"BoreCommaMarker", true, "txtMotorBore", "", "1,5,", "1,5", 1, false},
        KeyCase{"SpanOneMarker", false, "txtDBSE", "", "1.5,", "1.5", 1, false},
        KeyCase{"BladesNoDecimals", false, "txtFanBlades", "", "8.", "8", 0, true},
        KeyCase{"RatioSelectedMarkerStillCounts", false, "txtRatio", "2.5", ".", "2.5", 1, false},
        KeyCase{"DriveBoreSign", false, "txtDriveBore", "", "-+2", "2", 2, false},
        KeyCase{"KeywayInches", false, "cboDriveKW", "", "1/4 x 1/8 in", "1/4 x 1/8 in", 0, false},
        KeyCase{"KeywayOneMarker", true, "cboMotorKW", "", "6 x 2.8.,mm", "6 x 2.8mm", 2, false},
        KeyCase{"KeywayNoOtherLetters", true, "cboMotorKW", "", "TBD / RFQ", " / ", 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BothWindows, ControlAndAltKeysTypeNothingButBackspaceWorks) {
  openMotor();
  for (const char* name : {"txtMotorHP", "cboMotorSpd", "txtMotorBore", "cboMotorKW"}) {
    QWidget* field = motor.field(name);
    field->setFocus(Qt::TabFocusReason);
    setText(field, "12");
    const int beeps = motor.services.beeps;
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);  // paste
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);  // select all
    EXPECT_EQ(motor.services.beeps, beeps + 2) << name;
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_5, Qt::AltModifier);  // no access key: types nothing
    QTest::keyClick(field, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(textOf(field), "12") << name;
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(textOf(field), "1") << name;
  }
}

// Every member of the Enter family, the numeric and the keyway families, in
// tab order: Enter takes the user to the next one and types nothing. Custom
// sizing is ticked on the way, once the standard shaft list has been passed.
template <class Fixture>
void walkWithEnter(Fixture& fixture, const std::vector<const char*>& order, Qt::Key enter) {
  fixture.field(order.front())->setFocus(Qt::TabFocusReason);
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    ASSERT_EQ(fixture.focusName(), order[i]);
    if (std::string(order[i]) == "chkCustomShaft") fixture.click("chkCustomShaft");
    QTest::keyClick(QApplication::focusWidget(), enter);
    EXPECT_EQ(fixture.focusName(), order[i + 1]) << "after " << order[i];
  }
  EXPECT_TRUE(fixture.services.messages.empty());
}

TEST_F(BothWindows, EnterMovesToTheNextControlInTabOrder) {
  motor.session.SpeedType = "Two Speed";
  motor.session.MotorSpeed = 1785;
  motor.open();
  walkWithEnter(motor,
                {"txtMotorHP", "cboMotorPowerUnits", "cboSpeedType", "cboMotorSpd", "txtSpeedRangeLow", "chkReversing",
                 "cboMotorShaft", "chkCustomShaft", "txtMotorBore", "cboMotorBoreUnits", "cboMotorKW", "txtNoStarts",
                 "cmdMotorDataDone"},
                Qt::Key_Return);
  EXPECT_EQ(motor.box("txtNoStarts")->text(), "");
  EXPECT_EQ(motor.list("cboMotorKW")->currentText(), "");

  drive.open();
  walkWithEnter(drive,
                {"txtDBSE", "cboDBSEUnits", "txtFanBlades", "txtFanSpeed", "txtRatio", "cboDriveShaft",
                 "chkCustomShaft", "txtDriveBore", "cboDriveBoreUnits", "cboDriveKW", "cmdDSDataDone"},
                Qt::Key_Enter);
  EXPECT_EQ(drive.box("txtRatio")->text(), "");
}

TEST_F(BothWindows, TabSkipsTheClosedFields) {
  motor.open();  // single speed, standard shaft: low speed and custom diameter closed
  std::vector<QString> walk;
  for (int i = 0; i < 11; ++i) {
    walk.push_back(motor.focusName());
    motor.leave();
  }
  EXPECT_EQ(walk, (std::vector<QString>{"txtMotorHP", "cboMotorPowerUnits", "cboSpeedType", "cboMotorSpd",
                                        "chkReversing", "cboMotorShaft", "chkCustomShaft", "cboMotorKW", "txtNoStarts",
                                        "cmdMotorDataDone", "txtMotorHP"}));
}

struct AccessKeyCase {
  const char* name;
  bool motorWindow;
  Qt::Key key;
  const char* reaches;
  friend void PrintTo(const AccessKeyCase& row, std::ostream* os) { *os << row.name; }
};

class AccessKeys : public BothWindows, public ::testing::WithParamInterface<AccessKeyCase> {};

TEST_P(AccessKeys, LabelTakesTheUserToItsControlOrThePastTheClosedOne) {
  const AccessKeyCase& c = GetParam();
  // Custom sizing ticked: the standard shaft lists are closed.
  c.motorWindow ? openMotor() : openDrive();
  QWidget* window = c.motorWindow ? static_cast<QWidget*>(motor.window.get()) : drive.window.get();
  QTest::keyClick(window, c.key, Qt::AltModifier);
  EXPECT_EQ(c.motorWindow ? motor.focusName() : drive.focusName(), c.reaches);
}

INSTANTIATE_TEST_SUITE_P(Rows, AccessKeys,
                         ::testing::Values(AccessKeyCase{"MotorKeyway", true, Qt::Key_K, "cboMotorKW"},
                                           AccessKeyCase{"SpeedRange", true, Qt::Key_P, "cboMotorSpd"},
                                           AccessKeyCase{"MotorShaftClosed", true, Qt::Key_D, "chkCustomShaft"},
                                           AccessKeyCase{"Starts", true, Qt::Key_N, "txtNoStarts"},
                                           AccessKeyCase{"FanSpeed", false, Qt::Key_F, "txtFanSpeed"},
                                           AccessKeyCase{"DriveShaftClosed", false, Qt::Key_G, "chkCustomShaft"},
                                           AccessKeyCase{"DriveKeyway", false, Qt::Key_K, "cboDriveKW"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BothWindows, EnteringABoxSelectsItsText) {
  motor.session.MotorHP = 100;
  motor.open();  // the window's first field, entered by its showing
  EXPECT_EQ(motor.box("txtMotorHP")->selectedText(), "100.0");
  QTest::keyClicks(motor.box("txtMotorHP"), "2");
  EXPECT_EQ(motor.box("txtMotorHP")->text(), "2");
}

// With real message boxes the focus leaves the window while a handler talks
// to the user; that is no leaving of the field.
class RealBoxes : public ::testing::Test {
 protected:
  test::WindowFixture<frmMotorData, test::BoxServices> motor;
  test::WindowFixture<frmDSData, test::BoxServices> drive;
};

TEST_F(RealBoxes, RefusedPowerAsksOnceAndPutsTheUserBack) {
  motor.open();
  motor.typeAndLeave("txtMotorHP", "400");
  ASSERT_TRUE(QTest::qWaitForWindowActive(motor.window.get()));
  ASSERT_EQ(motor.services.messages.size(), 1u);
  EXPECT_EQ(motor.services.focusInBox, std::vector<bool>{true});
  EXPECT_EQ(motor.focusName(), "txtMotorHP");
  EXPECT_EQ(motor.box("txtMotorHP")->text(), "");
  QTest::qWait(20);
  EXPECT_EQ(motor.services.messages.size(), 1u);
  motor.typeAndLeave("txtMotorHP", "300");
  EXPECT_EQ(motor.session.MotorHP, 300);
  EXPECT_EQ(motor.focusName(), "cboMotorPowerUnits");
  EXPECT_EQ(motor.services.messages.size(), 1u);
}

TEST_F(RealBoxes, RefusedFanSpeedDoesNotCountAsLeavingTheRatio) {
  drive.session.MotorSpeed = 1785;
  drive.open();
  drive.typeAndLeave("txtFanSpeed", "1001");
  ASSERT_TRUE(QTest::qWaitForWindowActive(drive.window.get()));
  ASSERT_EQ(drive.services.messages.size(), 1u);
  EXPECT_EQ(drive.services.focusInBox, std::vector<bool>{true});
  EXPECT_EQ(drive.focusName(), "txtFanSpeed");
  // The ratio box showed the computed ratio for a moment; had its own leave
  // run, it would have recomputed the fan speed into the emptied box.
  EXPECT_EQ(drive.box("txtRatio")->text(), "1.78");
  EXPECT_DOUBLE_EQ(drive.session.Ratio, 1785 / 1001.0);
  EXPECT_EQ(drive.session.FanSpeed, 1001);
  EXPECT_EQ(drive.box("txtFanSpeed")->text(), "");
}

TEST_F(RealBoxes, HintDoesNotCountAsLeavingTheNextField) {
  drive.session.MotorSpeed = 1785;
  // Stored apart from each other: leaving the ratio would make it 178.5.
  drive.session.Ratio = 10;
  drive.session.FanSpeed = 150;
  drive.open();
  // A comma on a period machine: the hint, then the user goes on to the
  // ratio, which is not left because the box took the focus from it.
  drive.typeAndLeave("txtFanSpeed", "1,5");
  ASSERT_TRUE(QTest::qWaitForWindowActive(drive.window.get()));
  EXPECT_EQ(drive.services.focusInBox, std::vector<bool>{true});
  EXPECT_EQ(drive.focusName(), "txtRatio");
  EXPECT_EQ(drive.box("txtFanSpeed")->text(), "");
  EXPECT_EQ(drive.session.FanSpeed, 150);
  EXPECT_EQ(drive.session.Ratio, 10);
  EXPECT_EQ(drive.services.messages.size(), 1u);
}

}  // namespace
}  // namespace korvash
