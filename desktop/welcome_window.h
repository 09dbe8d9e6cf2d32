#pragma once
// The splash and about window: the maker's name and logo, the program's title
// and version. It closes itself on the third one-second tick, or at once when
// its large picture is clicked.

#include <QDialog>
#include <cstdint>
#include <string>

#include "ui_welcome_window.h"

class QTimer;

namespace korvash {

class WelcomeForm : public QDialog {
  Q_OBJECT

 public:
  // versionText is Session::VersionText ("3.0.6").
  explicit WelcomeForm(const std::string& versionText, QWidget* parent = nullptr);

  int16_t tickCount() const { return ticks_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  void tick();

  Ui::WelcomeForm ui;
  QTimer* timer_;
  std::string versionText_;
  int16_t ticks_ = 0;
  bool loaded_ = false;
};

}  // namespace korvash
