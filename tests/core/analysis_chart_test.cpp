// The interference chart's layout, checked on the chart description every
// renderer draws: over generated jobs no two texts overlap, no text straddles
// the plot's frame or leaves the canvas, and no drawn line runs through a
// text; and the cases a reader relies on (shared labels of close speeds, the
// legend, the Hz scale, a long band label near the frame).
#include "core/analysis/speed_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/analysis/chart_svg.h"
#include "core/analysis/plain_number.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// The area a text covers, worked out here from the font's heights rather
// than taken from the description.
ChartRect textBox(const ChartLabel& l) {
  const double up = 0.76 * l.size, down = 0.24 * l.size;
  if (l.upright) return {l.at.x - up, l.at.y - l.width, l.at.x + down, l.at.y};
  return {l.at.x, l.at.y - up, l.at.x + l.width, l.at.y + down};
}

// Whether a line comes within the box (shrunk a hair, so that a line ending
// on a box's edge does not count), by walking it in fifth-of-a-point steps.
bool lineRunsThrough(const ChartLine& line, const ChartRect& b) {
  const ChartRect box{b.left + 0.05, b.top + 0.05, b.right - 0.05, b.bottom - 0.05};
  const double x0 = std::min(line.from.x, line.to.x), x1 = std::max(line.from.x, line.to.x);
  const double y0 = std::min(line.from.y, line.to.y), y1 = std::max(line.from.y, line.to.y);
  if (x1 < box.left || x0 > box.right || y1 < box.top || y0 > box.bottom) return false;
  const double length = std::hypot(line.to.x - line.from.x, line.to.y - line.from.y);
  const int steps = std::max(1, static_cast<int>(length / 0.2));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = line.from.x + t * (line.to.x - line.from.x), y = line.from.y + t * (line.to.y - line.from.y);
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return true;
  }
  return false;
}

bool overlap(const ChartRect& a, const ChartRect& b) {
  return a.left < b.right - 0.01 && b.left < a.right - 0.01 && a.top < b.bottom - 0.01 && b.top < a.bottom - 0.01;
}

// Every fault of the layout in words; none for a good chart.
std::vector<std::string> layoutProblems(const ChartDescription& c) {
  std::vector<std::string> out;
  const ChartRect canvas{0, 0, c.width, c.height};
  const ChartRect& plot = c.plot;
  for (size_t i = 0; i < c.labels.size(); ++i) {
    const ChartLabel& l = c.labels[i];
    const ChartRect b = textBox(l);
    if (std::abs(l.width - ChartTextWidth(l.text, l.size)) > 1e-9) out.push_back("width of \"" + l.text + "\"");
    if (!canvas.contains(b)) out.push_back("\"" + l.text + "\" leaves the canvas");
    if (!plot.contains(b) && overlap(plot, b)) out.push_back("\"" + l.text + "\" crosses the plot frame");
    for (size_t j = i + 1; j < c.labels.size(); ++j) {
      if (overlap(b, textBox(c.labels[j]))) out.push_back("\"" + l.text + "\" overlaps \"" + c.labels[j].text + "\"");
    }
    for (const auto& line : c.lines) {
      if (lineRunsThrough(line, b)) {
        out.push_back("a line (" + PlainFixed(line.from.x, 1) + "," + PlainFixed(line.from.y, 1) + ")-(" +
                      PlainFixed(line.to.x, 1) + "," + PlainFixed(line.to.y, 1) + ") runs through \"" + l.text + "\"");
        break;
      }
    }
  }
  return out;
}

// A small, fully specified generator (splitmix64): job i is the same job
// with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double between(double low, double high) { return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
  long whole(long low, long high) { return low + static_cast<long>(next() % static_cast<uint64_t>(high - low + 1)); }
  bool chance(double p) { return between(0, 1) < p; }

 private:
  uint64_t state_;
};

struct GeneratedJob {
  Session session;
  SelectionState state;
  AnalysisSettings settings;
};

