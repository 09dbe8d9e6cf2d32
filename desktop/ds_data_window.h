#pragma once
// The gear drive and fan data window: the distance between shaft ends and its
// unit, fan blades, fan speed or drive ratio (each computed from the other
// through the motor speed), the gear drive input shaft and its keyway. It keeps
// no job data: every field writes into the Session as the user leaves it or
// picks an entry, and each showing loads the fields from the Session again.

#include <QDialog>

#include "core/job/services.h"
#include "core/job/session.h"
#include "desktop/field_focus.h"
#include "ui_ds_data_window.h"

namespace korvash {

class frmDSData : public QDialog {
  Q_OBJECT

 public:
  frmDSData(Session& session, Services& services, QWidget* parent = nullptr);

  // The window closes through "Done" only; the title bar's close button
  // first lets the field the user is in store itself, without marking the
  // data complete.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void connectFields();

  void spanUnitsPicked();
  void spanUnitsLeft();
  void fanSpeedLeft();
  void ratioLeft();
  void customShaftClicked();
  void boreUnitsPicked();
  void done();

  Ui::frmDSData ui;
  Session& session_;
  Services& services_;
  // True while the load fills the fields: ticking custom sizing then keeps
  // the stored diameter.
  bool Loading = false;
  FieldFocus focus_;
};

}  // namespace korvash
