/*
 * Draws a push button whose caption word-wraps inside the button's margins. When the caption
 * doesn't fit, the font is condensed step by step. paintEvent draws the frame with the text
 * cleared, then draws the caption itself.
 */
#include "ui/wrap_button.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvash {
namespace {

constexpr int kNarrowestStretch = 60;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

bool fits(const QFont& font, const QRect& area, const QString& text) {
  const QRect needed = QFontMetrics(font).boundingRect(area, kTextFlags, text);
  return needed.width() <= area.width() && needed.height() <= area.height();
}

}  // namespace

WrapButton::WrapButton(QWidget* parent) : QPushButton(parent) {}

void WrapButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // Cleared so that drawControl draws only the bevel, leaving the caption to the wrapping draw
  // below.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2 + 1;
  const QRect area = rect().adjusted(margin, margin, -margin, -margin);
  QFont font = this->font();
  // Tries the widget's own font first, then stretch 99, 98 and so on, stopping at the first fit.
  // If even 60 fails, the text is drawn at 60.
  for (int stretch = 99; !fits(font, area, caption) && stretch >= kNarrowestStretch; --stretch) {
    font.setStretch(stretch);
  }
  painter.setFont(font);
  const QPalette::ColorRole role = QPalette::ButtonText;
  style()->drawItemText(&painter, area, kTextFlags, option.palette, isEnabled(), caption, role);
}

}  // namespace korvash
