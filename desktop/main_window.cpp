#include "desktop/main_window.h"

#include <QApplication>
#include <functional>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMetaObject>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/entry/numeric_entry.h"
#include "core/files/session_file.h"
#include "core/files/user_data.h"
#include "core/front/batch.h"
#include "core/front/front_rules.h"
#include "core/front/job_start.h"
#include "desktop/ds_data_window.h"
#include "desktop/entry_widgets.h"
#include "desktop/field_filters.h"
#include "desktop/motor_data_window.h"
#include "desktop/qt_look.h"
#include "desktop/qt_text.h"
#include "desktop/register_window.h"
#include "desktop/session_dialogs.h"
#include "desktop/speed_analysis_window.h"
#include "desktop/user_data_window.h"
#include "desktop/welcome_window.h"

namespace korvash {
namespace {

// A text box selects this much of its text when it receives the focus.
constexpr int kSelectLength = 500;

// Focus that leaves for a message box, another window, a menu or a list
// popup has not left the field: the user is still in it when they return.
bool leavesTheField(const QFocusEvent& event) {
  switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return false;
    default:
      return true;
  }
}


// Sees every key and click the program takes, in whatever window: each may
// change the job (a data window writes its fields into it as the user moves
// on or picks), so each has the job compared with the analysed run.
class JobWatch : public QObject {
 public:
  JobWatch(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyRelease:
      case QEvent::MouseButtonRelease:
      case QEvent::FocusOut:
      case QEvent::Hide:
        changed_();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> changed_;
};

// Calls back once, after the watched window's first paint has been handed to
// the screen: the paint event comes first, the callback once the event loop
// has finished it.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* watched, std::function<void()> then) : QObject(watched), then_(std::move(then)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_) {
      queued_ = true;
      QTimer::singleShot(0, this, then_);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
  bool queued_ = false;
};

}  // namespace

frmFrontGUI::frmFrontGUI(Session& session, SelectionState& state, Services& services, QWidget* parent)
    : QMainWindow(parent), session_(session), state_(state), services_(services) {
  look::initResources();
  // The welcome window shows the version; the job starts once it has gone.
  // It only waits out its ticks, so this window's controls are made
  // meanwhile, once it is on the screen: building them first would keep the
  // welcome window, and so this window too, that much longer from the screen.
  // Closed before its first paint, it leaves the building to be done here.
  session_.VersionText = BuildVersionText(services_.programVersion());
  auto* welcome = new WelcomeForm(session_.VersionText);
  new AfterFirstPaint(welcome, [this] { build(); });
  welcome->exec();
  // Gone from the screen now; taken apart (its native window, its pictures:
  // about a millisecond) once the event loop runs again, after this window
  // has been shown.
  welcome->deleteLater();
  build();
  StartFreshJob(session_, state_, services_);
  look::centreOnScreen(this);
}

