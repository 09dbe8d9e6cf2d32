/*
 * Binds the motor data dialog to the Session. The constructor sets the look, attaches key filters
 * and select-on-entry to the fields, connects the handlers and then loads the fields. Leaving a
 * typed box passes its text to a Leave function, and FieldFocus::finish acts on that function's
 * result. A unit pick that puts the entered value beyond its limits clears the box and sends focus
 * back to it. Done and the title bar's close both go through leaveForClose, so the field being
 * left stores itself first.
 */
#include "desktop/motor_data_window.h"

#include <QKeyEvent>
#include <initializer_list>

#include "core/entry/entry_lists.h"
#include "core/entry/motor_data.h"
#include "desktop/entry_widgets.h"
#include "desktop/field_filters.h"
#include "desktop/qt_look.h"

namespace korvash {

frmMotorData::frmMotorData(Session& session, Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services), focus_(this) {
  ui.setupUi(this);
  look::withoutMaximise(this);
  limitTextLengths(this);
  showClosedFields(this);
  look::setProgramIcon(this);
  applyDesignedPointSizes(this);
  putCaptionLeft(ui.chkReversing);
  putCaptionLeft(ui.chkCustomShaft);
  look::fitCaptions(this);
  // The speed and keyway lists also take typed text, which their leave handlers store as the box
  // shows it.
  for (QComboBox* editable : {ui.cboMotorSpd, ui.cboMotorKW}) makePlainEditable(editable);

  // Each key filter calls this to move focus on to the next control in tab order.
  const auto moveOn = [this] { focusNextPrevChild(true); };
  for (QWidget* field : std::initializer_list<QWidget*>{ui.cboSpeedType, ui.cboMotorPowerUnits, ui.chkReversing,
                                                       ui.cboMotorShaft, ui.chkCustomShaft, ui.cboMotorBoreUnits}) {
    attachKeys(field, KeyFamily::MoveOn, services_, moveOn);
  }
  for (QWidget* field :
       std::initializer_list<QWidget*>{ui.txtMotorHP, ui.cboMotorSpd, ui.txtSpeedRangeLow, ui.txtNoStarts}) {
    attachKeys(field, KeyFamily::Whole, services_, moveOn);
  }
  attachKeys(ui.txtMotorBore, KeyFamily::Decimal, services_, moveOn);
  attachKeys(ui.cboMotorKW, KeyFamily::Keyway, services_, moveOn);
  passAccessKeys(this);

  focus_.selectOnEntry(ui.txtMotorHP, 100);
  for (QLineEdit* box : {ui.txtSpeedRangeLow, ui.txtMotorBore, ui.txtNoStarts}) focus_.selectOnEntry(box, 500);

  connectFields();
  load();
  focus_.watchPresses();
}

void frmMotorData::connectFields() {
  // Picks and clicks by the user; the load runs the same handlers itself for
  // the entries it selects and the boxes it ticks.
  connect(ui.cboMotorPowerUnits, &QComboBox::activated, this, [this] { powerUnitsPicked(); });
  connect(ui.cboSpeedType, &QComboBox::activated, this, [this] { speedTypePicked(); });
  connect(ui.chkReversing, &QCheckBox::clicked, this, [this] { session_.Reversing = ui.chkReversing->isChecked(); });
  connect(ui.chkCustomShaft, &QCheckBox::clicked, this, [this] { customShaftClicked(); });
  connect(ui.cboMotorBoreUnits, &QComboBox::activated, this, [this] { boreUnitsPicked(); });
  connect(ui.cmdMotorDataDone, &QPushButton::clicked, this, [this] { done(); });

  focus_.onLeave(ui.txtMotorHP, [this] {
    focus_.finish(LeaveMotorPower(session_, services_, boxText(ui.txtMotorHP)), ui.txtMotorHP);
  });
  focus_.onLeave(ui.cboSpeedType, [this] { session_.SpeedType = boxText(ui.cboSpeedType); });
  focus_.onLeave(ui.cboMotorSpd, [this] {
    focus_.finish(LeaveMotorSpeed(session_, services_, boxText(ui.cboMotorSpd)), ui.cboMotorSpd);
  });
  focus_.onLeave(ui.txtSpeedRangeLow, [this] {
    focus_.finish(LeaveSpeedRangeLow(session_, services_, boxText(ui.txtSpeedRangeLow)), ui.txtSpeedRangeLow);
  });
  focus_.onLeave(ui.cboMotorShaft, [this] {
    // A list showing no entry (a stored diameter that is not a standard size)
    // leaves the stored one alone.
    if (ui.cboMotorShaft->currentIndex() < 0) return;
    LeaveMotorShaft(session_, boxText(ui.cboMotorShaft));
    // The entry decided the unit a typed diameter is read in: the unit list
    // shows it, so that a diameter typed later is not read in a unit the
    // window does not show.
    selectEntry(ui.cboMotorBoreUnits, session_.MotorBoreUnits);
  });
  focus_.onLeave(ui.txtMotorBore, [this] {
    focus_.finish(LeaveMotorBore(session_, services_, boxText(ui.txtMotorBore)), ui.txtMotorBore);
  });
  focus_.onLeave(ui.cboMotorBoreUnits, [this] { boreUnitsLeft(); });
  focus_.onLeave(ui.cboMotorKW, [this] { session_.MotorKW = boxText(ui.cboMotorKW); });
  focus_.onLeave(ui.txtNoStarts, [this] { LeaveNoStarts(session_, services_, boxText(ui.txtNoStarts)); });
}

void frmMotorData::load() {
  Loading = true;
  const LocaleMarkers markers = services_.localeMarkers();
  ui.txtMotorHP->setText(toQt(MotorPowerText(session_, markers)));
  // For a request for quote with no keyway, the placeholder text is stored in the Session before
  // the keyway box is filled from it.
  if (session_.RFQ && session_.MotorKW.empty()) session_.MotorKW = kRfqText;

  fillList(ui.cboMotorPowerUnits, kPowerUnitList);
  // A stored unit that matches a list entry runs the pick handler as a user's pick would, so the
  // shown power is checked against that unit; an unmatched unit runs nothing.
  if (selectEntry(ui.cboMotorPowerUnits, session_.MotorPowerUnits)) powerUnitsPicked();
  fillList(ui.cboMotorBoreUnits, kLengthUnitList);
  if (selectEntry(ui.cboMotorBoreUnits, session_.MotorBoreUnits)) boreUnitsPicked();

  fillList(ui.cboSpeedType, kSpeedTypeList);
  fillList(ui.cboMotorSpd, kMotorSpeedList);
  fillList(ui.cboMotorKW, kKeywayList);
  ui.cboMotorKW->setEditText(toQt(session_.MotorKW));
  fillList(ui.cboMotorShaft, kShaftList);

  // Ticking the box here runs customShaftClicked while Loading is true, so SetCustomMotorShaft
  // keeps the stored diameter; the bore box is filled only after that handler has cleared it.
  if (session_.CustomMotorShaft) {
    ui.chkCustomShaft->setChecked(true);
    customShaftClicked();
    ui.txtMotorBore->setText(toQt(CustomBoreText(session_.MotorShaftText, session_.MotorBore, session_.RFQ, markers)));
  } else {
    // A request for quote with no diameter shows the placeholder entry in the shaft list instead
    // of the stored shaft text.
    const bool placeholder = session_.RFQ && session_.MotorBore == 0;
    selectEntry(ui.cboMotorShaft, placeholder ? std::string(kRfqText) : session_.MotorShaftText);
  }

  if (selectEntry(ui.cboSpeedType, session_.SpeedType)) speedTypePicked();
  ui.chkReversing->setChecked(session_.Reversing);
  // Read back from the box, so the Session holds exactly what the box shows.
  session_.Reversing = ui.chkReversing->isChecked();
  ui.cboMotorSpd->setEditText(toQt(MotorSpeedBoxText(session_, markers)));
  // Without a stored low speed the box keeps what it shows: empty for a
  // single speed, the designed 1785 otherwise.
  if (session_.SpeedRangeLow > 0) ui.txtSpeedRangeLow->setText(toQt(NumberToText(session_.SpeedRangeLow, markers)));
  ui.txtNoStarts->setText(toQt(NoStartsBoxText(session_, markers)));
  Loading = false;
}

void frmMotorData::powerUnitsPicked() {
  const std::string picked = boxText(ui.cboMotorPowerUnits);
  // PickMotorPowerUnits returns true when the typed power is beyond the limits for the picked
  // unit; on false the pick is done with nothing shown.
  if (!PickMotorPowerUnits(session_, services_.localeMarkers(), picked, boxText(ui.txtMotorHP))) return;
  services_.showMessage(BeyondLimitsMessage(SessionLine::MotorHP, picked), Buttons::Ok, Icon::None);
  ui.txtMotorHP->clear();
  // Focus goes back to the emptied power box, so the user types a value in the new unit.
  focus_.returnTo(ui.txtMotorHP);
}

void frmMotorData::speedTypePicked() {
  // PickSpeedType tells whether the chosen type takes a low speed; when it does not, the low-speed
  // box is emptied and closed for entry.
  const bool lowSpeedOpen = PickSpeedType(session_, boxText(ui.cboSpeedType));
  if (!lowSpeedOpen) ui.txtSpeedRangeLow->clear();
  setFieldOpen(ui.txtSpeedRangeLow, lowSpeedOpen);
}

void frmMotorData::customShaftClicked() {
  const bool custom = ui.chkCustomShaft->isChecked();
  // The bore box is emptied on both paths: before it closes when unticked, and after
  // SetCustomMotorShaft when ticked, so a custom diameter is typed into an empty box.
  if (!custom) ui.txtMotorBore->clear();
  setFieldOpen(ui.txtMotorBore, custom);
  setFieldOpen(ui.cboMotorBoreUnits, custom);
  setFieldOpen(ui.cboMotorShaft, !custom);
  // A custom diameter leaves the shaft list showing the no-shaft entry.
  if (custom) selectEntry(ui.cboMotorShaft, std::string(kNoShaft));
  SetCustomMotorShaft(session_, custom, Loading);
  if (custom) ui.txtMotorBore->clear();
}

void frmMotorData::boreUnitsPicked() {
  if (!PickMotorBoreUnits(session_, services_.localeMarkers(), boxText(ui.cboMotorBoreUnits),
                          boxText(ui.txtMotorBore))) {
    return;
  }
  services_.showMessage(BeyondLimitsMessage(SessionLine::MotorBore), Buttons::Ok, Icon::None);
  ui.txtMotorBore->clear();
  focus_.returnTo(ui.txtMotorBore);
}

void frmMotorData::boreUnitsLeft() {
  // A true result means the typed bore no longer stands: the box is emptied and focus returns to
  // it.
  if (!LeaveMotorBoreUnits(session_, services_)) return;
  ui.txtMotorBore->clear();
  focus_.returnTo(ui.txtMotorBore);
}

void frmMotorData::done() {
  // leaveForClose runs the leave handler of the field holding focus; a false result keeps the
  // window open, and the same rule governs the title bar's close.
  if (focus_.leaveForClose()) accept();
}

void frmMotorData::reject() {
  if (focus_.leaveForClose()) QDialog::reject();
}

void frmMotorData::keyPressEvent(QKeyEvent* event) {
  // No cancel button: Escape leaves the window open, as in every data window.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace korvash
