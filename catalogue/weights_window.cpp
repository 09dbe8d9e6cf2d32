/*
 * Fills a fixed-size, read-only dialog of eighteen boxes. WeightBoxValues turns the weight table
 * into box figures, adding the subtotals. The constructor finds boxes named Text1_0 to Text1_17
 * and loads them with three-decimal text. The first show centres the window.
 */
#include "catalogue/weights_window.h"

#include <QLineEdit>

#include "ui/qt_look.h"

namespace korvash {

std::array<double, kWeightBoxCount> WeightBoxValues(const WeightTableData& table) {
  // One running sum over both rows, in the order the boxes are filled, so the
  // subtotals add exactly the same figures in the same order every time.
  std::array<double, kWeightBoxCount> boxes{};
  double sum = 0;
  int i = 0;
  for (const auto& row : table) {
    for (const double value : row) {
      sum += value;
      // Example: weights 1, 2 and 3 in the first three places give box 14 the value 6.
      if (i == 2) boxes[14] = sum;
      if (i == 6) {
        boxes[16] = sum;
        // The WR^2 subtotals start from zero, so the weights do not leak into them.
        sum = 0;
      }
      if (i == 9) boxes[15] = sum;
      if (i == 13) boxes[17] = sum;
      boxes[static_cast<size_t>(i)] = value;
      ++i;
    }
  }
  return boxes;
}

frmWeightWKK::frmWeightWKK(const WeightTableData& table, const LocaleMarkers& markers, QWidget* parent)
    : QDialog(parent) {
  ui.setupUi(this);
  setFixedSize(size());
  look::setProgramIcon(this);
  look::setPointSize(this, 8.25);
  for (int i = 0; i < kWeightBoxCount; ++i) {
    // The box names carry the box order, so boxes_[i] shows figure i of WeightBoxValues.
    boxes_[static_cast<size_t>(i)] = findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
  }
  look::fitCaptions(this);
  load(table, markers);
}

void frmWeightWKK::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window is centred on its first show only, so later shows keep where the user moved it.
  if (centred_) return;
  centred_ = true;
  look::centreOnScreen(this);
}

void frmWeightWKK::load(const WeightTableData& table, const LocaleMarkers& markers) {
  const auto values = WeightBoxValues(table);
  for (size_t i = 0; i < values.size(); ++i) {
    boxes_[i]->setText(QString::fromStdString(fixedText(values[i], 3, markers.decimal, false)));
    // Shows the start of each figure when the text is wider than its box.
    boxes_[i]->setCursorPosition(0);
  }
}

}  // namespace korvash
