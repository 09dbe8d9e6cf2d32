#pragma once
// The motor data window: power and its unit, speed type and speeds, reversing,
// the shaft diameter and keyway, starts per day. It keeps no job data: every
// field writes into the Session as the user leaves it or picks an entry, and
// each showing loads the fields from the Session again.

#include <QDialog>

#include "core/job/services.h"
#include "core/job/session.h"
#include "desktop/field_focus.h"
#include "ui_motor_data_window.h"

namespace korvash {

class frmMotorData : public QDialog {
  Q_OBJECT

 public:
  frmMotorData(Session& session, Services& services, QWidget* parent = nullptr);

  // The window closes through "Done" only; the title bar's close button
  // first lets the field the user is in store itself, like "Done".
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void connectFields();

  void powerUnitsPicked();
  void speedTypePicked();
  void customShaftClicked();
  void boreUnitsPicked();
  void boreUnitsLeft();
  void done();

  Ui::frmMotorData ui;
  Session& session_;
  Services& services_;
  // True while the load fills the fields: ticking custom sizing then keeps
  // the stored diameter.
  bool Loading = false;
  FieldFocus focus_;
};

}  // namespace korvash
