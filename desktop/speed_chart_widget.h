#pragma once
// The interference chart drawn with QPainter from the chart description that
// the sheet page and the SVG file draw too: the description's canvas scaled
// uniformly into the widget, texts in DejaVu Sans at the description's sizes.

#include <QWidget>

#include "core/analysis/speed_chart.h"

class QPainter;

namespace korvash {

class SpeedChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit SpeedChartWidget(QWidget* parent = nullptr);

  void setChart(ChartDescription chart);
  const ChartDescription& chart() const { return chart_; }

  QSize sizeHint() const override;

  // Draws the chart into the rectangle (any paint device: the widget, a
  // printer, an image).
  static void Paint(QPainter& painter, const ChartDescription& chart, const QRectF& area);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ChartDescription chart_;
};

}  // namespace korvash
