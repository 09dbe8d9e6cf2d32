// The desktop program. One job record and one selection state live as long as
// the program; the main window works on them and closing it ends the program.
#include <QApplication>
#include <QIcon>

#include "core/analysis/speed_analysis.h"
#include "desktop/main_window.h"
#include "desktop/qt_look.h"
#include "desktop/qt_services.h"
#include "sheet/analysis_page.h"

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
  // The sheet of the program's own quote gets the speed analysis of the run
  // as a third page; should that fail, the two pages of the quote still open.
  services.setSheetFinisher([&](const std::string& sheet) {
    std::string ignored;
    korvash::AppendAnalysisPage(sheet, korvash::AnalyseSpeeds(session, state, window.analysisSettings()),
                                services.localeMarkers(), ignored);
  });
  window.show();
  return app.exec();
}
