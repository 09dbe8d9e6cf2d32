#include "desktop/qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "core/files/whole_file.h"
#include "desktop/manual_selection_window.h"
#include "desktop/qt_text.h"
#include "desktop/sheet_library.h"
#include "desktop/weights_window.h"
#include "korvash_version.h"
#include "platform/system_locale.h"

namespace korvash {
namespace {

// The open-document code of a library that cannot be found.
constexpr int kOpenLibraryMissing = 32;

// Callers break lines with carriage return and line feed, or a lone carriage
// return; the message box breaks on line feeds. Any other control byte, and
// any byte that is not UTF-8, is shown escaped: a message may carry a file's
// line or a path.
QString messageText(const std::string& text) {
  QString result = toQt(SafeMessage(text));
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(u'\r', u'\n');
  return result;
}

QMessageBox::Icon boxIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

int QtServices::showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title) {
  const QString caption = toQt(EscapeText(title.empty() ? std::string(kProgramTitle) : title, std::string::npos));
  const auto standard = buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  QMessageBox box(boxIcon(icon), caption, messageText(text), standard, QApplication::activeWindow());
  // Texts may carry what the user typed; it is shown as typed, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  if (buttons == Buttons::Ok) return kAnswerOk;
  // Closing a question without a button counts as No, its escape button.
  return box.standardButton(box.clickedButton()) == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
}

std::optional<int> QtServices::showManualSelection(const Session& session) {
  frmManualSelection window(session, QApplication::activeWindow());
  window.exec();
  return window.choice();
}

void QtServices::showWeights(const WeightTableData& table) {
  frmWeightWKK window(table, localeMarkers(), QApplication::activeWindow());
  window.exec();
}

void QtServices::beep() { QApplication::beep(); }

void QtServices::focusNextField() {
  // Exactly what Tab does in the window that has the focus, tab order,
  // hidden and disabled controls and all.
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QCoreApplication::sendEvent(focus, &tab);
}

std::string QtServices::programFolder() const {
  return folder_.empty() ? QCoreApplication::applicationDirPath().toStdString() : folder_;
}

ProgramVersion QtServices::programVersion() const {
  return {build::kVersionMajor, build::kVersionMinor, build::kVersionPatch};
}

std::string QtServices::todayText() const { return SystemShortDate(); }

LocaleMarkers QtServices::localeMarkers() const { return SystemLocaleMarkers(); }

int QtServices::openDocument(const std::string& path) {
  std::string problem;
  const DesktopSheetLibrary* sheets = LoadDesktopSheetLibrary(problem);
  if (sheets == nullptr) {
    showMessage("The quote cannot be opened: " + problem + ".\r\nInstall the program again.", Buttons::Ok,
                Icon::Warning);
    // The code of a library that cannot be found.
    return kOpenLibraryMissing;
  }
  return sheets->openDocument(path, analysis_, localeMarkers(), quoteData_ ? quoteData_() : std::string());
}

}  // namespace korvash
