#include "desktop/speed_chart_widget.h"

#include <QPainter>
#include <QPainterPath>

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
  setMinimumSize(560, 360);
  setAutoFillBackground(false);
}

void SpeedChartWidget::setChart(ChartDescription chart) {
  chart_ = std::move(chart);
  update();
}

void SpeedChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const ChartDescription& c = chart_;
  const ChartFrame f{64, 30, std::max(50.0, width() - 84.0), std::max(50.0, height() - 74.0)};
  const QRectF plot(f.left, f.top, f.width, f.height);

  QFont font = p.font();
  auto setSize = [&](double points) {
    font.setPointSizeF(points);
    p.setFont(font);
  };
  auto text = [&](double x, double y, const std::string& body, LabelAnchor anchor) {
    const QString s = toQt(body);
    const double w = p.fontMetrics().horizontalAdvance(s);
    const double shift = anchor == LabelAnchor::Middle ? w / 2 : anchor == LabelAnchor::End ? w : 0;
    p.drawText(QPointF(x - shift, y), s);
  };

  setSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  text(width() / 2.0, 18, c.title, LabelAnchor::Middle);
  font.setBold(false);

  p.save();
  p.setClipRect(plot);
  for (const auto& band : c.bands) {
    p.fillRect(QRectF(QPointF(f.xOf(c, band.low.x), f.yOf(c, band.high.y)),
                      QPointF(f.xOf(c, band.high.x), f.yOf(c, band.low.y))),
               colourOf(band.ink, true));
  }
  for (const auto& line : c.lines) {
    QPen pen(colourOf(line.ink, false), line.width);
    if (line.dashed) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(QPointF(f.xOf(c, line.from.x), f.yOf(c, line.from.y)), QPointF(f.xOf(c, line.to.x), f.yOf(c, line.to.y)));
  }
  p.restore();
  p.setPen(Qt::black);
  p.drawRect(plot);

  setSize(7.5);
  for (size_t i = 0; i < c.xTicks.size(); ++i) text(f.xOf(c, c.xTicks[i]), f.top + f.height + 13, c.xTickTexts[i], LabelAnchor::Middle);
  for (size_t i = 0; i < c.yTicks.size(); ++i) text(f.left - 4, f.yOf(c, c.yTicks[i]) + 3, c.yTickTexts[i], LabelAnchor::End);
  setSize(8.5);
  text(f.left + f.width / 2, f.top + f.height + 30, c.xTitle, LabelAnchor::Middle);
  p.save();
  p.translate(16, f.top + f.height / 2);
  p.rotate(-90);
  text(0, 0, c.yTitle, LabelAnchor::Middle);
  p.restore();

  for (const auto& label : c.labels) {
    setSize(label.size);
    p.setPen(colourOf(label.ink, false));
    text(f.xOf(c, label.at.x) + label.dx, f.yOf(c, label.at.y) - label.dy, label.text, label.anchor);
  }
}

}  // namespace korvash
