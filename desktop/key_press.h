#pragma once
// The character code a key press delivers to the field filters: printable
// characters by their code, Enter 13, Backspace 8, Escape 27 and Ctrl+letter
// as its control code (Ctrl+V is 22), so that the clipboard shortcuts reach the
// filters and are refused like any other control code. Keys that produce no
// character (Tab, arrows, Delete, function keys, Alt combinations) give
// nothing: they move the focus or the caret and never reach a filter.

#include <QKeyEvent>
#include <cstdint>
#include <optional>

#include "core/entry/numeric_entry.h"

namespace korvash {

inline std::optional<int16_t> KeyPressCode(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return std::nullopt;
  if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return kKeyEnter;
  if (key == Qt::Key_Backspace) return (modifiers & Qt::ControlModifier) ? int16_t{127} : kKeyBackspace;
  if (key == Qt::Key_Escape) return kKeyEscape;
  if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    return static_cast<int16_t>(key - Qt::Key_A + 1);
  }
  const QString text = event.text();
  if (text.isEmpty() || !text.at(0).isPrint()) return std::nullopt;
  // Characters beyond 16 bits of code are no digit or marker; any code that
  // is not one of those is refused by the numeric filters.
  return static_cast<int16_t>(text.at(0).unicode() > 0x7fff ? 0x7fff : text.at(0).unicode());
}

}  // namespace korvash
