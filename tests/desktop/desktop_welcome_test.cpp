// The welcome window: its version label, the three one-second ticks, and the
// large picture as the only control that closes it.
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "desktop/welcome_window.h"
#include "tests/desktop/desktop_support.h"

namespace korvash {
namespace {

// Fires the timer's timeout signal synchronously through DirectConnection, so the window's handler
// runs at once and no test waits a real second. A failed invoke fails the test, but ASSERT only
// returns from this helper, not from the caller.
void tick(QTimer* timer) { ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection)); }

// The version given to the constructor appears after "Version " in Label2. The window counts
// timeouts from zero, and on the third it hides itself and stops its timer.
TEST(WelcomeWindow, ShowsTheVersionAndClosesOnTheThirdTick) {
  WelcomeForm window("3.0.6");
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tervane Gear Company");
  EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "Version 3.0.6");
  EXPECT_EQ(window.findChild<QLabel*>("Label1_0")->text(), "Tervane Gear Company Driveshaft Selection Guide");
  EXPECT_EQ(window.findChild<QLabel*>("Label1_1")->text(), "(KORVASH)");

  auto* timer = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(window.tickCount(), 0);

  // Ticks are driven by hand, so two of them must leave the window up and the third alone must
  // close it.
  tick(timer);
  tick(timer);
  EXPECT_TRUE(window.isVisible()) << "open after two ticks";
  tick(timer);
  EXPECT_FALSE(window.isVisible()) << "closed on the third tick";
  EXPECT_EQ(window.tickCount(), 3);
  EXPECT_FALSE(timer->isActive());
}

// Each pass builds a new window, which must count from zero: one tick reads 1 on the second pass
// too, not 2.
TEST(WelcomeWindow, EachShowingCountsAfresh) {
  for (int showing = 0; showing < 2; ++showing) {
    WelcomeForm window("3.0.6");
    window.show();
    auto* timer = window.findChild<QTimer*>("Timer1");
    tick(timer);
    EXPECT_EQ(window.tickCount(), 1) << "showing " << showing;
  }
}

struct ClickCase {
  const char* name;
  const char* control;
  bool closes;
};

class WelcomeClick : public ::testing::TestWithParam<ClickCase> {};

// Each control is clicked at its centre. Only Picture1 hides the window and accepts the dialog;
// the labels over it, including Label2 as its child, must not close it.
TEST_P(WelcomeClick, OnlyTheLargePictureCloses) {
  WelcomeForm window("3.0.6");
  window.show();
  auto* control = window.findChild<QWidget*>(GetParam().control);
  ASSERT_NE(control, nullptr);
  // The point is in the control's own coordinates, so a 120 by 40 control is clicked at (60, 20).
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
  EXPECT_EQ(window.isVisible(), !GetParam().closes);
  if (GetParam().closes) {
    EXPECT_EQ(window.result(), QDialog::Accepted);
  }
}

// Each case's name becomes the test's suffix, so the names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Controls, WelcomeClick,
                         ::testing::Values(ClickCase{"LargePicture", "Picture1", true},
                                           ClickCase{"Logo", "Picture2", false},
                                           ClickCase{"Title", "Label1_0", false},
                                           ClickCase{"NameOnThePicture", "Label1_1", false},
                                           ClickCase{"VersionOnThePicture", "Label2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pictures are drawn straight onto the window when it paints, with no
// pixmap behind the labels: what the window shows is what tells they are there.
TEST(WelcomeWindow, PaintsBothPictures) {
  WelcomeForm window("3.0.6");
  window.show();
  const QImage shown = window.grab().toImage();
  for (const char* name : {"Picture1", "Picture2"}) {
    auto* picture = window.findChild<QWidget*>(name);
    ASSERT_NE(picture, nullptr) << name;
    // Clipping keeps the scan inside the grabbed image. Picture1's design box starts at 720 twips
    // and is 6015 tall, which runs past the window's 5250-twip height.
    const QRect area = picture->geometry().intersected(window.rect());
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        // Only pure white counts as empty, so anti-aliased edges count as drawn. A 100 by 100 area
        // needs more than 2000 such pixels.
        if (shown.pixelColor(x, y) != QColor(0xFF, 0xFF, 0xFF)) ++drawn;
      }
    }
    // Both pictures cover a good part of their box; the white window ground
    // alone would leave it empty.
    EXPECT_GT(drawn, area.width() * area.height() / 5) << name;
  }
}

// Checked without showing the window; design boxes are written in twips and converted by
// test::twips. Rows with 0 points are the pictures and skip the bold font check.
TEST(WelcomeWindow, FollowsTheDesign) {
  using test::twips;
  WelcomeForm window("3.0.6");
  EXPECT_EQ(window.size(), twips(0, 0, 12495, 5250).size());
  const struct {
    const char* name;
    QRect geometry;
    double points;
  } rows[] = {
      {"Picture2", twips(240, 120, 855, 855), 0},       {"Label1_0", twips(1800, 240, 8955, 495), 18},
      {"Picture1", twips(0, 720, 12255, 6015), 0},      {"Label1_1", twips(5160, 0, 2205, 495), 18},
      {"Label2", twips(5300, 480, 2415, 495), 13.5},
  };
  for (const auto& row : rows) {
    auto* control = window.findChild<QWidget*>(row.name);
    ASSERT_NE(control, nullptr) << row.name;
    EXPECT_EQ(control->geometry(), row.geometry) << row.name;
    if (row.points > 0) {
      EXPECT_DOUBLE_EQ(control->font().pointSizeF(), row.points) << row.name;
      EXPECT_TRUE(control->font().bold()) << row.name;
    }
  }
  // Label2 is a child of Picture1, so its box at 5300, 480 is measured from the picture's corner,
  // not the window's.
  EXPECT_EQ(window.findChild<QWidget*>("Label2")->parentWidget()->objectName(), "Picture1");
  // This white ground is what the paint test treats as nothing drawn.
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace korvash
