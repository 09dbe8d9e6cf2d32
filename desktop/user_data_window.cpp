#include "desktop/user_data_window.h"

#include <QKeyEvent>

#include "desktop/entry_widgets.h"
#include "desktop/qt_look.h"

namespace korvash {
namespace {

// A box selects this much of its text when the user enters it.
constexpr int kSelectLength = 500;

}  // namespace

frmUserData::frmUserData(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  ui.setupUi(this);
  // A fixed dialog frame without minimise and maximise buttons; Qt centres
  // it on the main window that shows it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(size());
  limitTextLengths(this);
  look::setProgramIcon(this);
  look::setPointSize(this, 8.25);
  look::fitCaptions(this);
  for (QLineEdit* box : {ui.txtCustName, ui.txtLocation, ui.txtPhoneNo}) focus_.selectOnEntry(box, kSelectLength);
  connect(ui.cmdSelectDS, &QPushButton::clicked, this, [this] { start(); });
}

void frmUserData::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (focusWidget() == ui.cmdSelectDS) ui.cmdSelectDS->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmUserData::start() {
  session_.CustName = ui.txtCustName->text().toStdString();
  session_.Location = ui.txtLocation->text().toStdString();
  session_.PhoneNo = ui.txtPhoneNo->text().toStdString();
  accept();
}

}  // namespace korvash
