#pragma once
// The user information window: the customer name, location and phone number
// that the user data file is to remember. "START!" puts them into the job;
// closing the window any other way leaves the job as it was.

#include <QDialog>

#include "core/job/session.h"
#include "desktop/field_focus.h"
#include "ui_user_data_window.h"

namespace korvash {

class frmUserData : public QDialog {
  Q_OBJECT

 public:
  explicit frmUserData(Session& session, QWidget* parent = nullptr);

 protected:
  // Enter presses only a focused button; in a box it means nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void start();

  Ui::frmUserData ui;
  Session& session_;
  FieldFocus focus_{this};
};

}  // namespace korvash
