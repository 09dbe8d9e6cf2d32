/*
 * Builds the manual selection dialog. Each designed button, found by its name Choice_0 and up, is
 * wired to record its index and accept the dialog. Buttons that the session's enabled list rules
 * out are disabled, and the dialog centres itself the first time it is shown.
 */
#include "desktop/manual_selection_window.h"

#include <QPushButton>

#include "desktop/qt_look.h"

namespace korvash {

frmManualSelection::frmManualSelection(const Session& session, QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  look::withoutMaximise(this);
  setFixedSize(size());
  look::setProgramIcon(this);
  look::setPointSize(this, 8.25);
  look::setPointSize(ui.Label2, 9.75);
  for (int i = 0; i < kManualChoiceCount; ++i) {
    auto* button = findChild<QPushButton*>(QStringLiteral("Choice_%1").arg(i));
    buttons_[static_cast<size_t>(i)] = button;
    connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
  }
  look::fitCaptions(this);
  load(session);
}

void frmManualSelection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres only at the first showing, so a later showing keeps the place the user moved it to.
  if (centred_) return;
  centred_ = true;
  look::centreOnScreen(this);
}

void frmManualSelection::load(const Session& session) {
  const auto enabled = ManualChoicesEnabled(session);
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setEnabled(enabled[i]);
}

void frmManualSelection::choose(int index) {
  choice_ = index;
  accept();
}

}  // namespace korvash