void frmFrontGUI::build() {
  if (built_) return;
  built_ = true;
  ui.setupUi(this);
  // The pictures are drawn here rather than by the design (see svgPicture).
  ui.Image1->setPixmap(look::svgPicture(QStringLiteral(":/korvash/logo.svg")));
  const QPixmap check = look::svgPicture(QStringLiteral(":/korvash/check.svg"));
  ui.MotorDataCheck->setPixmap(check);
  ui.DSDataCheck->setPixmap(check);
  look::withoutMaximise(this);
  limitTextLengths(this);
  look::setProgramIcon(this);
  look::setPointSize(ui.centralwidget, 8.25);
  look::setPointSize(ui.chkNolockout, 9.75);
  look::fitCaptions(ui.centralwidget);
  // The controls stand where the design puts them, so the window keeps its size.
  ui.centralwidget->setFixedSize(652, 546);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // No completion: the list entries would otherwise be typed ahead into the
  // box, and the one-marker rule would then refuse the user's own marker.
  makePlainEditable(ui.cboSF);

  const auto moveOn = [this] { services_.focusNextField(); };
  for (QWidget* box : {ui.txtCustName, ui.txtLocation, ui.txtPhoneNo, ui.txtCustPO}) {
    attachKeys(box, KeyFamily::MoveOn, services_, moveOn);
  }
  attachKeys(ui.txtQuantity, KeyFamily::Whole, services_, moveOn);
  attachKeys(ui.cboSF, KeyFamily::Decimal, services_, moveOn);
  // A label's access key passes over the service factor while it is closed.
  passAccessKeys(this);
  // Focus decides the name, the service factor, the text selection and the
  // two done flags.
  for (QWidget* control : {static_cast<QWidget*>(ui.txtCustName), static_cast<QWidget*>(ui.txtLocation),
                           static_cast<QWidget*>(ui.txtPhoneNo), static_cast<QWidget*>(ui.txtCustPO),
                           static_cast<QWidget*>(ui.txtQuantity), static_cast<QWidget*>(ui.cboSF),
                           static_cast<QWidget*>(ui.cmdMotorData), static_cast<QWidget*>(ui.cmdDriveSData)}) {
    control->installEventFilter(this);
  }
  // A click into the service factor lands on its typed part.
  ui.cboSF->lineEdit()->installEventFilter(this);

  connect(ui.txtLocation, &QLineEdit::textChanged, this, [this](const QString& text) { session_.Location = text.toStdString(); });
  connect(ui.txtPhoneNo, &QLineEdit::textChanged, this, [this](const QString& text) { session_.PhoneNo = text.toStdString(); });
  connect(ui.txtCustPO, &QLineEdit::textChanged, this, [this](const QString& text) { session_.CustPO = text.toStdString(); });
  // Changes made by code rather than keys (a refresh, the user data) are
  // seen here; typed ones are seen here and by the job watch.
  for (QLineEdit* box : {ui.txtCustName, ui.txtLocation, ui.txtPhoneNo, ui.txtCustPO, ui.txtQuantity}) {
    connect(box, &QLineEdit::textChanged, this, [this] { watchJobSoon(); });
  }
  connect(ui.cboSF, &QComboBox::currentTextChanged, this, [this] { watchJobSoon(); });
  jobWatch_ = new JobWatch(this, [this] { watchJobSoon(); });
  qApp->installEventFilter(jobWatch_);
  connect(ui.txtQuantity, &QLineEdit::textChanged, this, [this] { quantityChanged(); });
  connect(ui.chkRFQ, &QCheckBox::toggled, this, [this](bool checked) {
    session_.RFQ = checked;
    watchJobSoon();
  });
  connect(ui.chkNolockout, &QCheckBox::toggled, this, [this](bool checked) {
    state_.NoLockout = checked;
    watchJobSoon();
  });
  connect(ui.cmdMotorData, &QPushButton::clicked, this, [this] { motorDataSequence(); });
  connect(ui.cmdDriveSData, &QPushButton::clicked, this, [this] { driveDataSequence(); });
  connect(ui.cmdSelectDS, &QPushButton::clicked, this, [this] { selectDriveshaft(); });
  connect(ui.cmdTestCases, &QPushButton::clicked, this, [this] { runTestCases(); });
  connect(ui.mnuSave, &QAction::triggered, this, [this] { saveSessionCommand(); });
  connect(ui.mnuOpen, &QAction::triggered, this, [this] { openSessionCommand(); });
  connect(ui.mnuUserData, &QAction::triggered, this, [this] { changeUserDataCommand(); });
  connect(ui.mnuAbout, &QAction::triggered, this, [this] { showAbout(); });
  connect(ui.mnuSpeedAnalysis, &QAction::triggered, this, [this] { showSpeedAnalysis(); });
  // The register's "Open as Current Job" refreshes the window as an opened session does.
  connect(ui.mnuRegister, &QAction::triggered, this, [this] {
    ShowQuoteRegister(this, session_, services_, [this] {
      session_.UserDataChecked = true;
      load();
      analysisFollowsRun(false);
    });
  });

  // The style's polish, the layout and the window on the display are made
  // now as well, so that showing the window, once the welcome window has
  // gone, has little left to do but put it on the screen.
  ensurePolished();
  layout()->activate();
  create();
  // And the window is painted once, unseen, into a strip of scratch image a
  // band at a time: the glyphs of its captions and the style's drawn parts
  // (button faces, frames, the check boxes) go into their caches now, so
  // that the first paint on the screen only puts them together. A strip
  // rather than a whole window's image, so that this costs 170 KB and not
  // 1.5 MB of memory while it lasts.
  QImage band(width(), 64, QImage::Format_RGB32);
  for (int top = 0; top < height(); top += band.height()) {
    render(&band, QPoint(), QRegion(0, top, width(), band.height()));
  }
}

