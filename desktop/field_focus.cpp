#include "desktop/field_focus.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

#include "desktop/entry_widgets.h"

namespace korvash {
namespace {

// The control that takes the focus for a widget (an editable combo box for
// its line edit).
QWidget* focusTarget(QWidget* widget) {
  while (widget && widget->focusProxy()) widget = widget->focusProxy();
  return widget;
}

}  // namespace

FieldFocus::FieldFocus(QWidget* window) : window_(window) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void FieldFocus::onLeave(QWidget* field, std::function<void()> handler) { leaveHandlers_[field] = std::move(handler); }

void FieldFocus::selectOnEntry(QLineEdit* box, int length) { selectLengths_[box] = length; }

void FieldFocus::watchPresses() {
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    if (widget->focusPolicy() & Qt::ClickFocus) widget->installEventFilter(this);
  }
}

void FieldFocus::focusChanged(QWidget* now) {
  // Message boxes, list popups and other windows are not controls of this
  // window: the user has not left the field for them.
  if (!now || now->window() != window_ || now == current_) return;
  QPointer<QWidget> left = current_;
  current_ = now;
  returned_ = false;
  if (left) leave(left);
  if (current_ == now) enter(now);
}

void FieldFocus::leave(QWidget* field) {
  const auto handler = leaveHandlers_.find(field);
  if (handler != leaveHandlers_.end()) handler->second();
}

void FieldFocus::enter(QWidget* field) {
  const auto length = selectLengths_.find(field);
  if (length != selectLengths_.end()) static_cast<QLineEdit*>(field)->setSelection(0, length->second);
}

void FieldFocus::returnTo(QWidget* field) {
  returned_ = true;
  current_ = field;
  field->setFocus(Qt::OtherFocusReason);
  enter(field);
}

void FieldFocus::finish(BoxAction action, QWidget* box) {
  if (action == BoxAction::Keep) return;
  setBoxText(box, {});
  if (action == BoxAction::EmptyAndReturn) returnTo(box);
}

bool FieldFocus::leaveForClose() {
  if (returned_) return false;
  if (current_) leave(current_);
  return !returned_;
}

bool FieldFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
    clickedInto_ = qobject_cast<QWidget*>(watched);
  }
  // The press of the click that entered a box put the caret where it landed;
  // on its release the box selects as on entry, unless a drag selected part.
  if (event->type() == QEvent::MouseButtonRelease) {
    QWidget* entered = clickedInto_;
    clickedInto_ = nullptr;
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && box == entered && box == current_ && !box->hasSelectedText()) enter(box);
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  // Qt gives the focus before it delivers the press. When the press arrives
  // at a control other than the one the user is in, a leave handler has just
  // put the user back into a field: the press is dropped.
  QWidget* target = focusTarget(qobject_cast<QWidget*>(watched));
  return current_ && target && target != current_ && (target->focusPolicy() & Qt::ClickFocus);
}

}  // namespace korvash
