/*
 * Installs key filters on fields and access-key filters on labels; each filter is parented to the
 * widget it watches and is deleted with it. A KeyFilter turns each press into a code through
 * KeyPressCode. It calls moveOn for Enter, and otherwise hands the code and the box's current text
 * to the keyway or numeric filter. An AccessKeyFilter catches a label's shortcut and walks the
 * focus chain from the buddy to the first control that keys can focus.
 */
#include "desktop/field_filters.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>
#include <string>
#include <utility>

#include "core/entry/numeric_entry.h"
#include "desktop/entry_widgets.h"
#include "desktop/key_press.h"

namespace korvash {
namespace {

class KeyFilter : public QObject {
 public:
  KeyFilter(QWidget* field, KeyFamily family, Services& services, std::function<void()> moveOn)
      : QObject(field), family_(family), services_(services), moveOn_(std::move(moveOn)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto code = KeyPressCode(*key);
    if (!code) {
      // Navigation keys never reach the filters. An Alt combination that is
      // no access key carries its character too, which a box would insert
      // past the filter: in a filtered field it types nothing.
      return family_ != KeyFamily::MoveOn && !key->text().isEmpty() && key->text().at(0).isPrint();
    }
    // Enter moves on in the window's own tab order, in every family.
    if (*code == kKeyEnter) {
      moveOn_();
      return true;
    }
    if (family_ == KeyFamily::MoveOn) return false;
    const std::string text = boxText(static_cast<QWidget*>(watched));
    int16_t keyCode = *code;
    // Zero from either filter means the key is refused, so returning true swallows it before the
    // box inserts it.
    const int16_t passed = family_ == KeyFamily::Keyway
                               ? FilterKeywayKey(text, keyCode, services_)
                               : FilterNumericKey(text, keyCode, family_ == KeyFamily::Decimal, services_);
    return passed == 0;
  }

 private:
  KeyFamily family_;
  Services& services_;
  std::function<void()> moveOn_;
};

// A control Tab could reach: in this window, enabled, shown within it, not passing its focus to a
// proxy, and accepting tab focus.
bool takesFocusFromKeys(const QWidget* widget, const QWidget* window) {
  return widget->window() == window && widget->isEnabled() && widget->isVisibleTo(window) &&
         !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus);
}

class AccessKeyFilter : public QObject {
 public:
  explicit AccessKeyFilter(QLabel* label) : QObject(label) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    const auto* label = static_cast<QLabel*>(watched);
    QWidget* const start = label->buddy();
    if (!start) return false;
    QWidget* widget = start;
    // The buddy itself is tried first. The walk ends after one full loop back to it, so a window
    // with no open control leaves the focus unchanged.
    do {
      if (takesFocusFromKeys(widget, label->window())) {
        widget->setFocus(Qt::ShortcutFocusReason);
        break;
      }
      widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    // The shortcut is consumed even when no control took the focus.
    return true;
  }
};

}  // namespace

void attachKeys(QWidget* field, KeyFamily family, Services& services, std::function<void()> moveOn) {
  field->installEventFilter(new KeyFilter(field, family, services, std::move(moveOn)));
}

void passAccessKeys(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->buddy()) label->installEventFilter(new AccessKeyFilter(label));
  }
}

}  // namespace korvash
