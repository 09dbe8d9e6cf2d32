#include "desktop/ds_data_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <initializer_list>

#include "core/entry/ds_data.h"
#include "core/entry/entry_lists.h"
#include "desktop/entry_widgets.h"
#include "desktop/field_filters.h"
#include "desktop/qt_look.h"

namespace korvash {
namespace {

// The italic "OR" label lies over the word "OR" of the fan speed caption. The
// desktop's sans-serif sets that word a few pixels left of where the design's
// font did, which would leave a sliver of it beside the cover; the caption is
// indented just enough for the word to lie under it, narrowed where the
// indented caption would otherwise be cut off.
void hideWordUnder(QLabel* caption, const QString& word, const QLabel* cover) {
  const QString text = QString(caption->text()).remove(u'&');
  const QString before = text.left(text.indexOf(word));
  const int left = caption->x() + caption->contentsRect().left() + caption->margin();
  QFont font = caption->font();
  for (int stretch = font.stretch() > 0 ? font.stretch() : 100; stretch >= 50; --stretch) {
    font.setStretch(stretch);
    const QFontMetrics metrics(font);
    const int missing = cover->x() - (left + metrics.horizontalAdvance(before));
    if (missing <= 0) return;
    if (metrics.horizontalAdvance(text) + missing <= caption->contentsRect().width()) {
      caption->setFont(font);
      QMargins margins = caption->contentsMargins();
      margins.setLeft(margins.left() + missing);
      caption->setContentsMargins(margins);
      return;
    }
  }
}

}  // namespace

frmDSData::frmDSData(Session& session, Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services), focus_(this) {
  ui.setupUi(this);
  look::withoutMaximise(this);
  limitTextLengths(this);
  showClosedFields(this);
  look::setProgramIcon(this);
  applyDesignedPointSizes(this);
  putCaptionLeft(ui.chkCustomShaft);
  look::fitCaptions(this);
  hideWordUnder(ui.Label4, QStringLiteral("OR"), ui.Label5_0);
  makePlainEditable(ui.cboDriveKW);

  const auto moveOn = [this] { focusNextPrevChild(true); };
  for (QWidget* field : std::initializer_list<QWidget*>{ui.cboDBSEUnits, ui.cboDriveShaft, ui.chkCustomShaft,
                                                       ui.cboDriveBoreUnits}) {
    attachKeys(field, KeyFamily::MoveOn, services_, moveOn);
  }
  for (QWidget* field : std::initializer_list<QWidget*>{ui.txtDBSE, ui.txtFanSpeed, ui.txtRatio, ui.txtDriveBore}) {
    attachKeys(field, KeyFamily::Decimal, services_, moveOn);
  }
  attachKeys(ui.txtFanBlades, KeyFamily::Whole, services_, moveOn);
  attachKeys(ui.cboDriveKW, KeyFamily::Keyway, services_, moveOn);
  passAccessKeys(this);

  for (QLineEdit* box : {ui.txtDBSE, ui.txtFanBlades, ui.txtFanSpeed, ui.txtRatio, ui.txtDriveBore}) {
    focus_.selectOnEntry(box, 500);
  }

  connectFields();
  load();
  focus_.watchPresses();
}

void frmDSData::connectFields() {
  // Picks and clicks by the user; the load runs the same handlers itself for
  // the entries it selects and the box it ticks.
  connect(ui.cboDBSEUnits, &QComboBox::activated, this, [this] { spanUnitsPicked(); });
  connect(ui.chkCustomShaft, &QCheckBox::clicked, this, [this] { customShaftClicked(); });
  connect(ui.cboDriveBoreUnits, &QComboBox::activated, this, [this] { boreUnitsPicked(); });
  connect(ui.cmdDSDataDone, &QPushButton::clicked, this, [this] { done(); });

  focus_.onLeave(ui.txtDBSE, [this] { focus_.finish(LeaveSpan(session_, services_, boxText(ui.txtDBSE)), ui.txtDBSE); });
  focus_.onLeave(ui.cboDBSEUnits, [this] { spanUnitsLeft(); });
  focus_.onLeave(ui.txtFanBlades, [this] {
    focus_.finish(LeaveFanBlades(session_, services_, boxText(ui.txtFanBlades)), ui.txtFanBlades);
  });
  focus_.onLeave(ui.txtFanSpeed, [this] { fanSpeedLeft(); });
  focus_.onLeave(ui.txtRatio, [this] { ratioLeft(); });
  focus_.onLeave(ui.cboDriveShaft, [this] {
    // A list showing no entry (a stored diameter that is not a standard size)
    // leaves the stored one alone.
    if (ui.cboDriveShaft->currentIndex() < 0) return;
    LeaveDriveShaft(session_, boxText(ui.cboDriveShaft));
    // The entry decided the unit a typed diameter is read in: the unit list
    // shows it, so that a diameter typed later is not read in a unit the
    // window does not show.
    selectEntry(ui.cboDriveBoreUnits, session_.DriveBoreUnits);
  });
  focus_.onLeave(ui.txtDriveBore, [this] {
    focus_.finish(LeaveDriveBore(session_, services_, boxText(ui.txtDriveBore)), ui.txtDriveBore);
  });
  focus_.onLeave(ui.cboDriveKW, [this] { session_.DriveKW = boxText(ui.cboDriveKW); });
}

void frmDSData::load() {
  Loading = true;
  const LocaleMarkers markers = services_.localeMarkers();
  ui.txtDBSE->setText(toQt(SpanText(session_, markers)));
  LoadDriveKeyway(session_);

  fillList(ui.cboDBSEUnits, kLengthUnitList);
  if (selectEntry(ui.cboDBSEUnits, session_.DBSEUnits)) spanUnitsPicked();
  fillList(ui.cboDriveBoreUnits, kLengthUnitList);
  if (selectEntry(ui.cboDriveBoreUnits, session_.DriveBoreUnits)) boreUnitsPicked();

  ui.txtFanBlades->setText(session_.FanBlades > 0 ? toQt(NumberToText(session_.FanBlades, markers)) : QString());
  ui.txtFanSpeed->setText(toQt(LoadFanSpeed(session_, markers)));
  ui.txtRatio->setText(toQt(LoadRatio(session_, markers)));
  // A speed or ratio typed before the motor speed that no longer fits it:
  // once the window shows, the user is told and put into the box that was
  // typed.
  if (const auto refusal = RefusedAtLoad(session_)) {
    QLineEdit* typed = refusal->typed == SessionLine::FanSpeed ? ui.txtFanSpeed : ui.txtRatio;
    QTimer::singleShot(0, this, [this, typed, message = refusal->message] {
      services_.showMessage(message, Buttons::Ok, Icon::None);
      focus_.returnTo(typed);
    });
  }

  fillList(ui.cboDriveKW, kKeywayList);
  ui.cboDriveKW->setEditText(toQt(session_.DriveKW));
  fillList(ui.cboDriveShaft, kShaftList);

  if (session_.CustomDriveShaft) {
    ui.chkCustomShaft->setChecked(true);
    customShaftClicked();
    ui.txtDriveBore->setText(toQt(CustomBoreText(session_.DriveShaftText, session_.DriveBore, session_.RFQ, markers)));
  } else {
    const bool placeholder = session_.RFQ && session_.DriveBore == 0;
    selectEntry(ui.cboDriveShaft, placeholder ? std::string(kRfqText) : session_.DriveShaftText);
  }
  Loading = false;
}

void frmDSData::spanUnitsPicked() {
  if (!PickSpanUnits(session_, services_.localeMarkers(), boxText(ui.cboDBSEUnits), boxText(ui.txtDBSE))) return;
  services_.showMessage(BeyondLimitsMessage(SessionLine::DBSE, boxText(ui.cboDBSEUnits)), Buttons::Ok, Icon::None);
  ui.txtDBSE->clear();
  focus_.returnTo(ui.txtDBSE);
}

void frmDSData::spanUnitsLeft() {
  if (!LeaveSpanUnits(session_, services_)) return;
  ui.txtDBSE->clear();
  focus_.returnTo(ui.txtDBSE);
}

void frmDSData::fanSpeedLeft() {
  const SpeedRatioLeave left = LeaveFanSpeed(session_, services_, boxText(ui.txtFanSpeed));
  if (left.otherChanged) ui.txtRatio->setText(toQt(RatioText(session_.Ratio, services_.localeMarkers())));
  focus_.finish(left.box, ui.txtFanSpeed);
}

void frmDSData::ratioLeft() {
  const SpeedRatioLeave left = LeaveRatio(session_, services_, boxText(ui.txtRatio));
  if (left.otherChanged) ui.txtFanSpeed->setText(toQt(FanSpeedText(session_.FanSpeed, services_.localeMarkers())));
  focus_.finish(left.box, ui.txtRatio);
}

void frmDSData::customShaftClicked() {
  const bool custom = ui.chkCustomShaft->isChecked();
  if (!custom) ui.txtDriveBore->clear();
  setFieldOpen(ui.txtDriveBore, custom);
  setFieldOpen(ui.cboDriveBoreUnits, custom);
  setFieldOpen(ui.cboDriveShaft, !custom);
  if (custom) selectEntry(ui.cboDriveShaft, std::string(kNoShaft));
  SetCustomDriveShaft(session_, custom, Loading);
  if (custom) ui.txtDriveBore->clear();
}

void frmDSData::boreUnitsPicked() {
  if (!PickDriveBoreUnits(session_, services_.localeMarkers(), boxText(ui.cboDriveBoreUnits),
                          boxText(ui.txtDriveBore))) {
    return;
  }
  services_.showMessage(BeyondLimitsMessage(SessionLine::DriveBore), Buttons::Ok, Icon::None);
  ui.txtDriveBore->clear();
  focus_.returnTo(ui.txtDriveBore);
}

void frmDSData::done() {
  if (!focus_.leaveForClose()) return;
  FinishDSData(session_);
  accept();
}

void frmDSData::reject() {
  if (focus_.leaveForClose()) QDialog::reject();
}

void frmDSData::keyPressEvent(QKeyEvent* event) {
  // No cancel button: Escape leaves the window open, as in every data window.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace korvash
