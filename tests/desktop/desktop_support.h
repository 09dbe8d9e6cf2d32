#pragma once
// Helpers of the desktop window tests: design geometry in twips, and acting on
// a modal window from inside its own event loop (the test's stand-in for the
// user in front of it).

#include <QApplication>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>

namespace korvash::test {

// The designs are measured in twips, 15 to a pixel.
inline QRect twips(int left, int top, int width, int height) {
  auto px = [](int t) { return static_cast<int>(std::lround(t / 15.0)); };
  return {px(left), px(top), px(width), px(height)};
}

// Runs action on the next modal window once it is up. Polls, because the
// window is shown by code that has not run yet when this is called.
inline void whenModalShown(std::function<void(QWidget*)> action, int attempts = 200) {
  QTimer::singleShot(5, [action = std::move(action), attempts]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
    } else if (attempts > 0) {
      whenModalShown(std::move(action), attempts - 1);
    }
  });
}

// Makes the window the active one and waits until it is. A window that was
// activated just before may still be taking the activation on the offscreen
// platform, so this asks until the wanted window holds it.
inline bool activate(QWidget* window) {
  return QTest::qWaitFor([window] {
    if (QApplication::activeWindow() != window) window->activateWindow();
    return QApplication::activeWindow() == window;
  });
}

// Closes the next modal window without touching anything in it.
inline void closeNextModal() {
  whenModalShown([](QWidget* window) { window->close(); });
}

}  // namespace korvash::test