void frmFrontGUI::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (loaded_ || event->spontaneous()) return;
  loaded_ = true;
  load();
}

void frmFrontGUI::load() {
  setWindowTitle(toQt(MainCaption(session_.VersionText)));
  CheckDecimalMarker(session_, services_);

  ui.cboSF->clear();
  for (const std::string& factor : ServiceFactorList(session_.CommaDecimal)) ui.cboSF->addItem(toQt(factor));

  // Setting the texts runs the change handlers, which write the same values
  // back; the name box has none.
  ui.txtCustName->setText(toQt(session_.CustName));
  ui.txtLocation->setText(toQt(session_.Location));
  ui.txtPhoneNo->setText(toQt(session_.PhoneNo));
  ui.txtCustPO->setText(toQt(session_.CustPO));
  const LocaleMarkers markers = services_.localeMarkers();
  ui.txtQuantity->setText(session_.Quantity > 0 ? toQt(NumberToText(session_.Quantity, markers)) : QString());
  ui.chkRFQ->setChecked(session_.RFQ);
  ui.MotorDataCheck->setVisible(session_.MotorDataDone);
  ui.DSDataCheck->setVisible(session_.DSDataDone);

  PrepareOpenedJob(session_, state_);
  ui.cboSF->setEditText(toQt(ServiceFactorText(session_.ServiceFactor, markers)));

  // The first-start question names boxes of this window, so it is asked once
  // the window is on the screen, not while it is still being shown.
  if (!session_.UserDataChecked) {
    QMetaObject::invokeMethod(
        this, [this] {
          if (!session_.UserDataChecked) consultUserData();
        },
        Qt::QueuedConnection);
  }
}

bool frmFrontGUI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    focusEntered(watched);
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) clickedInto_ = watched;
  }
  // The press of a click that entered a box puts the caret where it landed;
  // once it is released the text is selected as Tab selects it, so that what
  // is typed replaces it.
  if (event->type() == QEvent::MouseButtonRelease) selectAfterClick(watched);
  // The service factor list opens at the value shown.
  if (watched == ui.cboSF && event->type() == QEvent::MouseButtonPress) showServiceFactorEntry();
  if (watched == ui.cboSF && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 ||
        ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && (key->modifiers() & Qt::AltModifier))) {
      showServiceFactorEntry();
    }
  }
  if (event->type() == QEvent::FocusOut && leavesTheField(*static_cast<QFocusEvent*>(event))) focusLeft(watched);
  return QMainWindow::eventFilter(watched, event);
}

void frmFrontGUI::focusEntered(QObject* control) {
  if (control == ui.cmdMotorData) {
    motorButtonFocused();
  } else if (control == ui.cmdDriveSData) {
    driveButtonFocused();
  } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
    box->setSelection(0, std::min<int>(kSelectLength, static_cast<int>(box->text().size())));
  }
}

void frmFrontGUI::selectAfterClick(QObject* control) {
  QObject* entered = clickedInto_;
  clickedInto_ = nullptr;
  if (!entered) return;
  QLineEdit* box = qobject_cast<QLineEdit*>(entered);
  if (entered == ui.cboSF) box = ui.cboSF->lineEdit();
  // A drag that selected part of the text keeps its selection.
  if (!box || (control != box && control != entered) || box->hasSelectedText()) return;
  box->setSelection(0, std::min<int>(kSelectLength, static_cast<int>(box->text().size())));
}

void frmFrontGUI::showServiceFactorEntry() {
  const LocaleMarkers markers = services_.localeMarkers();
  const QString shown = ui.cboSF->currentText();
  double value = LocaleToNumber(shown.toStdString(), markers).value_or(session_.ServiceFactor);
  if (value == 0) value = kDefaultServiceFactor;
  std::vector<std::string> entries;
  for (int i = 0; i < ui.cboSF->count(); ++i) entries.push_back(ui.cboSF->itemText(i).toStdString());
  const int entry = ServiceFactorEntry(entries, value, markers);
  if (entry < 0 || entry == ui.cboSF->currentIndex()) return;
  // The list's current entry moves; the box keeps what it shows.
  const QSignalBlocker quiet(ui.cboSF);
  ui.cboSF->setCurrentIndex(entry);
  ui.cboSF->setEditText(shown);
}

