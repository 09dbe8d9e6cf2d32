#pragma once
// The component weights view: weight and WR^2 of each component group and of
// the glued assembly and the whole assembly, read-only. Shown in the run's
// hidden weights mode; the user closes it with the window's close control.

#include <QDialog>
#include <array>

#include "core/catalogue/weight_view.h"
#include "core/job/session.h"
#include "core/text/numbers.h"
#include "ui_weights_window.h"

class QLineEdit;

namespace korvash {

class frmWeightWKK : public QDialog {
  Q_OBJECT

 public:
  frmWeightWKK(const WeightTableData& table, const LocaleMarkers& markers, QWidget* parent = nullptr);

  QLineEdit* box(int index) const { return boxes_.at(static_cast<size_t>(index)); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void load(const WeightTableData& table, const LocaleMarkers& markers);

  Ui::frmWeightWKK ui;
  std::array<QLineEdit*, kWeightBoxCount> boxes_{};
  bool centred_ = false;
};

}  // namespace korvash
