// The yardstick of the start-up benchmark: the least a Qt Widgets program does
// to show a window, one window holding one label.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Start-up yardstick"));
  label.setWindowTitle(QStringLiteral("Minimal Qt window"));
  label.resize(652, 568);
  label.show();
  return app.exec();
}