void frmFrontGUI::focusLeft(QObject* control) {
  if (control == ui.txtCustName) custNameLeft();
  if (control == ui.cboSF) serviceFactorLeft();
}

void frmFrontGUI::custNameLeft() {
  const QString name = ui.txtCustName->text();
  const bool phrase = name == QLatin1String(kTestPhrase);
  ui.cmdTestCases->setVisible(phrase);
  ui.cmdTestCases->setEnabled(phrase);
  session_.CustName = name.toStdString();
}

void frmFrontGUI::serviceFactorLeft() {
  const LocaleMarkers markers = services_.localeMarkers();
  if (const auto value = ServiceFactorFromText(ui.cboSF->currentText().toStdString(), services_)) {
    session_.ServiceFactor = *value;
  } else {
    // An empty, unreadable or refused box keeps the last service factor, and
    // shows it.
    ui.cboSF->setEditText(toQt(NumberToText(session_.ServiceFactor, markers)));
  }
}

void frmFrontGUI::quantityChanged() {
  if (const auto quantity = QuantityFromText(ui.txtQuantity->text().toStdString(), services_)) {
    session_.Quantity = *quantity;
  }
}

void frmFrontGUI::motorDataSequence() {
  {
    frmMotorData window(session_, services_, this);
    window.exec();
  }
  analysisFollowsJob();
  // The motor window may have raised the service factor (starts per day).
  const LocaleMarkers markers = services_.localeMarkers();
  const auto shown = LocaleToNumber(ui.cboSF->currentText().toStdString(), markers);
  if (!shown || *shown != session_.ServiceFactor) {
    ui.cboSF->setEditText(toQt(NumberToText(session_.ServiceFactor, markers)));
  }
  showServiceFactorState();
  focusReturnsTo(ui.cmdMotorData);
}

void frmFrontGUI::focusReturnsTo(QWidget* button) {
  // When a data window closes the focus comes back to the button that opened
  // it, whose focus handler decides the done flag and the check mark. Not
  // every platform hands the focus back by itself (no window manager, an
  // offscreen test), so the window takes it back and decides at once; a
  // focus event that follows decides the same again.
  activateWindow();
  button->setFocus(Qt::ActiveWindowFocusReason);
  focusEntered(button);
}

void frmFrontGUI::showServiceFactorState() {
  // The forced value stays readable on the grey (see setFieldOpen).
  setFieldOpen(ui.cboSF, !session_.SFForced);
}

void frmFrontGUI::driveDataSequence() {
  {
    frmDSData window(session_, services_, this);
    window.exec();
  }
  analysisFollowsJob();
  focusReturnsTo(ui.cmdDriveSData);
}

void frmFrontGUI::motorButtonFocused() {
  session_.MotorDataDone = MotorDataComplete(session_);
  ui.MotorDataCheck->setVisible(session_.MotorDataDone);
}

void frmFrontGUI::driveButtonFocused() {
  session_.DSDataDone = DSDataComplete(session_);
  ui.DSDataCheck->setVisible(session_.DSDataDone);
}

void frmFrontGUI::selectDriveshaft() {
  // The run's own test of its inputs, taken before the run changes the job.
  const bool runs = session_.MotorDataDone && session_.DSDataDone && RunInputsUsable(session_);
  const std::string po = ui.txtCustPO->text().toStdString();
  const std::string phone = ui.txtPhoneNo->text().toStdString();
  // The quote the run writes is kept in the quote register.
  QuoteRecorder recorder(services_);
  SelectDriveshaft(session_, state_, recorder, po, phone);
  recorder.recordQuote(this, session_, state_, analysisSettings_);
  const bool quoted = runs && session_.TubeIndex != kNoTube && session_.SeriesCode != kNoSeries;
  // The records as the run left them, and the job they were made for.
  if (quoted) analysedRun_ = RecordAnalysedRun(session_, state_, po, phone);
  analysisFollowsRun(quoted);
}

void frmFrontGUI::analysisFollowsRun(bool quoted) {
  haveRun_ = quoted;
  ui.mnuSpeedAnalysis->setEnabled(quoted);
  ui.mnuSpeedAnalysis->setText(QStringLiteral("Speed Analysis"));
  if (!analysisWindow_) return;
  if (quoted) {
    analysisWindow_->setCurrent(true);
    analysisWindow_->refresh();
  } else {
    analysisWindow_->close();
  }
}

