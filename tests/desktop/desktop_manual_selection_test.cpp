// The manual selection window: 29 model buttons where the design puts them,
// greyed from the sizing's first choice, and a click that picks and closes.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "desktop/manual_selection_window.h"
#include "tests/desktop/desktop_support.h"

namespace korvash {
namespace {

using test::twips;

// Builds a Session holding only the sizing's first choice; a nonzero modulusOverride, as the
// ModulusOverride case shows, leaves every button enabled whatever the series and tube.
Session firstChoice(int16_t series, int16_t tube, double modulusOverride = 0) {
  Session session;
  session.InitialSeries = series;
  session.InitialTubeIndex = tube;
  session.ModulusOverride = modulusOverride;
  return session;
}

// Buttons 0 to 20 fill three columns of seven, top to bottom; 22 to 27 fill the fourth column from
// its second row down; 21 and 28 share that column's first row as two half-width buttons, 28 on
// the left and 21 on the right.
TEST(ManualSelectionWindow, ButtonsCarryTheModelsWhereTheDesignPutsThem) {
  frmManualSelection window(firstChoice(0, 0));
  EXPECT_EQ(window.windowTitle(), "Manual Selection");
  EXPECT_EQ(window.size(), twips(0, 0, 9765, 5730).size());
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Select from the available models");
  EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(),
            "Grayed out boxes have been eliminated due to frequency interactions with motorspeed");
  EXPECT_DOUBLE_EQ(window.findChild<QLabel*>("Label2")->font().pointSizeF(), 9.75);

  // Left edges of the four columns and top edges of the seven rows, in twips, which test::twips
  // converts to pixels.
  const int columns[] = {480, 2760, 5040, 7320};
  const int rows[] = {1320, 1920, 2520, 3120, 3720, 4320, 4920};
  for (int i = 0; i < kManualChoiceCount; ++i) {
    QRect expected;
    if (i == 28) {
      expected = twips(7320, rows[0], 975, 495);
    } else if (i == 21) {
      expected = twips(8280, rows[0], 975, 495);
    } else {
      // Example: i = 9 gives column 1 (x 2760) and row 2 (y 2520); i = 24 gives column 3 (x 7320)
      // and row 3 (y 3120).
      const int column = i < 7 ? 0 : i < 14 ? 1 : i < 21 ? 2 : 3;
      const int row = i < 21 ? i % 7 : i - 21;
      expected = twips(columns[column], rows[row], 1935, 495);
    }
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("Choice_%1").arg(i));
    ASSERT_NE(button, nullptr) << i;
    EXPECT_EQ(button->text().toStdString(), ManualChoiceAt(i).caption) << i;
    EXPECT_EQ(button->geometry(), expected) << i;
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0)) << i;
  }
}

// name labels the case in test listings; enabled holds the indexes of the buttons expected to stay
// clickable.
struct GreyingCase {
  const char* name;
  Session session;
  std::set<int> enabled;
};

// Expands inclusive ranges into one set: {{10, 28}} gives the 19 indexes 10 to 28, and overlapping
// ranges collapse because a set keeps each index once.
std::set<int> indexes(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> result;
  for (const auto& [first, last] : ranges)
    for (int i = first; i <= last; ++i) result.insert(i);
  return result;
}

class ManualSelectionGreying : public ::testing::TestWithParam<GreyingCase> {};

// Each button must be enabled exactly when its index is in the case's set, so a button wrongly
// greyed fails just as a wrongly enabled one does.
TEST_P(ManualSelectionGreying, OffersOnlyModelsAtLeastAsLarge) {
  frmManualSelection window(GetParam().session);
  for (int i = 0; i < kManualChoiceCount; ++i) {
    EXPECT_EQ(window.choiceButton(i)->isEnabled(), GetParam().enabled.count(i) == 1) << "Choice_" << i;
  }
}

// The largest first choice leaves only button 27, series 67 tube 4 leaves 10 to 28, and both an
// unknown series and tube and a modulus override leave all 29 buttons.
INSTANTIATE_TEST_SUITE_P(
    FirstChoices, ManualSelectionGreying,
    ::testing::Values(GreyingCase{"Series67Tube4", firstChoice(67, 4), indexes({{10, 28}})},
                      GreyingCase{"LargestModel", firstChoice(83, 11), indexes({{27, 27}})},
                      GreyingCase{"NoTubeFitted", firstChoice(99, 99), indexes({{0, 28}})},
                      GreyingCase{"ModulusOverride", firstChoice(83, 11, 10200000), indexes({{0, 28}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManualSelectionWindow, AClickPicksTheModelAndCloses) {
  // A new window for each index, since the click closes the one before; the two half-width buttons
  // and the first button are the cases tried.
  for (const int index : {28, 21, 0}) {
    frmManualSelection window(firstChoice(0, 0));
    window.show();
    QTest::mouseClick(window.choiceButton(index), Qt::LeftButton);
    EXPECT_EQ(window.choice(), index);
    EXPECT_FALSE(window.isVisible()) << index;
  }
}

// Clicking a disabled button records nothing and the window stays open; closing it afterwards
// still leaves choice() empty, so the caller can tell a close from a pick.
TEST(ManualSelectionWindow, AGreyedButtonCannotBePicked) {
  frmManualSelection window(firstChoice(83, 11));
  window.show();
  QTest::mouseClick(window.choiceButton(0), Qt::LeftButton);
  EXPECT_FALSE(window.choice().has_value());
  EXPECT_TRUE(window.isVisible());
  window.close();
  EXPECT_FALSE(window.choice().has_value()) << "closed without a pick";
}

}  // namespace
}  // namespace korvash
