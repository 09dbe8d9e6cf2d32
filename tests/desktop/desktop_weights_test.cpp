// The component weights window: eighteen read-only boxes, the glued-assembly
// and total rows in bold, three decimals in the machine's decimal marker.
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "desktop/weights_window.h"

namespace korvash {
namespace {

// Weights of the seven component groups in row 0, their WR^2 in row 1.
const WeightTableData kTable = {{{0.63, 10.25, 1.5, 2.0, 3.0, 4.0, 0.125}, {100.5, 2000.0, 30.0, 4.0, 5.0, 6.0, 0.0625}}};

// Checks the eighteen box values from WeightBoxValues: 0 to 6 copy row 0, 7 to 13 copy row 1, 14
// and 15 add the first three groups, and 16 and 17 add all seven. For example, box 14 is 0.63 +
// 10.25 + 1.5 = 12.38.
TEST(WeightBoxes, SubtotalsAddTheRightGroups) {
  const auto boxes = WeightBoxValues(kTable);
  for (int c = 0; c < 7; ++c) {
    EXPECT_DOUBLE_EQ(boxes[static_cast<size_t>(c)], kTable[0][static_cast<size_t>(c)]) << c;
    EXPECT_DOUBLE_EQ(boxes[static_cast<size_t>(c + 7)], kTable[1][static_cast<size_t>(c)]) << c;
  }
  EXPECT_DOUBLE_EQ(boxes[14], 0.63 + 10.25 + 1.5);
  EXPECT_DOUBLE_EQ(boxes[15], 100.5 + 2000.0 + 30.0);
  EXPECT_DOUBLE_EQ(boxes[16], 0.63 + 10.25 + 1.5 + 2.0 + 3.0 + 4.0 + 0.125);
  EXPECT_DOUBLE_EQ(boxes[17], 100.5 + 2000.0 + 30.0 + 4.0 + 5.0 + 6.0 + 0.0625);
}

// One display case: a table, the decimal markers, and the text expected in chosen boxes by index.
// Boxes not listed go unchecked.
struct DisplayCase {
  const char* name;
  WeightTableData table;
  LocaleMarkers markers;
  std::vector<std::pair<int, const char*>> boxes;
};

class WeightDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(WeightDisplay, ShowsThreeDecimals) {
  frmWeightWKK window(GetParam().table, GetParam().markers);
  for (const auto& [index, text] : GetParam().boxes) {
    EXPECT_EQ(window.box(index)->text().toStdString(), text) << "Text1_" << index;
  }
}

// Expects the same text in each of the kWeightBoxCount boxes. The empty table uses it, so every
// box must read ".000".
std::vector<std::pair<int, const char*>> allBoxes(const char* text) {
  std::vector<std::pair<int, const char*>> boxes;
  for (int i = 0; i < kWeightBoxCount; ++i) boxes.emplace_back(i, text);
  return boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WeightDisplay,
    ::testing::Values(
        DisplayCase{"PeriodMachine", kTable, kPeriodLocale,
                    {{0, ".630"}, {1, "10.250"}, {6, ".125"}, {8, "2000.000"}, {13, ".063"},
                     {14, "12.380"}, {15, "2130.500"}, {16, "21.505"}, {17, "2145.563"}}},
        DisplayCase{"CommaMachine", kTable, kCommaLocale,
                    {{0, ",630"}, {8, "2000,000"}, {14, "12,380"}, {17, "2145,563"}}},
        DisplayCase{"NoSelection", WeightTableData{}, kPeriodLocale, allBoxes(".000")}),
    [](const auto& info) { return std::string(info.param.name); });

// Captions are found by the names lblMotorHP_0 to lblMotorHP_8, in the order of rows. Each row
// lists the boxes of its weight and its WR^2, and only the two total rows are bold.
TEST(WeightsWindow, RowsAndLook) {
  frmWeightWKK window(kTable, kPeriodLocale);
  EXPECT_EQ(window.windowTitle(), "Component Weights & WR^2");
  const struct {
    const char* caption;
    int weightBox;
    int wr2Box;
    bool bold;
  } rows[] = {{"Composite Hub", 0, 7, false},        {"Spacer Tube", 1, 8, false},   {"Spacers", 2, 9, false},
              {"Total Glued Assembly", 14, 15, true}, {"Flex Disc", 3, 10, false},    {"SS Drive Hub", 4, 11, false},
              {"SS Motor Hub", 5, 12, false},         {"All Hardware", 6, 13, false}, {"Total Assembly", 16, 17, true}};
  // Starts at -1 so that the first caption's y, which is zero or more, passes the top-to-bottom
  // check.
  int previousTop = -1;
  for (int r = 0; r < 9; ++r) {
    const auto& row = rows[r];
    auto* caption = window.findChild<QLabel*>(QStringLiteral("lblMotorHP_%1").arg(r));
    ASSERT_NE(caption, nullptr) << r;
    EXPECT_EQ(caption->text().toStdString(), row.caption);
    EXPECT_GT(caption->y(), previousTop) << "rows run top to bottom";
    previousTop = caption->y();
    for (const int index : {row.weightBox, row.wr2Box}) {
      QLineEdit* box = window.box(index);
      // A box sharing its caption's y is what ties it to that row.
      EXPECT_EQ(box->y(), caption->y()) << row.caption << " box " << index;
      EXPECT_EQ(box->font().bold(), row.bold) << index;
      EXPECT_TRUE(box->isReadOnly()) << index;
      EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << index;
      EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0)) << index;
    }
    EXPECT_LT(window.box(row.weightBox)->x(), window.box(row.wr2Box)->x()) << "weight left of WR^2";
  }
  EXPECT_EQ(window.findChild<QLabel*>("lblHeading_0")->text(), "Weight");
  EXPECT_EQ(window.findChild<QLabel*>("lblHeading_1")->text(), "WR^2");
}

}  // namespace
}  // namespace korvash
