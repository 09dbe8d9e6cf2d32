#include "desktop/welcome_window.h"

#include <QMouseEvent>
#include <QTimer>

#include "desktop/qt_look.h"
#include "desktop/qt_text.h"

namespace korvash {
namespace {

constexpr int kTickMilliseconds = 1000;
constexpr int16_t kLastTick = 2;  // the window closes when the count passes this

}  // namespace

WelcomeForm::WelcomeForm(const std::string& versionText, QWidget* parent)
    : QDialog(parent), timer_(new QTimer(this)), versionText_(versionText) {
  look::initResources();
  ui.setupUi(this);
  // The pictures are drawn here rather than by the design, straight onto the
  // window when it is painted (see paintSvg): nothing is drawn before the
  // window can be shown.
  look::paintSvg(ui.Picture1, QStringLiteral(":/korvash/welcome.svg"));
  look::paintSvg(ui.Picture2, QStringLiteral(":/korvash/logo.svg"));
  look::withoutMaximise(this);
  setFixedSize(size());
  look::setProgramIcon(this);
  look::setPointSize(ui.Label2, 13.5);
  look::fitCaptions(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  // A coarse timer may run each tick late by a twentieth; three ticks should
  // take three seconds.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  // Only the large picture closes the window; the labels on it swallow their
  // clicks so that they do nothing.
  ui.Picture1->installEventFilter(this);
  ui.Label1_1->installEventFilter(this);
  ui.Label2->installEventFilter(this);
}

void WelcomeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (loaded_) return;
  loaded_ = true;
  look::centreOnScreen(this);
  load();
}

void WelcomeForm::load() {
  ui.Label2->setText(toQt("Version " + versionText_));
  ticks_ = 0;
  timer_->start(kTickMilliseconds);
}

void WelcomeForm::tick() {
  ++ticks_;
  if (ticks_ > kLastTick) {
    timer_->stop();
    accept();
  }
}

bool WelcomeForm::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (!press && !release) return QDialog::eventFilter(watched, event);
  if (watched != ui.Picture1) return true;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (release && mouse->button() == Qt::LeftButton && ui.Picture1->rect().contains(mouse->position().toPoint())) {
    timer_->stop();
    accept();
  }
  return true;
}

}  // namespace korvash
