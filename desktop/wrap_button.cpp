/*
 * Draws a push button whose caption wraps inside its margins and, if it still overflows in the
 * widget's font, is drawn in a horizontally narrowed font. paintEvent lets the style draw the
 * frame without text, then picks the font through fittedFont and draws the caption itself.
 */
#include "desktop/wrap_button.h"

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

QFont WrapButton::fittedFont(const QRect& area, const QString& caption) const {
  QFont font = this->font();
  if (fits(font, area, caption)) return font;
  // The widest stretch that fits, found by halving: each try loads a font.
  int low = kNarrowestStretch;  // used when nothing fits
  int high = 99;
  // Halving over stretch 60..99: middle rounds up so that low == high - 1 still ends the loop.
  // From 60 and 99 the first try is 80, then 90 if 80 fits or 70 if it does not.
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    font.setStretch(middle);
    if (fits(font, area, caption)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  font.setStretch(low);
  return font;
}

void WrapButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // Cleared so the style does not draw its own single-line caption under the wrapped one.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2 + 1;
  const QRect area = rect().adjusted(margin, margin, -margin, -margin);
  painter.setFont(fittedFont(area, caption));
  const QPalette::ColorRole role = QPalette::ButtonText;
  style()->drawItemText(&painter, area, kTextFlags, option.palette, isEnabled(), caption, role);
}

}  // namespace korvash
