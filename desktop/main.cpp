// The desktop program. One job record and one selection state live as long as
// the program; the main window works on them and closing it ends the program.
#include <QApplication>
#include <QIcon>

#include "desktop/main_window.h"
#include "desktop/qt_look.h"
#include "desktop/qt_services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The designs colour their buttons and boxes; Fusion paints them as asked on
  // every desktop.
  QApplication::setStyle(QStringLiteral("Fusion"));
  korvash::look::initResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvash/icon.svg")));

  korvash::Session session;
  korvash::SelectionState state;
  korvash::QtServices services;
  korvash::frmFrontGUI window(session, state, services);
  window.show();
  return app.exec();
}
