#pragma once
// When a data window's field has been left.
//
// Qt takes the focus from a field for many reasons: the user tabs or clicks to
// another control, a message box or a list's popup opens, the window goes to
// the background. Only the first is leaving the field; a field's leave handler
// must not run again because its own message box took the focus. So this
// tracks the control the user is in and runs the leave handler of the field
// left behind when the focus arrives at another control of the same window,
// then the entry behaviour of the new one (selecting its text), in that order,
// so that the new field shows what the left one wrote into it.
//
// A handler that refuses a value puts the user back into a field with
// returnTo(). The focus then goes back without the control it had briefly
// reached counting as entered or left, and the mouse press that had moved it
// there is dropped, so a click on a button that was refused does nothing.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

#include "core/entry/field_rules.h"

class QLineEdit;
class QWidget;

namespace korvash {

class FieldFocus : public QObject {
 public:
  // Not a child of the window: as a member of it, it is gone before the
  // window's controls are destroyed, so no handler runs on a dying window.
  explicit FieldFocus(QWidget* window);

  // Runs when the user moves on from the field to another control.
  void onLeave(QWidget* field, std::function<void()> handler);

  // The box selects its first `length` characters whenever the user enters
  // it, by Tab or by a click, so that the first key typed replaces what it
  // held.
  void selectOnEntry(QLineEdit* box, int length);

  // Puts the user back into a field after a refused value.
  void returnTo(QWidget* field);

  // Does to the box what a leave handler decided.
  void finish(BoxAction action, QWidget* box);

  // The window is about to close through its own button: the field the user
  // is in counts as left. False when the user was, or is now, put back into a
  // field; the window then stays open.
  bool leaveForClose();

  // The control the user is in, as far as this window knows.
  QWidget* current() const { return current_; }

  // Mouse presses on the window's controls are watched from here on.
  void watchPresses();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusChanged(QWidget* now);
  void leave(QWidget* field);
  void enter(QWidget* field);

  QWidget* window_;
  QPointer<QWidget> current_;
  // Set by returnTo until the user reaches another control.
  bool returned_ = false;
  std::map<QWidget*, std::function<void()>> leaveHandlers_;
  std::map<QWidget*, int> selectLengths_;
  // The box a click has just entered, until the click's release.
  QPointer<QWidget> clickedInto_;
};

}  // namespace korvash
