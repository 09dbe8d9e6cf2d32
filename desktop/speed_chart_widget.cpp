#include "desktop/speed_chart_widget.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include "desktop/qt_text.h"

namespace korvash {
namespace {

QColor colourOf(ChartInk ink, bool filled) {
  const ChartColour c = ColourOf(ink);
  QColor colour(c.red, c.green, c.blue);
  if (filled) colour.setAlphaF(static_cast<float>(c.opacity));
  return colour;
}

}  // namespace

SpeedChartWidget::SpeedChartWidget(QWidget* parent) : QWidget(parent) {
  setMinimumSize(static_cast<int>(kChartWidth), static_cast<int>(kChartHeight));
  // The chart takes what room its window gives; it is read best at its
  // hinted size, a point of the canvas to a pixel and a third.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAutoFillBackground(false);
}

void SpeedChartWidget::setChart(ChartDescription chart) {
  chart_ = std::move(chart);
  update();
}

// A point of the canvas to a pixel at the screen's usual 96 to the inch.
QSize SpeedChartWidget::sizeHint() const {
  return QSize(static_cast<int>(kChartWidth * 4 / 3), static_cast<int>(kChartHeight * 4 / 3));
}

void SpeedChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  Paint(p, chart_, QRectF(rect()));
}

void SpeedChartWidget::Paint(QPainter& p, const ChartDescription& c, const QRectF& area) {
  if (!(c.width > 0) || !(c.height > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The canvas scaled uniformly and centred: the layout stays the layout.
  const double s = std::min(area.width() / c.width, area.height() / c.height);
  const double ox = area.left() + (area.width() - c.width * s) / 2;
  const double oy = area.top() + (area.height() - c.height * s) / 2;
  auto at = [&](ChartPoint q) { return QPointF(ox + q.x * s, oy + q.y * s); };

  p.setPen(Qt::NoPen);
  for (const auto& band : c.bands) {
    p.fillRect(QRectF(at({band.box.left, band.box.top}), at({band.box.right, band.box.bottom})),
               colourOf(band.ink, true));
  }
  for (const auto& line : c.lines) {
    QPen pen(colourOf(line.ink, false), line.width * s);
    pen.setCapStyle(Qt::FlatCap);
    const std::vector<double> dashes = DashPattern(line.style);
    if (!dashes.empty()) {
      // Qt measures dashes in pen widths.
      QList<qreal> pattern;
      for (const double d : dashes) pattern << d / line.width;
      pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.drawLine(at(line.from), at(line.to));
  }

  // DejaVu Sans without kerning, as the layout measured it; each text is
  // held to its measured width, so that hinting at a small size moves
  // nothing.
  QFont font(kChartFontFamily);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
  for (const auto& label : c.labels) {
    font.setPointSizeF(label.size * s * 72 / dpi);
    p.setFont(font);
    const QString text = toQt(label.text);
    const double natural = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    p.save();
    p.translate(at(label.at));
    if (label.upright) p.rotate(-90);
    if (natural > 0) p.scale(label.width * s / natural, 1);
    p.setPen(colourOf(label.ink, false));
    p.drawText(QPointF(0, 0), text);
    p.restore();
  }
  p.restore();
}

}  // namespace korvash