// Jobs over the ranges the data windows take, most of them as cooling
// towers have them, a fifth anywhere in those ranges; run like "Select
// Driveshaft" without writing the quote.
GeneratedJob generate(uint64_t index, ScriptedServices& services) {
  Random r(0xC4A27ull * 0x100000001B3ull + index);
  GeneratedJob job;
  Session& s = job.session;
  SelectionState& st = job.state;
  FillTubeTables(st);
  const bool anywhere = r.chance(0.2);
  static constexpr std::array<double, 12> kSpeeds{1785, 1780, 1770, 1750, 1485, 1475, 1180, 1170, 885, 1800, 1500, 1200};
  s.MotorSpeed = anywhere ? std::round(r.between(1, 2000)) : r.chance(0.7) ? kSpeeds[static_cast<size_t>(r.whole(0, 11))]
                                                                          : std::round(r.between(600, 2000));
  s.MotorHP = std::round(r.between(1, 375));
  s.MotorPowerUnits = "HP";
  static constexpr std::array<const char*, 3> kTypes{"Single", "Two Speed", "Variable"};
  s.SpeedType = kTypes[static_cast<size_t>(r.whole(0, 2))];
  s.TwoSpeed = s.SpeedType == std::string("Two Speed");
  if (s.SpeedType != std::string("Single") && r.chance(0.8)) {
    // Now and then a low speed right beside the top one.
    s.SpeedRangeLow = r.chance(0.2) ? s.MotorSpeed - r.whole(1, 20) : std::round(r.between(0, s.MotorSpeed));
    s.SpeedRangeLow = std::max(0.0, s.SpeedRangeLow);
  }
  s.ServiceFactor = std::array<double, 4>{1.5, 2, 2.5, 3}[static_cast<size_t>(r.whole(0, 3))];
  s.DBSE = anywhere ? std::round(r.between(1, 250)) : std::round(r.between(40, 200));
  s.DBSEUnits = "in";
  s.MotorBoreUnits = "in";
  s.DriveBoreUnits = "in";
  s.FanBlades = static_cast<int16_t>(r.chance(0.1) ? 0 : anywhere ? r.whole(1, 49) : r.whole(3, 14));
  s.Ratio = anywhere ? std::round(r.between(0.01, 50) * 100) / 100 : std::round(r.between(4, 20) * 10) / 10;
  s.FanSpeed = s.MotorSpeed / s.Ratio;
  s.MotorDataDone = true;
  s.DSDataDone = true;
  st.SkipOutput = true;
  RunSelection(s, st, services, "1", "2");
  CompleteQuote(s, st);
  job.settings.supply = std::array<SupplyChoice, 3>{SupplyChoice::Automatic, SupplyChoice::Hz50,
                                                     SupplyChoice::Hz60}[r.chance(0.6) ? 0 : static_cast<size_t>(r.whole(1, 2))];
  job.settings.minDriveSpeedPercent = static_cast<double>(r.whole(0, 60));
  return job;
}

TEST(ChartLayout, GeneratedChartsKeepEveryTextClear) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  long withBands = 0, sharedLabels = 0, noted = 0;
  double tallest = 0, smallestPlot = 1e9;
  // CHART_JOBS=N checks more charts in a run by hand (6000 have passed).
  const uint64_t jobs = std::getenv("CHART_JOBS") ? std::stoul(std::getenv("CHART_JOBS")) : 300;
  for (uint64_t i = 0; i < jobs; ++i) {
    const GeneratedJob job = generate(i, services);
    const SpeedAnalysis analysis = AnalyseSpeeds(job.session, job.state, job.settings);
    const ChartDescription chart = DescribeChart(analysis);
    const std::vector<std::string> problems = layoutProblems(chart);
    EXPECT_TRUE(problems.empty()) << "job " << i << " (" << job.session.MotorSpeed << " rpm, "
                                  << job.session.SpeedType << " " << job.session.SpeedRangeLow << ", "
                                  << job.session.FanBlades << " blades, ratio " << job.session.Ratio << ", crit "
                                  << job.state.CritSpeed << "): " << problems.front();
    withBands += chart.bands.size() > 2;
    tallest = std::max(tallest, chart.height);
    smallestPlot = std::min(smallestPlot, chart.plot.height());
    for (const auto& l : chart.labels) {
      sharedLabels += l.text.find(" / ") != std::string::npos && l.text.find(" rpm") != std::string::npos &&
                      chart.plot.contains(l.box());
      noted += l.text.find(" rpm") != std::string::npos && l.text[1] == 'X' &&
               l.text.find("beyond") == std::string::npos && !chart.plot.contains(l.box());
    }
  }
  // The sample reaches what the check is about.
  EXPECT_GT(withBands, 150);
  EXPECT_GT(sharedLabels, 3);
  std::cout << "charts with lockout bands: " << withBands << ", shared speed labels: " << sharedLabels
            << ", band labels moved to the legend: " << noted << ", tallest chart " << tallest
            << " pt, smallest plot " << smallestPlot << " pt high\n";
}

