// Entry point of the widget tests: one QApplication for the whole run, on the
// offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Tests drive real widgets without a display unless one is asked for (to
  // look at a window under Xvfb, run the test with QT_QPA_PLATFORM=xcb).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
