/*
 * Fills a fixed-size window's boxes, found by their Text1_ names, with the weight table's values
 * at three decimals once at construction, and centres it on the screen at its first show only.
 */
#include "desktop/weights_window.h"

#include <QLineEdit>

#include "desktop/qt_look.h"
#include "desktop/qt_text.h"

namespace korvash {

frmWeightWKK::frmWeightWKK(const WeightTableData& table, const LocaleMarkers& markers, QWidget* parent)
    : QDialog(parent) {
  ui.setupUi(this);
  look::withoutMaximise(this);
  setFixedSize(size());
  look::setProgramIcon(this);
  look::setPointSize(this, 8.25);
  for (int i = 0; i < kWeightBoxCount; ++i) {
    boxes_[static_cast<size_t>(i)] = findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
  }
  look::fitCaptions(this);
  load(table, markers);
}

void frmWeightWKK::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows keep the window wherever the user moved it.
  if (centred_) return;
  centred_ = true;
  look::centreOnScreen(this);
}

void frmWeightWKK::load(const WeightTableData& table, const LocaleMarkers& markers) {
  const auto values = WeightBoxValues(table);
  for (size_t i = 0; i < values.size(); ++i) {
    boxes_[i]->setText(toQt(FixedText(values[i], 3, markers.decimal, false)));
    // Shows each value from its first digit when it is wider than its box.
    boxes_[i]->setCursorPosition(0);
  }
}

}  // namespace korvash