void frmFrontGUI::watchJobSoon() {
  if (!haveRun_ || jobCheckQueued_) return;
  jobCheckQueued_ = true;
  // After the handler of the event at hand has written its value.
  QMetaObject::invokeMethod(
      this,
      [this] {
        jobCheckQueued_ = false;
        analysisFollowsJob();
      },
      Qt::QueuedConnection);
}

void frmFrontGUI::analysisFollowsJob() {
  if (!haveRun_) return;
  const bool current = RunMatchesJob(analysedRun_, session_, ui.txtCustPO->text().toStdString(),
                                     ui.txtPhoneNo->text().toStdString(), state_.NoLockout);
  ui.mnuSpeedAnalysis->setEnabled(current);
  ui.mnuSpeedAnalysis->setText(current ? QStringLiteral("Speed Analysis")
                                       : QStringLiteral("Speed Analysis: ") + QLatin1String(kRunAgainText));
  if (analysisWindow_) analysisWindow_->setCurrent(current);
}

void frmFrontGUI::showSpeedAnalysis() {
  analysisFollowsJob();
  if (!ui.mnuSpeedAnalysis->isEnabled()) return;
  if (!analysisWindow_) {
    analysisWindow_ = new frmSpeedAnalysis(analysedRun_.session, analysedRun_.state, analysisSettings_, services_, this);
    analysisWindow_->placeBeside(this);
  } else {
    analysisWindow_->refresh();
  }
  analysisWindow_->show();
  analysisWindow_->raise();
  analysisWindow_->activateWindow();
}

void frmFrontGUI::showAbout() {
  WelcomeForm about(session_.VersionText, this);
  about.exec();
}

// Session files: "&Save Current Session". The command, not the dialog, adds
// the ".dsd" extension.
void frmFrontGUI::saveSessionCommand() {
  {
    frmSaveDialog dialog(session_, services_, this);
    dialog.exec();
  }
  if (session_.SessionFile.empty()) return;
  SaveSession(session_, session_.SessionFile, services_);
}

// Session files: "&Open Previous Session"; ends by running load() again.
void frmFrontGUI::openSessionCommand() {
  {
    frmDialog dialog(session_, services_, this);
    dialog.exec();
  }
  // The refresh keeps the opened job's customer fields; also after a cancel,
  // so a later refresh never asks about the user data.
  session_.UserDataChecked = true;
  if (session_.SessionFile.empty()) return;
  // OK with no file selected returns the folder alone: nothing to read, and
  // the window is refreshed all the same.
  if (session_.SessionFile.back() != '/') OpenSession(session_, session_.SessionFile, services_);
  load();
  // The figures of the last run no longer belong to the job on screen.
  analysisFollowsRun(false);
}

void frmFrontGUI::openSessionFile(const std::string& path) {
  session_.SessionFile = path;
  session_.UserDataChecked = true;
  OpenSession(session_, path, services_);
  load();
  analysisFollowsRun(false);
}

UserDataWindows frmFrontGUI::userDataWindows() {
  return {[this] {
            frmUserData window(session_, this);
            window.exec();
          },
          [this] {
            // The name box has no change handler; the other two write the
            // same values back into the job.
            ui.txtCustName->setText(toQt(session_.CustName));
            ui.txtLocation->setText(toQt(session_.Location));
            ui.txtPhoneNo->setText(toQt(session_.PhoneNo));
          }};
}

// The user data file, consulted by the load while no session file has been
// opened.
void frmFrontGUI::consultUserData() { GetUserData(session_, state_, services_, userDataWindows()); }

// "Change User Data": resets the user data file and consults it again.
void frmFrontGUI::changeUserDataCommand() {
  ChangeUserData(session_, state_, services_, userDataWindows());
  analysisFollowsJob();
}

// The batch test harness behind the hidden test button: the hidden-mode codes
// come from the boxes as they stand.
void frmFrontGUI::runTestCases() {
  RunProgramTesting(session_, state_, services_, ui.txtCustPO->text().toStdString(),
                    ui.txtPhoneNo->text().toStdString());
  analysisFollowsJob();
}

}  // namespace korvash