SpeedAnalysis analyse(double crit, double ratio, int blades, double motor, const std::string& type = "Single",
                      double low = 0, AnalysisSettings settings = {}) {
  Session session;
  SelectionState state;
  session.MotorSpeed = motor;
  session.Ratio = ratio;
  session.FanBlades = static_cast<int16_t>(blades);
  session.FanSpeed = motor / ratio;
  session.SpeedType = type;
  session.TwoSpeed = type == "Two Speed";
  session.SpeedRangeLow = low;
  state.CritSpeed = crit;
  state.StandardSpeed = true;
  state.BladePassFreq = blades * session.FanSpeed;
  return AnalyseSpeeds(session, state, settings);
}

const ChartLabel* find(const ChartDescription& c, const std::string& text) {
  for (const auto& l : c.labels) {
    if (l.text == text) return &l;
  }
  return nullptr;
}

bool inLegend(const ChartDescription& c, const ChartLabel* l) { return l && l->at.y > c.plot.bottom + 26; }

TEST(ChartLayout, RunningSpeedsTooCloseToLabelApartShareOneLabel) {
  struct Case {
    double low, high;
    std::vector<std::string> inPlot;  // running speed labels inside the plot
  };
  for (const Case& c : std::vector<Case>{{1999, 2000, {"1999 / 2000 rpm"}},
                                         {1780, 1785, {"1780 / 1785 rpm"}},
                                         {890, 1780, {"890 rpm", "1780 rpm"}}}) {
    SCOPED_TRACE(c.low);
    const ChartDescription chart = DescribeChart(analyse(3000, 10, 8, c.high, "Two Speed", c.low));
    EXPECT_TRUE(layoutProblems(chart).empty());
    std::vector<std::string> inPlot;
    for (const auto& l : chart.labels) {
      if (l.ink == ChartInk::Operating && chart.plot.contains(l.box())) inPlot.push_back(l.text);
    }
    EXPECT_EQ(inPlot, c.inPlot);
    const std::string speeds = WholeText(c.low) + " / " + WholeText(c.high);
    EXPECT_TRUE(inLegend(chart, find(chart, "Running speeds " + speeds + " rpm")));
  }
}

TEST(ChartLayout, LegendNamesEveryInkInWordsAndBandsCarryHatching) {
  // 2474.6 x 18.564 / 12: the 2X band 1723-2106 holds the 1900 rpm running
  // speed, the 3X band 1149-1404 does not.
  const ChartDescription chart = DescribeChart(analyse(2474.6, 18.564, 12, 1900));
  EXPECT_TRUE(layoutProblems(chart).empty());
  for (const char* entry : {"Running speed 1900 rpm", "Critical speed 2475 cpm with +/- 10 % tinted",
                            "Shaft 1X: once a turn", "Blade pass 1X / 2X / 3X (12 blades)",
                            "Lockout band: blade pass on the critical speed", "Lockout band holding a running speed"}) {
    EXPECT_TRUE(inLegend(chart, find(chart, entry))) << entry;
  }
  // The second cue: a lockout band is hatched one way, one holding a running
  // speed both ways, so a grey print keeps them apart.
  int bands = 0;
  for (const auto& band : chart.bands) {
    if (band.ink != ChartInk::Lockout && band.ink != ChartInk::Conflict) continue;
    if (!chart.plot.contains(band.box)) continue;  // the legend's swatches
    ++bands;
    bool rising = false, falling = false;
    for (const auto& l : chart.lines) {
      if (l.ink != band.ink || !band.box.grown(0.01).contains({std::min(l.from.x, l.to.x), std::min(l.from.y, l.to.y),
                                                              std::max(l.from.x, l.to.x), std::max(l.from.y, l.to.y)})) {
        continue;
      }
      ((l.to.x - l.from.x) * (l.to.y - l.from.y) < 0 ? rising : falling) = true;
    }
    EXPECT_TRUE(rising);
    EXPECT_EQ(falling, band.ink == ChartInk::Conflict);
  }
  EXPECT_EQ(bands, 2);
  // The running speed, the shaft and the blade pass lines differ in style too.
  std::vector<LineStyle> styles;
  for (const auto& l : chart.lines) {
    if (l.ink == ChartInk::Operating) styles.push_back(l.style);
    if (l.ink == ChartInk::Shaft) {
      EXPECT_EQ(l.style, LineStyle::Dashed);
    }
    if (l.ink == ChartInk::BladePass) {
      EXPECT_EQ(l.style, LineStyle::Solid);
    }
  }
  EXPECT_FALSE(styles.empty());
  for (const LineStyle s : styles) EXPECT_EQ(s, LineStyle::DashDot);
}

