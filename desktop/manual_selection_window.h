#pragma once
// The manual selection window: 29 buttons, one per offered model; models
// smaller than the sizing's first choice are greyed out. A click picks the
// model and closes the window.

#include <QDialog>
#include <array>
#include <optional>

#include "core/engine/manual_selection.h"
#include "core/job/session.h"
#include "ui_manual_selection_window.h"

class QPushButton;

namespace korvash {

class frmManualSelection : public QDialog {
  Q_OBJECT

 public:
  explicit frmManualSelection(const Session& session, QWidget* parent = nullptr);

  // The index 0..28 of the clicked model; nothing while no model was clicked.
  std::optional<int> choice() const { return choice_; }

  QPushButton* choiceButton(int index) const { return buttons_.at(static_cast<size_t>(index)); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void load(const Session& session);
  void choose(int index);

  Ui::frmManualSelection ui;
  std::array<QPushButton*, kManualChoiceCount> buttons_{};
  std::optional<int> choice_;
  bool centred_ = false;
};

}  // namespace korvash
