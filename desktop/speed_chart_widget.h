#pragma once
// The interference chart drawn with QPainter from the chart description that
// the sheet page and the SVG file draw too.

#include <QWidget>

#include "core/analysis/speed_chart.h"

namespace korvash {

class SpeedChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit SpeedChartWidget(QWidget* parent = nullptr);

  void setChart(ChartDescription chart);
  const ChartDescription& chart() const { return chart_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ChartDescription chart_;
};

}  // namespace korvash
