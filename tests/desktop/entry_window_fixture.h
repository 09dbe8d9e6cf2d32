#pragma once
// Drives a data window the way a user does: shown and active on the offscreen
// platform, keys typed into its controls, the focus moved with Tab and the
// mouse. Messages are answered by ScriptedServices.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "core/job/session.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"
#include "tests/support/sample_jobs.h"

namespace korvash::test {

// The record as the main window leaves it after its start-up.
inline Session startupSession() { return FreshJob().session; }

struct LocaleCase {
  const char* name;
  LocaleMarkers markers;
  friend void PrintTo(const LocaleCase& row, std::ostream* os) { *os << row.name; }
};
inline const LocaleCase kLocaleCases[] = {{"PeriodLocale", kPeriodLocale}, {"CommaLocale", kCommaLocale}};

// Shows every message in a real modal message box that closes itself, so that
// the focus really leaves the window while a handler talks to the user.
class BoxServices : public ScriptedServices {
 public:
  using ScriptedServices::ScriptedServices;

  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override {
    const int answer = ScriptedServices::showMessage(text, buttons, icon, title);
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setText(QString::fromStdString(text));
    QTimer::singleShot(50, &box, [&box, this] {
      focusInBox.push_back(box.isAncestorOf(QApplication::focusWidget()));
      box.done(0);
    });
    box.exec();
    // As a window manager does, the window under the box becomes active
    // again, once the event loop runs.
    if (owner) owner->activateWindow();
    return answer;
  }

  // For each box: whether it had taken the keyboard focus from the window.
  std::vector<bool> focusInBox;
};

// Text of a text box or combo box, and setting it as a paste would.
inline QString textOf(const QWidget* field) {
  if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
  if (const auto* combo = qobject_cast<const QComboBox*>(field)) return combo->currentText();
  return {};
}
inline void setText(QWidget* field, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(field)) combo->setEditText(text);
}

template <class Window, class Services = ScriptedServices>
class WindowFixture {
 public:
  TempFolder folder;
  Services services{folder.str()};
  Session session = startupSession();
  std::unique_ptr<Window> window;

  // Creates and shows the window, which loads the record.
  void open() {
    window.reset();
    window = std::make_unique<Window>(session, services);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  template <class W = QWidget>
  W* field(const char* name) const {
    W* found = window->template findChild<W*>(name);
    if (!found) ADD_FAILURE() << "no control " << name;
    return found;
  }
  QLineEdit* box(const char* name) const { return field<QLineEdit>(name); }
  QComboBox* list(const char* name) const { return field<QComboBox>(name); }
  QCheckBox* check(const char* name) const { return field<QCheckBox>(name); }

  // A number as the machine's locale writes it ("2.5" -> "2,5").
  QString local(const QString& periodText) const {
    QString text = periodText;
    return text.replace('.', QString::fromStdString(services.markers.decimal));
  }

  // The user enters the control, types the keys and leaves it with Tab.
  void type(const char* name, const QString& keys) {
    QWidget* target = field(name);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(target, keys);
  }
  void typeAndLeave(const char* name, const QString& keys) {
    type(name, keys);
    leave();
  }
  // Replaces the whole text of a box, as a paste does, and leaves it.
  void pasteAndLeave(const char* name, const QString& text) {
    QWidget* target = field(name);
    target->setFocus(Qt::TabFocusReason);
    setText(target, text);
    leave();
  }
  void leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

  // The user picks an entry of a list with the keyboard: enters it, moves the
  // selection to the entry, and optionally leaves it.
  void pick(const char* name, const QString& entry) {
    QComboBox* combo = list(name);
    combo->setFocus(Qt::TabFocusReason);
    const int target = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(target, 0) << entry.toStdString();
    if (combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Down);  // onto the first entry
    const int start = combo->currentIndex();
    const Qt::Key step = target >= start ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < std::abs(target - start); ++i) QTest::keyClick(combo, step);
    ASSERT_EQ(combo->currentIndex(), target);
  }
  void pickAndLeave(const char* name, const QString& entry) {
    pick(name, entry);
    leave();
  }

  void click(const char* name) { QTest::mouseClick(field(name), Qt::LeftButton); }

  QString focusName() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : services.messages) texts.push_back(message.text);
    return texts;
  }
};

}  // namespace korvash::test
