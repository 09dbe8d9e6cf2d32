#include "core/analysis/speed_chart.h"

#include <algorithm>
#include <cmath>

#include "core/text/numbers.h"

namespace korvash {
namespace {

// A tick step of 1, 2, 2.5 or 5 times a power of ten giving about six ticks.
double tickStep(double span) {
  const double rough = span / 6;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

void axis(double top, std::vector<double>& ticks, std::vector<std::string>& texts, double& max) {
  const double step = tickStep(top);
  max = std::ceil(top / step) * step;
  for (double t = 0; t <= max + step / 2; t += step) {
    ticks.push_back(t);
    texts.push_back(WholeText(t));
  }
}

bool conflict(const LockoutBand& band) { return band.has(kFlagRunningSpeed) || band.has(kFlagLowSpeed); }

// The end of a line y = slope * x from the origin, clipped to the plot.
ChartPoint rayEnd(const ChartDescription& c, double slope) {
  const double x = std::min(c.xMax, c.yMax / slope);
  return {x, slope * x};
}

void operatingMarks(const SpeedAnalysis& a, ChartDescription& c) {
  auto mark = [&](double speed) {
    c.lines.push_back({{speed, 0}, {speed, c.yMax}, ChartInk::Operating, 1.5, false});
    c.labels.push_back({{speed, 0}, WholeText(speed) + " rpm", ChartInk::Operating, LabelAnchor::End, -3, 4, 7});
  };
  if (a.variable) {
    c.bands.push_back({{a.lowSpeed, 0}, {a.motorSpeed, c.yMax}, ChartInk::OperatingRange});
    mark(a.lowSpeed);
  } else if (a.twoSpeed && a.lowSpeed > 0) {
    mark(a.lowSpeed);
  }
  mark(a.motorSpeed);
}

}  // namespace

ChartColour ColourOf(ChartInk ink) {
  switch (ink) {
    case ChartInk::Axis: return {0, 0, 0, 1};
    case ChartInk::Grid: return {205, 205, 205, 1};
    case ChartInk::Critical: return {200, 30, 30, 1};
    case ChartInk::CriticalBand: return {235, 120, 120, 0.22};
    case ChartInk::Shaft: return {90, 90, 90, 1};
    case ChartInk::BladePass: return {30, 80, 190, 1};
    case ChartInk::Operating: return {20, 130, 60, 1};
    case ChartInk::OperatingRange: return {60, 170, 90, 0.15};
    case ChartInk::Lockout: return {240, 150, 0, 0.75};
    case ChartInk::Conflict: return {200, 0, 0, 0.8};
    case ChartInk::Text: return {0, 0, 0, 1};
  }
  return {0, 0, 0, 1};
}

ChartDescription DescribeChart(const SpeedAnalysis& a) {
  ChartDescription c;
  c.title = "Speed Analysis: interference chart";
  c.xTitle = "Motor speed (rpm)";
  c.yTitle = "Frequency (cpm)";
  const double motor = a.motorSpeed > 0 ? a.motorSpeed : 1;
  axis(motor * 1.1, c.xTicks, c.xTickTexts, c.xMax);
  axis(std::max(a.critSpeed * 1.25, c.xMax), c.yTicks, c.yTickTexts, c.yMax);

  for (double t : c.xTicks) c.lines.push_back({{t, 0}, {t, c.yMax}, ChartInk::Grid, 0.5, false});
  for (double t : c.yTicks) c.lines.push_back({{0, t}, {c.xMax, t}, ChartInk::Grid, 0.5, false});

  operatingMarks(a, c);

  if (a.contactFactory) {
    c.labels.push_back({{c.xMax / 2, c.yMax / 2}, a.contactFactoryText, ChartInk::Critical, LabelAnchor::Middle, 0, 0, 10});
  } else if (a.critSpeed > 0) {
    const double crit = a.critSpeed;
    c.bands.push_back({{0, 0.9 * crit}, {c.xMax, 1.1 * crit}, ChartInk::CriticalBand});
    c.lines.push_back({{0, crit}, {c.xMax, crit}, ChartInk::Critical, 1.5, false});
    c.labels.push_back({{0, 1.1 * crit}, "Critical speed " + WholeText(crit) + " cpm +/- 10 %", ChartInk::Critical,
                        LabelAnchor::Start, 3, 3, 7});
    c.lines.push_back({{0, 0}, rayEnd(c, 1), ChartInk::Shaft, 1, true});
    const ChartPoint shaftEnd = rayEnd(c, 1);
    c.labels.push_back({shaftEnd, "shaft 1X", ChartInk::Shaft, LabelAnchor::End, -3, -10, 7});

    if (a.fanBlades > 0) {
      for (int n = 1; n <= 3; ++n) {
        const double slope = n * a.fanBlades / a.ratio;
        const ChartPoint end = rayEnd(c, slope);
        c.lines.push_back({{0, 0}, end, ChartInk::BladePass, 1, false});
        c.labels.push_back({end, std::to_string(n) + "X blade pass", ChartInk::BladePass, LabelAnchor::End, -3,
                            end.x < c.xMax ? -9.0 : 3.0, 7});
      }
      for (const auto& band : a.bands) {
        if (band.lowRpm >= c.xMax) {
          c.labels.push_back({{c.xMax, 1.1 * crit},
                              std::to_string(band.harmonic) + "X: " + WholeText(band.lowRpm) + "-" +
                                  WholeText(band.highRpm) + " rpm (beyond the chart)",
                              ChartInk::Text, LabelAnchor::End, -3, 3.0 + 9.0 * (band.harmonic - 1), 7});
          continue;
        }
        const double high = std::min(band.highRpm, c.xMax);
        c.bands.push_back({{band.lowRpm, 0.9 * crit}, {high, 1.1 * crit}, conflict(band) ? ChartInk::Conflict : ChartInk::Lockout});
        // Limits below the band, staggered by multiple so neighbours stay apart.
        c.labels.push_back({{(band.lowRpm + high) / 2, 0.9 * crit},
                            std::to_string(band.harmonic) + "X: " + WholeText(band.lowRpm) + "-" + WholeText(band.highRpm),
                            conflict(band) ? ChartInk::Conflict : ChartInk::Text, LabelAnchor::Middle, 0,
                            -9.0 * band.harmonic, 7});
      }
    } else {
      c.labels.push_back({{0, 0.8 * crit}, "Blade count not given: the bands of 2 to 12 blades are in the table",
                          ChartInk::Text, LabelAnchor::Start, 6, 0, 7});
    }
  }
  return c;
}

}  // namespace korvash
