#pragma once
// The component weights view: weight and WR^2 of each component group and of
// the glued assembly and the whole assembly, read-only. Shown in the run's
// hidden weights mode; the user closes it with the window's close control.

#include <QDialog>
#include <array>

#include "engine/session.h"
#include "ui/numbers.h"
#include "ui_weights_window.h"

class QLineEdit;

namespace korvash {

inline constexpr int kWeightBoxCount = 18;

// The eighteen figures in box order: boxes 0..6 the weights of the seven
// component groups, 7..13 their WR^2, 14 and 15 the glued assembly (groups 0 to
// 2), 16 and 17 the whole assembly.
std::array<double, kWeightBoxCount> WeightBoxValues(const WeightTableData& table);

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