TEST(ChartLayout, HzScaleOnlyWhenTheSupplyIsKnown) {
  struct Case {
    const char* name;
    double motor;
    SupplyChoice supply;
    std::vector<std::string> hzTicks;  // empty: no scale
  };
  // 1785 rpm: 60 Hz, 1800 synchronous; the plot ends at 2000 rpm = 66.7 Hz.
  // 1485 rpm: 50 Hz at 1500, to 66.7 Hz too. 1900 rpm fits no synchronous
  // speed; given 50 Hz it stands at 50 Hz, and the plot's 2500 rpm at 65.8 Hz.
  for (const Case& c : std::vector<Case>{{"sixty", 1785, SupplyChoice::Automatic, {"0", "20", "40", "60"}},
                                         {"fifty", 1485, SupplyChoice::Automatic, {"0", "20", "40", "60"}},
                                         {"unknown", 1900, SupplyChoice::Automatic, {}},
                                         {"given", 1900, SupplyChoice::Hz50, {"0", "20", "40", "60"}}}) {
    SCOPED_TRACE(c.name);
    AnalysisSettings settings;
    settings.supply = c.supply;
    const ChartDescription chart = DescribeChart(analyse(2500, 10, 8, c.motor, "Single", 0, settings));
    EXPECT_TRUE(layoutProblems(chart).empty());
    EXPECT_EQ(chart.hzScale, !c.hzTicks.empty());
    EXPECT_EQ(find(chart, "Drive output frequency (Hz)") != nullptr, !c.hzTicks.empty());
    std::vector<std::string> above;  // texts between the title and the frame
    for (const auto& l : chart.labels) {
      if (l.at.y < chart.plot.top && l.size < 8) above.push_back(l.text);
    }
    EXPECT_EQ(above, c.hzTicks);
  }
  // A tick stands where its frequency's motor speed is: 60 Hz at 1800 rpm.
  const ChartDescription chart = DescribeChart(analyse(2500, 10, 8, 1785));
  const ChartLabel* sixty = find(chart, "60");
  ASSERT_TRUE(sixty);
  EXPECT_NEAR(sixty->at.x + sixty->width / 2, chart.xOf(1800), 1e-9);
}

TEST(ChartLayout, LongBandLabelAtTheRightEdgeStaysWholeInsideTheFrame) {
  // 2180 x 8 / 8 = 2180 rpm: the 1X band 1962-2398 starts just inside a plot
  // that ends at 2000 rpm; once its label was cut in the window and ran past
  // the frame on the page.
  const ChartDescription chart = DescribeChart(analyse(2180, 8, 8, 1785));
  EXPECT_TRUE(layoutProblems(chart).empty());
  EXPECT_EQ(chart.xMax, 2000);
  const ChartLabel* label = find(chart, "1X: 1962-2398 rpm");
  ASSERT_TRUE(label);
  EXPECT_TRUE(chart.plot.contains(textBox(*label)) || inLegend(chart, label));
  EXPECT_TRUE(chart.plot.contains(textBox(*label)));  // there is room beside the band
}

