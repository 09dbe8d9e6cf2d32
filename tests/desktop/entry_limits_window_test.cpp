// The floors of the power and the span in the data windows, driven through
// their widgets: a value below the floor is told in the unit it was typed or
// picked in, its box is emptied and the user put back into it, and the
// record keeps what it held; the floor itself is taken.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "desktop/ds_data_window.h"
#include "desktop/motor_data_window.h"
#include "tests/desktop/entry_window_fixture.h"

namespace korvash {
namespace {

constexpr const char* kSpanInches = "Please enter 0, or a number from 1 to 10000 in.";
constexpr const char* kSpanMillimetres = "Please enter 0, or a number from 25.4 to 254000 mm.";
constexpr const char* kPowerHp = "Please enter 0, or a number from 0.1 to 100000 hp.";
constexpr const char* kPowerKw = "Please enter 0, or a number from 0.075 to 74571.2 kW.";

struct FloorCase {
  const char* name;
  const char* unit;
  const char* typed;    // as pasted into the box: the power box takes no decimal keys
  const char* message;  // nullptr: taken
  double stored;        // what the record then holds (in in or hp)
  friend void PrintTo(const FloorCase& row, std::ostream* os) { *os << row.name; }
};

class SpanFloor : public ::testing::TestWithParam<FloorCase>, public test::WindowFixture<frmDSData> {};

TEST_P(SpanFloor, BelowTheFloorIsToldInTheUnitTyped) {
  const FloorCase& c = GetParam();
  session.DBSEUnits = c.unit;
  session.DBSE = 80;
  open();
  pasteAndLeave("txtDBSE", c.typed);
  EXPECT_DOUBLE_EQ(session.DBSE, c.stored);
  if (c.message) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(box("txtDBSE")->text(), "");
    EXPECT_EQ(focusName(), "txtDBSE");
  } else {
    EXPECT_TRUE(services.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SpanFloor,
                         ::testing::Values(FloorCase{"InchesBelow", "in", "0.99", kSpanInches, 80},
                                           FloorCase{"InchesTiny", "in", "1e-300", kSpanInches, 80},
                                           FloorCase{"InchesAtTheFloor", "in", "1", nullptr, 1},
                                           FloorCase{"MillimetresBelow", "mm", "25.3", kSpanMillimetres, 80},
                                           FloorCase{"MillimetresAtTheFloor", "mm", "25.4", nullptr, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class PowerFloor : public ::testing::TestWithParam<FloorCase>, public test::WindowFixture<frmMotorData> {};

TEST_P(PowerFloor, BelowTheFloorIsToldInTheUnitTyped) {
  const FloorCase& c = GetParam();
  session.MotorPowerUnits = c.unit;
  session.MotorHP = 50;
  open();
  pasteAndLeave("txtMotorHP", c.typed);
  EXPECT_DOUBLE_EQ(session.MotorHP, c.stored);
  if (c.message) {
    EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(box("txtMotorHP")->text(), "");
    EXPECT_EQ(focusName(), "txtMotorHP");
  } else {
    EXPECT_TRUE(services.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerFloor,
                         ::testing::Values(FloorCase{"HpBelow", "HP", "0.09", kPowerHp, 50},
                                           FloorCase{"HpAtTheFloor", "HP", "0.1", nullptr, 0.1},
                                           // 0.0749 kW is 0.1004 hp, yet below the kW box's floor.
                                           FloorCase{"KwBelow", "kW", "0.0749", kPowerKw, 50},
                                           FloorCase{"KwAtTheFloor", "kW", "0.075", nullptr, 0.075 * 1.341}),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit picked for the number in the box: 0.08 kW is a power, 0.08 hp is
// not. The window says so in the picked unit, stores no power and puts the
// user back into the emptied box.
class PowerUnitPick : public ::testing::Test, public test::WindowFixture<frmMotorData> {};

TEST_F(PowerUnitPick, ANumberBelowTheFloorInThePickedUnitIsNotKept) {
  session.MotorPowerUnits = "kW";
  open();
  pasteAndLeave("txtMotorHP", "0.08");
  EXPECT_DOUBLE_EQ(session.MotorHP, 0.08 * 1.341);
  pick("cboMotorPowerUnits", "HP");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kPowerHp});
  EXPECT_EQ(session.MotorHP, 0);
  EXPECT_EQ(session.MotorPowerUnits, "HP");
  EXPECT_EQ(box("txtMotorHP")->text(), "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == "txtMotorHP"; }, 500)) << focusName().toStdString();

  // The other way a number above the floor stays: 1 hp, then 1 kW.
  pasteAndLeave("txtMotorHP", "1");
  pick("cboMotorPowerUnits", "kW");
  EXPECT_EQ(services.messages.size(), 1u);
  EXPECT_DOUBLE_EQ(session.MotorHP, 1.341);
  EXPECT_EQ(box("txtMotorHP")->text(), "1");
}

}  // namespace
}  // namespace korvash
