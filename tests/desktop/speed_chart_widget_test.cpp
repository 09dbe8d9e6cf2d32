// The chart widget draws with the font the chart description measured: DejaVu
// Sans is what Qt finds under that name, its advances agree with the table in
// core/, and a chart painted at any scale puts each text where the
// description placed it.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>

#include "core/analysis/chart_font_metrics.h"
#include "core/analysis/speed_chart.h"
#include "desktop/speed_chart_widget.h"

namespace korvash {
namespace {

TEST(SpeedChartFont, QtDrawsDejaVuSansWithTheCommittedAdvances) {
  QFont font(kChartFontFamily);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setPixelSize(2048);
  EXPECT_EQ(QFontInfo(font).family(), QString(kChartFontFamily));
  const QFontMetricsF metrics(font);
  for (char c = 0x20; c <= 0x7E; ++c) {
    const std::string text(1, c);
    EXPECT_NEAR(metrics.horizontalAdvance(QString(QChar(c))), ChartTextWidth(text, 2048), 1.0) << text;
  }
}

// Painted at twice the canvas size, each text's ink lies within its box.
// (Upright ones too: the box turns with the text.)
TEST(SpeedChartFont, PaintedTextsStayInTheirBoxes) {
  Session session;
  SelectionState state;
  session.MotorSpeed = 1780;
  session.Ratio = 10;
  session.FanBlades = 8;
  session.FanSpeed = 178;
  session.SpeedType = "Two Speed";
  session.TwoSpeed = true;
  session.SpeedRangeLow = 890;
  state.CritSpeed = 2823.4;
  state.BladePassFreq = 1424;
  ChartDescription chart = DescribeChart(AnalyseSpeeds(session, state, {}));
  // The texts alone, so that every inked pixel belongs to one of them.
  chart.bands.clear();
  chart.lines.clear();
  constexpr double kScale = 2;
  QImage image(static_cast<int>(chart.width * kScale), static_cast<int>(chart.height * kScale), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  SpeedChartWidget::Paint(painter, chart, QRectF(0, 0, image.width(), image.height()));
  painter.end();
  std::vector<int> inked(chart.labels.size(), 0);
  int strays = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
      const double cx = (x + 0.5) / kScale, cy = (y + 0.5) / kScale;
      bool mine = false;
      for (size_t i = 0; i < chart.labels.size(); ++i) {
        const ChartRect box = chart.labels[i].box().grown(0.75);  // antialiasing's fringe
        if (cx >= box.left && cx <= box.right && cy >= box.top && cy <= box.bottom) {
          ++inked[i];
          mine = true;
        }
      }
      strays += !mine;
    }
  }
  EXPECT_EQ(strays, 0);
  for (size_t i = 0; i < chart.labels.size(); ++i) EXPECT_GT(inked[i], 0) << chart.labels[i].text;
}

}  // namespace
}  // namespace korvash