// A job from a file may give a two-speed or variable motor's other speed
// above its nameplate speed: the axis and the Hz scale reach the highest
// running speed, whose line stands inside the frame.
TEST(ChartLayout, TheAxisHoldsARunningSpeedAboveTheMotorSpeed) {
  struct Case {
    const char* type;
    double motor, other;
    std::string hzTop;  // the last Hz tick: 50 Hz at 1500 rpm
  };
  for (const Case& c : std::vector<Case>{{"Two Speed", 1500, 2100, "80"},
                                         {"Variable", 1500, 2100, "80"},
                                         {"Two Speed", 1485, 1900, "80"},
                                         {"Variable", 985, 1400, "100"}}) {
    SCOPED_TRACE(std::string(c.type) + " " + WholeText(c.other));
    const ChartDescription chart = DescribeChart(analyse(2600, 10, 8, c.motor, c.type, c.other));
    EXPECT_TRUE(layoutProblems(chart).empty()) << layoutProblems(chart).front();
    EXPECT_GE(chart.xMax, 1.1 * c.other);
    int marks = 0;
    for (const auto& l : chart.lines) {
      if (l.ink != ChartInk::Operating || l.from.x != l.to.x || l.from.y != chart.plot.top) continue;
      ++marks;
      EXPECT_LT(l.from.x, chart.plot.right - 1);
    }
    EXPECT_EQ(marks, 2);
    std::string lastHz;
    for (const auto& l : chart.labels) {
      if (l.at.y < chart.plot.top && l.size < 8) lastHz = l.text;
    }
    EXPECT_EQ(lastHz, c.hzTop);
    // The legend names the two speeds in order, the range from the smaller.
    const std::string speeds = WholeText(c.motor) + (std::string(c.type) == "Variable" ? " to " : " / ") +
                               WholeText(c.other);
    const std::string entry =
        (std::string(c.type) == "Variable" ? "Speed range " : "Running speeds ") + speeds + " rpm";
    EXPECT_TRUE(inLegend(chart, find(chart, entry))) << entry;
  }
}

TEST(ChartLayout, NoBladeCountAndContactFactorySayItInWords) {
  const ChartDescription blind = DescribeChart(analyse(2000, 10, 0, 1785));
  EXPECT_TRUE(layoutProblems(blind).empty());
  EXPECT_TRUE(inLegend(blind, find(blind, "Blade count not given: the bands of 2 to 12 blades are in the table")));
  const ChartDescription factory = DescribeChart(analyse(0, 10, 8, 1785));
  EXPECT_TRUE(layoutProblems(factory).empty());
  const ChartLabel* cf = find(factory, "C.F. = Contact Factory");
  ASSERT_TRUE(cf);
  EXPECT_TRUE(factory.plot.contains(textBox(*cf)));
}

// The SVG draws the description's texts in DejaVu Sans, each held to the
// width the layout measured.
TEST(ChartLayout, SvgSetsEveryTextInTheMeasuredFontAndWidth) {
  const ChartDescription chart = DescribeChart(analyse(2474.6, 18.564, 12, 1900, "Two Speed", 950));
  const std::string svg = ChartSvg(chart);
  EXPECT_NE(svg.find("font-family=\"DejaVu Sans\""), std::string::npos);
  size_t texts = 0;
  for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) ++texts;
  EXPECT_EQ(texts, chart.labels.size());
  for (const auto& l : chart.labels) {
    const size_t end = svg.find(">" + l.text + "</text>");
    ASSERT_NE(end, std::string::npos) << l.text;
    const std::string element = svg.substr(svg.rfind("<text ", end), end - svg.rfind("<text ", end));
    EXPECT_NE(element.find(" textLength=\"" + PlainFixed(l.width, 2) + "\" lengthAdjust=\"spacingAndGlyphs\""),
              std::string::npos)
        << element;
    EXPECT_NE(element.find(" font-size=\"" + PlainFixed(l.size, 2) + "\""), std::string::npos) << element;
    EXPECT_EQ(element.find("rotate(-90") != std::string::npos, l.upright) << element;
  }
}

// The committed advances are DejaVu Sans's: a few widths known from the font.
TEST(ChartLayout, TextIsMeasuredWithDejaVuSansAdvances) {
  EXPECT_DOUBLE_EQ(ChartTextWidth("0123456789", 2048), 10 * 1303);  // tabular digits
  EXPECT_DOUBLE_EQ(ChartTextWidth("rpm", 10), (842 + 1300 + 1995) * 10.0 / 2048);
  EXPECT_DOUBLE_EQ(ChartTextWidth(" ", 2048), 651);
  EXPECT_DOUBLE_EQ(ChartTextWidth("\xC3\xB8", 10), 10);  // outside the table: one em
}

}  // namespace
}  // namespace korvash
