#include "core/analysis/speed_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "core/text/numbers.h"

namespace korvash {

double ChartTextWidth(const std::string& utf8, double size) {
  long units = 0;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E) {
      units += chart_font::kAsciiAdvance[c - 0x20];
    } else if ((c & 0xC0) != 0x80) {  // the first byte of a character outside the table
      units += chart_font::kFallbackAdvance;
    }
  }
  return static_cast<double>(units) * size / chart_font::kUnitsPerEm;
}

namespace {

// The area a text of this width and size covers with its baseline starting at
// at: the one formula of ChartLabel::box(), so that a place tried before the
// label exists is the place it then covers, to the last bit.
ChartRect textBox(ChartPoint at, double width, double size, bool upright) {
  if (upright) return {at.x - kChartAscent * size, at.y - width, at.x + kChartDescent * size, at.y};
  return {at.x, at.y - kChartAscent * size, at.x + width, at.y + kChartDescent * size};
}

}  // namespace

ChartRect ChartLabel::box() const { return textBox(at, width, size, upright); }

bool SegmentCrosses(ChartPoint from, ChartPoint to, const ChartRect& box) {
  // Liang-Barsky: narrow the segment's parameter range slab by slab.
  double t0 = 0, t1 = 1;
  const double d[2] = {to.x - from.x, to.y - from.y};
  const double p[2] = {from.x, from.y};
  const double lo[2] = {box.left, box.top};
  const double hi[2] = {box.right, box.bottom};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return false;
      continue;
    }
    double a = (lo[axis] - p[axis]) / d[axis];
    double b = (hi[axis] - p[axis]) / d[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

std::vector<double> DashPattern(LineStyle style) {
  switch (style) {
    case LineStyle::Solid: return {};
    case LineStyle::Dashed: return {4, 3};
    case LineStyle::DashDot: return {7, 2.5, 1.5, 2.5};
    case LineStyle::Dotted: return {1, 2};
  }
  return {};
}

ChartColour ColourOf(ChartInk ink) {
  switch (ink) {
    case ChartInk::Axis: return {0, 0, 0, 1};
    case ChartInk::Grid: return {210, 210, 210, 1};
    case ChartInk::Critical: return {200, 30, 30, 1};
    case ChartInk::CriticalBand: return {235, 120, 120, 0.22};
    case ChartInk::Shaft: return {90, 90, 90, 1};
    case ChartInk::BladePass: return {30, 80, 190, 1};
    case ChartInk::Operating: return {20, 130, 60, 1};
    case ChartInk::OperatingRange: return {60, 170, 90, 0.15};
    case ChartInk::Lockout: return {215, 130, 0, 0.25};
    case ChartInk::Conflict: return {190, 0, 0, 0.25};
    case ChartInk::Text: return {0, 0, 0, 1};
  }
  return {0, 0, 0, 1};
}

namespace {

constexpr double kTitleSize = 10;
constexpr double kAxisTitleSize = 8;
constexpr double kTickSize = 7.5;
constexpr double kLabelSize = 7.5;
constexpr double kNoteSize = 7.5;
constexpr double kRowStep = 10;      // legend rows
constexpr double kGap = 1.5;         // free space around a label
constexpr double kInset = 2;         // between a label inside the plot and the frame
constexpr double kTickLength = 3;
constexpr double kHatchSpacing = 4;
constexpr double kSampleWidth = 18;  // a legend entry's sample
constexpr double kMinPlotHeight = 90;
constexpr double kEdge = 4;          // the canvas's own margin

// A tick step of 1, 2, 2.5 or 5 times a power of ten giving about six ticks,
// at least 1 so that whole-number tick texts stay distinct.
double tickStep(double span) {
  const double rough = span / 6;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * power;
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * power >= rough) {
      step = m * power;
      break;
    }
  }
  return std::max(1.0, step);
}

struct Axis {
  double max = 1;
  std::vector<double> ticks;
  std::vector<std::string> texts;  // each tick's text, made once for every layout of the chart
};

Axis axisFor(double top) {
  Axis axis;
  if (!(top > 0) || !std::isfinite(top)) top = 1;
  const double step = tickStep(top);
  axis.max = std::ceil(top / step) * step;
  for (int i = 0; i * step <= axis.max + step / 2; ++i) axis.ticks.push_back(i * step);
  for (const double t : axis.ticks) axis.texts.push_back(WholeText(t));
  return axis;
}

ChartLabel makeLabel(double x, double baseline, std::string text, double size, ChartInk ink) {
  ChartLabel label;
  label.at = {x, baseline};
  label.width = ChartTextWidth(text, size);
  label.text = std::move(text);
  label.size = size;
  label.ink = ink;
  return label;
}

bool conflict(const LockoutBand& band) { return band.has(kFlagRunningSpeed) || band.has(kFlagLowSpeed); }

std::string bandText(const LockoutBand& band) {
  return std::to_string(band.harmonic) + "X: " + WholeText(band.lowRpm) + "-" + WholeText(band.highRpm) + " rpm";
}

// Diagonal hatching of a rectangle, rising to the right; crossed adds the
// falling diagonals. Anchored to the canvas so neighbouring bands line up.
void hatch(const ChartRect& r, ChartInk ink, bool crossed, std::vector<ChartLine>& out) {
  auto add = [&](ChartPoint a, ChartPoint b) { out.push_back({a, b, ink, 0.6, LineStyle::Solid}); };
  // Rising: x + y = k.
  for (double k = std::ceil((r.left + r.top) / kHatchSpacing) * kHatchSpacing; k < r.right + r.bottom;
       k += kHatchSpacing) {
    const double x0 = std::max(r.left, k - r.bottom), x1 = std::min(r.right, k - r.top);
    if (x1 - x0 > 0.2) add({x0, k - x0}, {x1, k - x1});
  }
  if (!crossed) return;
  // Falling: x - y = k.
  for (double k = std::ceil((r.left - r.bottom) / kHatchSpacing) * kHatchSpacing; k < r.right - r.top;
       k += kHatchSpacing) {
    const double x0 = std::max(r.left, k + r.top), x1 = std::min(r.right, k + r.bottom);
    if (x1 - x0 > 0.2) add({x0, x0 - k}, {x1, x1 - k});
  }
}

// A mark of a running speed: its speed and its text.
struct RunningMark {
  double rpm;
  std::string text;
};

std::vector<RunningMark> runningMarks(const SpeedAnalysis& a) {
  std::vector<RunningMark> marks;
  if ((a.variable || a.twoSpeed) && a.lowSpeed > 0 && a.lowSpeed != a.motorSpeed) marks.push_back({a.lowSpeed, ""});
  else if (a.variable && a.lowSpeed == 0) marks.push_back({0, ""});
  if (a.motorSpeed > 0) marks.push_back({a.motorSpeed, ""});
  std::sort(marks.begin(), marks.end(), [](const auto& l, const auto& r) { return l.rpm < r.rpm; });
  for (auto& m : marks) m.text = WholeText(m.rpm);
  return marks;
}

// One legend entry: a sample and its words.
enum class Sample { Line, Hatched, CrossHatched, LineOnTint };
struct LegendEntry {
  Sample sample;
  ChartInk ink;
  LineStyle style;
  double lineWidth;
  std::string text;
  ChartInk tint = ChartInk::Text;  // the tint under a LineOnTint sample
};

struct Note {
  std::string text;
  ChartInk ink;
};

// The chart for a given number of legend rows below the plot; the notes
// gather what could not be placed.
class Builder {
 public:
  Builder(const SpeedAnalysis& a, const Axis& x, const Axis& y) : a_(a), xAxis_(x), yAxis_(y) {}

  ChartDescription build(int legendRows, std::vector<Note>& notes);

 private:
  void frameAndAxes();
  void dataLines();
  void placeLabels(std::vector<Note>& notes);
  void breakGrid();
  bool onTint(const ChartRect& wide) const;
  bool clear(const ChartRect& wide) const;
  bool tryPlace(const ChartLabel& base, const std::vector<ChartPoint>& starts);
  // tryPlace in steps, for candidates made as they are tried: begin, then
  // consider each in order until it answers true, then end.
  void beginPlace(const ChartLabel& base);
  bool considerPlace(const ChartPoint& at);
  bool endPlace();
  void rayCandidates(ChartPoint end, double width, std::vector<ChartPoint>& out) const;

  const SpeedAnalysis& a_;
  const Axis& xAxis_;
  const Axis& yAxis_;
  ChartDescription c_;
  std::vector<ChartLine> obstacles_;  // data lines a label keeps clear of
  // While the labels are placed: the boxes of the labels so far (in the
  // order of c_.labels) and the tints a label keeps off if it can. A
  // candidate is tested against these, and becomes a label only once chosen.
  std::vector<ChartRect> placed_;
  std::vector<ChartRect> tints_;
  std::vector<ChartPoint> starts_;  // the candidates of the label being placed
  const ChartLabel* placing_ = nullptr;  // the label being placed
  ChartRect inside_;                     // where its box must lie
  std::optional<ChartPoint> choice_;     // its first free place on a tint so far
  std::vector<ChartLine> grid_;
  std::vector<std::pair<ChartPoint, std::string>> rays_;  // blade pass and shaft line ends
  double hzPerRpm_ = 0;
  std::optional<Axis> hzAxis_;  // the drive output frequency's, the same for every layout
};

// wide: a candidate's box grown by the gap kept around it.
bool Builder::onTint(const ChartRect& wide) const {
  for (const auto& tint : tints_) {
    if (tint.overlaps(wide)) return true;
  }
  return false;
}

// Clear of every label placed and every data line.
bool Builder::clear(const ChartRect& wide) const {
  for (const auto& box : placed_) {
    if (box.overlaps(wide)) return false;
  }
  // A line whose ends both lie well beyond one side of the box cannot reach
  // it; the margin is far above the rounding of the exact test, so that the
  // lines passed over are only those the exact test would pass too.
  constexpr double kMargin = 1e-6;
  const double left = wide.left - kMargin, right = wide.right + kMargin;
  const double top = wide.top - kMargin, bottom = wide.bottom + kMargin;
  for (const auto& line : obstacles_) {
    if ((line.from.x < left && line.to.x < left) || (line.from.x > right && line.to.x > right) ||
        (line.from.y < top && line.to.y < top) || (line.from.y > bottom && line.to.y > bottom)) {
      continue;
    }
    if (SegmentCrosses(line.from, line.to, wide)) return false;
  }
  return true;
}

// The first free candidate, off the critical and lockout tints if any is:
// base with its baseline starting at one of the starts, tried in order.
bool Builder::tryPlace(const ChartLabel& base, const std::vector<ChartPoint>& starts) {
  beginPlace(base);
  for (const ChartPoint& at : starts) {
    if (considerPlace(at)) break;
  }
  return endPlace();
}

void Builder::beginPlace(const ChartLabel& base) {
  for (size_t i = placed_.size(); i < c_.labels.size(); ++i) placed_.push_back(c_.labels[i].box());
  placing_ = &base;
  inside_ = c_.plot.grown(-kInset);
  choice_.reset();
}

// One pass for both choices: the first candidate off the tints wins at once;
// failing one, the first free candidate on a tint. True when the search is
// over.
bool Builder::considerPlace(const ChartPoint& at) {
  const ChartRect box = textBox(at, placing_->width, placing_->size, placing_->upright);
  if (!inside_.contains(box)) return false;
  const ChartRect wide = box.grown(kGap);
  const bool tinted = onTint(wide);
  if (tinted && choice_) return false;  // a free place on a tint is found already
  if (!clear(wide)) return false;
  choice_ = at;
  return !tinted;
}

bool Builder::endPlace() {
  const ChartLabel& base = *placing_;
  placing_ = nullptr;
  if (!choice_) return false;
  c_.labels.push_back(base);
  c_.labels.back().at = *choice_;
  placed_.push_back(c_.labels.back().box());
  return true;
}

void Builder::frameAndAxes() {
  ChartDescription& c = c_;
  const ChartRect& p = c.plot;
  const ChartInk axis = ChartInk::Axis;
  // Grid lines inside the frame, broken around the labels later.
  for (size_t i = 0; i < xAxis_.ticks.size(); ++i) {
    const double x = c.xOf(xAxis_.ticks[i]);
    if (x > p.left + 0.5 && x < p.right - 0.5) grid_.push_back({{x, p.top}, {x, p.bottom}, ChartInk::Grid, 0.5});
    c.lines.push_back({{x, p.bottom}, {x, p.bottom + kTickLength}, axis, 0.6});
    c.labels.push_back(makeLabel(0, p.bottom + kTickLength + kGap + kChartAscent * kTickSize + 0.5, xAxis_.texts[i],
                                 kTickSize, ChartInk::Text));
    c.labels.back().at.x = x - c.labels.back().width / 2;
  }
  for (size_t i = 0; i < yAxis_.ticks.size(); ++i) {
    const double y = c.yOf(yAxis_.ticks[i]);
    if (y > p.top + 0.5 && y < p.bottom - 0.5) grid_.push_back({{p.left, y}, {p.right, y}, ChartInk::Grid, 0.5});
    c.lines.push_back({{p.left - kTickLength, y}, {p.left, y}, axis, 0.6});
    ChartLabel label = makeLabel(0, y + 0.36 * kTickSize, yAxis_.texts[i], kTickSize, ChartInk::Text);
    label.at.x = p.left - kTickLength - kGap - 0.5 - label.width;
    c.labels.push_back(label);
  }
  ChartLabel xTitle = makeLabel(0, p.bottom + 24, "Motor speed (rpm)", kAxisTitleSize, ChartInk::Text);
  xTitle.at.x = (p.left + p.right - xTitle.width) / 2;
  c.labels.push_back(xTitle);
  ChartLabel yTitle = makeLabel(kEdge + kChartAscent * kAxisTitleSize, 0, "Frequency (cpm)", kAxisTitleSize,
                                ChartInk::Text);
  yTitle.upright = true;
  yTitle.at.y = (p.top + p.bottom + yTitle.width) / 2;
  c.labels.push_back(yTitle);

  if (c.hzScale) {
    // The drive's output frequency runs with the motor speed: a scale along
    // the top reads a band's limits in the Hz a drive's skip bands are set in.
    const Axis& hz = *hzAxis_;
    for (size_t i = 0; i < hz.ticks.size(); ++i) {
      const double t = hz.ticks[i];
      if (t > c.xMax * hzPerRpm_ + 1e-9) break;
      const double x = c.xOf(t / hzPerRpm_);
      c.lines.push_back({{x, p.top - kTickLength}, {x, p.top}, axis, 0.6});
      ChartLabel label = makeLabel(0, p.top - kTickLength - kGap - 0.5 - kChartDescent * kTickSize, hz.texts[i],
                                   kTickSize, ChartInk::Text);
      label.at.x = x - label.width / 2;
      c.labels.push_back(label);
    }
    ChartLabel title = makeLabel(0, p.top - 15 - kChartDescent * kAxisTitleSize, "Drive output frequency (Hz)",
                                 kAxisTitleSize, ChartInk::Text);
    title.at.x = (p.left + p.right - title.width) / 2;
    c.labels.push_back(title);
  }
}

void Builder::dataLines() {
  ChartDescription& c = c_;
  const ChartRect& p = c.plot;
  const SpeedAnalysis& a = a_;
  auto line = [&](ChartPoint from, ChartPoint to, ChartInk ink, double width, LineStyle style) {
    obstacles_.push_back({from, to, ink, width, style});
  };

  const double top = HighestRunningSpeed(a);
  const double rangeStart = std::min(a.lowSpeed, a.motorSpeed);
  if (a.variable && top > rangeStart) {
    c.bands.push_back({{c.xOf(std::clamp(rangeStart, 0.0, c.xMax)), p.top, c.xOf(std::min(top, c.xMax)), p.bottom},
                       ChartInk::OperatingRange});
  }
  const double crit = a.critSpeed;
  const bool hasCrit = !a.contactFactory && crit > 0 && std::isfinite(crit);
  if (hasCrit) {
    c.bands.push_back({{p.left, c.yOf(std::min(1.1 * crit, c.yMax)), p.right, c.yOf(0.9 * crit)},
                       ChartInk::CriticalBand});
    if (a.fanBlades > 0) {
      for (const auto& band : a.bands) {
        if (band.lowRpm >= c.xMax) continue;
        const ChartRect box{c.xOf(band.lowRpm), c.yOf(std::min(1.1 * crit, c.yMax)),
                            c.xOf(std::min(band.highRpm, c.xMax)), c.yOf(0.9 * crit)};
        const ChartInk ink = conflict(band) ? ChartInk::Conflict : ChartInk::Lockout;
        c.bands.push_back({box, ink});
        std::vector<ChartLine> lines;
        hatch(box, ink, ink == ChartInk::Conflict, lines);
        for (const auto& l : lines) line(l.from, l.to, l.ink, l.width, l.style);
      }
    }
    line({p.left, c.yOf(crit)}, {p.right, c.yOf(crit)}, ChartInk::Critical, 1.6, LineStyle::Solid);
    // A line y = slope * x from the origin, clipped to the plot.
    auto ray = [&](double slope, ChartInk ink, double width, LineStyle style, std::string text) {
      if (!(slope > 0) || !std::isfinite(slope)) return;
      const double x = std::min(c.xMax, c.yMax / slope);
      const ChartPoint end{c.xOf(x), c.yOf(slope * x)};
      line({p.left, p.bottom}, end, ink, width, style);
      rays_.push_back({end, std::move(text)});
    };
    ray(1, ChartInk::Shaft, 1, LineStyle::Dashed, "shaft 1X");
    if (a.fanBlades > 0 && a.ratio > 0) {
      for (int n = 1; n <= 3; ++n) {
        ray(n * a.fanBlades / a.ratio, ChartInk::BladePass, 1, LineStyle::Solid, std::to_string(n) + "X");
      }
    }
  }
  for (const auto& mark : runningMarks(a)) {
    const double x = c.xOf(std::clamp(mark.rpm, 0.0, c.xMax));
    line({x, p.top}, {x, p.bottom}, ChartInk::Operating, 1.4, LineStyle::DashDot);
  }
}

// The starts tried for a label of the given width beside a ray ending at end.
void Builder::rayCandidates(ChartPoint end, double width, std::vector<ChartPoint>& out) const {
  const ChartRect& p = c_.plot;
  out.clear();
  const double w = width, up = kChartAscent * kLabelSize, down = kChartDescent * kLabelSize;
  for (double t = 0.97; t > 0.15; t -= 0.05) {
    const ChartPoint at{p.left + t * (end.x - p.left), p.bottom + t * (end.y - p.bottom)};
    const double middle = at.y + (up - down) / 2;
    for (const ChartPoint start : {ChartPoint{at.x + 3, middle}, ChartPoint{at.x - 3 - w, middle},
                                   ChartPoint{at.x - w / 2, at.y - 3 - down}, ChartPoint{at.x - w / 2, at.y + 3 + up},
                                   // A rising line leaves the upper left and the lower right free.
                                   ChartPoint{at.x - 3 - w, at.y - 3 - down}, ChartPoint{at.x + 3, at.y + 3 + up}}) {
      out.push_back(start);
    }
  }
}

void Builder::placeLabels(std::vector<Note>& notes) {
  ChartDescription& c = c_;
  const ChartRect& p = c.plot;
  const SpeedAnalysis& a = a_;
  const double up = kChartAscent * kLabelSize, down = kChartDescent * kLabelSize;
  tints_.clear();
  for (const auto& band : c.bands) {
    if (band.ink != ChartInk::OperatingRange) tints_.push_back(band.box);
  }

  // Running speeds first: marks too close to label apart share one label.
  const std::vector<RunningMark> marks = runningMarks(a);
  std::vector<std::vector<RunningMark>> groups;
  for (const auto& mark : marks) {
    if (!groups.empty()) {
      const RunningMark& last = groups.back().back();
      const double room = std::max(ChartTextWidth(last.text + " rpm", kLabelSize),
                                   ChartTextWidth(mark.text + " rpm", kLabelSize)) + 8;
      if (c.xOf(std::min(mark.rpm, c.xMax)) - c.xOf(std::min(last.rpm, c.xMax)) < room) {
        groups.back().push_back(mark);
        continue;
      }
    }
    groups.push_back({mark});
  }
  for (const auto& group : groups) {
    std::string text;
    for (const auto& mark : group) {
      if (!text.empty() && text == mark.text) continue;
      text += (text.empty() ? "" : " / ") + mark.text;
    }
    const ChartLabel base = makeLabel(0, 0, text + " rpm", kLabelSize, ChartInk::Operating);
    const double first = c.xOf(std::clamp(group.front().rpm, 0.0, c.xMax));
    const double last = c.xOf(std::clamp(group.back().rpm, 0.0, c.xMax));
    starts_.clear();
    for (double baseline = p.top + kInset + kGap + up + 1; baseline < p.bottom - down - kInset; baseline += 9) {
      for (const double x : {last + 3, first - 3 - base.width}) starts_.push_back({x, baseline});
    }
    tryPlace(base, starts_);  // the legend names every running speed
  }

  // Lockout bands: the limits below the band, else above it.
  const double crit = a.critSpeed;
  const bool hasCrit = !a.contactFactory && crit > 0 && std::isfinite(crit);
  if (hasCrit && a.fanBlades > 0) {
    const double bandTop = c.yOf(std::min(1.1 * crit, c.yMax)), bandBottom = c.yOf(0.9 * crit);
    for (const auto& band : a.bands) {
      const ChartInk ink = conflict(band) ? ChartInk::Conflict : ChartInk::Text;
      const std::string text = bandText(band);
      if (band.lowRpm >= c.xMax) {
        notes.push_back({text + " (beyond the chart)", ink});
        continue;
      }
      const ChartLabel base = makeLabel(0, 0, text, kLabelSize, ink);
      const double left = c.xOf(band.lowRpm), right = c.xOf(std::min(band.highRpm, c.xMax));
      // The nearest free place wins: a row further from the band costs as
      // much as a slide of 12 points beyond its ends. Slides within the
      // label's own width are tried first, the rest of the plot after.
      const double centred = (left + right - base.width) / 2;
      // The candidates are tried in the order of their cost, the first made
      // first among equals. Those of a row cost at least 12 a row, so the
      // rows are made one by one: once a row is made, every candidate made
      // so far that costs no more than the next row's least is in its final
      // place in that order and is tried before the next row is made.
      auto byCost = [](const auto& l, const auto& r) { return l.first < r.first; };
      std::vector<std::pair<double, ChartPoint>> ranked;
      auto attempt = [&](double fromShift, double toShift) {
        ranked.clear();
        beginPlace(base);
        for (int row = 0; row < 8; ++row) {
          const auto made = static_cast<std::ptrdiff_t>(ranked.size());
          for (const double baseline : {bandBottom + kGap + 1 + up + row * 9.0, bandTop - kGap - 1 - down - row * 9.0}) {
            for (double shift = fromShift; shift < toShift; shift += 6) {
              for (const double x : {centred - shift, centred + shift}) {
                const ChartPoint at{std::clamp(x, p.left + kInset + kGap, p.right - kInset - kGap - base.width),
                                    baseline};
                if (at.x != x && std::abs(at.x - x) > 6) continue;  // clamped: tried already
                const double off = std::abs(at.x + base.width / 2 - (left + right) / 2);
                const double beyond = std::max(0.0, off - std::max(0.0, (right - left - base.width) / 2));
                ranked.push_back({beyond + row * 12.0 + (baseline < bandTop ? 1 : 0), at});
                if (shift == 0) break;
              }
            }
          }
          std::stable_sort(ranked.begin() + made, ranked.end(), byCost);
          std::inplace_merge(ranked.begin(), ranked.begin() + made, ranked.end(), byCost);
          const double nextRow = row + 1 < 8 ? (row + 1) * 12.0 : std::numeric_limits<double>::infinity();
          size_t tried = 0;
          for (; tried < ranked.size() && ranked[tried].first <= nextRow; ++tried) {
            if (considerPlace(ranked[tried].second)) return endPlace();
          }
          ranked.erase(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(tried));
        }
        return endPlace();
      };
      const double near = std::ceil((base.width + (right - left) / 2 + 6) / 6) * 6;
      if (!attempt(0, near) && !attempt(near, p.width() + 6)) notes.push_back({text, ink});
    }
  }

  if (hasCrit) {
    const double bandTop = c.yOf(std::min(1.1 * crit, c.yMax)), bandBottom = c.yOf(0.9 * crit);
    const ChartLabel base = makeLabel(0, 0, "critical speed " + WholeText(crit) + " cpm", kLabelSize,
                                      ChartInk::Critical);
    starts_.clear();
    for (const double baseline : {bandTop - kGap - 1 - down, bandBottom + kGap + 1 + up, bandTop - 10 - down,
                                  bandBottom + 10 + up}) {
      for (double x = p.left + kInset + kGap; x + base.width < p.right - kInset; x += 12) {
        starts_.push_back({x, baseline});
      }
    }
    tryPlace(base, starts_);  // the legend gives the critical speed
  }

  bool rayMoved = false;
  for (const auto& [end, text] : rays_) {
    const bool shaft = text.rfind("shaft", 0) == 0;
    const ChartLabel base = makeLabel(0, 0, text, kLabelSize, shaft ? ChartInk::Shaft : ChartInk::BladePass);
    rayCandidates(end, base.width, starts_);
    if (!tryPlace(base, starts_) && !shaft) rayMoved = true;
  }
  if (rayMoved) notes.push_back({"Blade pass lines from the shallowest: 1X / 2X / 3X", ChartInk::BladePass});

  if (a.contactFactory) {
    const ChartLabel base = makeLabel(0, 0, a.contactFactoryText, 10, ChartInk::Critical);
    starts_.clear();
    for (double fy : {0.5, 0.35, 0.65, 0.2, 0.8}) {
      for (double fx : {0.5, 0.3, 0.15, 0.05}) {
        starts_.push_back({p.left + fx * (p.width() - base.width), p.top + fy * p.height()});
      }
    }
    if (!tryPlace(base, starts_)) notes.push_back({a.contactFactoryText, ChartInk::Critical});
  } else if (hasCrit && a.fanBlades <= 0) {
    notes.push_back({"Blade count not given: the bands of 2 to 12 blades are in the table", ChartInk::Text});
  }
}

// Grid lines stop short of every label inside the plot.
void Builder::breakGrid() {
  std::vector<ChartRect> boxes;
  for (const auto& l : c_.labels) {
    if (c_.plot.contains(l.box())) boxes.push_back(l.box().grown(kGap));
  }
  for (const auto& g : grid_) {
    const bool vertical = g.from.x == g.to.x;
    std::vector<std::pair<double, double>> pieces{{vertical ? g.from.y : g.from.x, vertical ? g.to.y : g.to.x}};
    for (const auto& b : boxes) {
      const double across = vertical ? g.from.x : g.from.y;
      if (across < (vertical ? b.left : b.top) || across > (vertical ? b.right : b.bottom)) continue;
      const double lo = vertical ? b.top : b.left, hi = vertical ? b.bottom : b.right;
      std::vector<std::pair<double, double>> next;
      for (const auto& [s, e] : pieces) {
        if (hi <= s || lo >= e) {
          next.push_back({s, e});
          continue;
        }
        if (lo > s) next.push_back({s, lo});
        if (hi < e) next.push_back({hi, e});
      }
      pieces = std::move(next);
    }
    for (const auto& [s, e] : pieces) {
      if (vertical) c_.lines.push_back({{g.from.x, s}, {g.from.x, e}, g.ink, g.width});
      else c_.lines.push_back({{s, g.from.y}, {e, g.from.y}, g.ink, g.width});
    }
  }
}

ChartDescription Builder::build(int legendRows, std::vector<Note>& notes) {
  c_ = ChartDescription{};
  obstacles_.clear();
  placed_.clear();
  grid_.clear();
  rays_.clear();
  notes.clear();
  ChartDescription& c = c_;
  c.xMax = xAxis_.max;
  c.yMax = yAxis_.max;
  if (a_.supplyHz && a_.synchronousRpm > 0) {
    c.hzScale = true;
    hzPerRpm_ = *a_.supplyHz / a_.synchronousRpm;
    if (!hzAxis_) hzAxis_ = axisFor(c.xMax * hzPerRpm_);
  }

  double widestY = 0;
  for (const auto& text : yAxis_.texts) widestY = std::max(widestY, ChartTextWidth(text, kTickSize));
  double lastX = ChartTextWidth(WholeText(xAxis_.max), kTickSize);
  if (c.hzScale) {
    // A frequency tick may stand at the right edge too.
    for (const auto& text : hzAxis_->texts) lastX = std::max(lastX, ChartTextWidth(text, kTickSize));
  }
  c.plot.left = kEdge + kAxisTitleSize + 4 + widestY + kTickLength + kGap + 0.5;
  c.plot.right = c.width - kEdge - std::max(6.0, lastX / 2 + 1);
  c.plot.top = c.hzScale ? 44 : 22;
  const double legendTop = 30;  // below the plot: tick texts and the axis title first
  c.plot.bottom = std::max(c.plot.top + kMinPlotHeight, c.height - kEdge - legendTop - legendRows * kRowStep);
  c.height = std::max(c.height, c.plot.bottom + legendTop + legendRows * kRowStep + kEdge);

  ChartLabel title = makeLabel(0, 4 + kChartAscent * kTitleSize, "Interference chart", kTitleSize, ChartInk::Text);
  title.at.x = (c.width - title.width) / 2;
  c.labels.push_back(title);

  dataLines();
  frameAndAxes();
  placeLabels(notes);
  breakGrid();
  for (const auto& l : obstacles_) c.lines.push_back(l);
  const ChartRect& p = c.plot;
  for (const auto& [from, to] : {std::pair{ChartPoint{p.left, p.top}, ChartPoint{p.right, p.top}},
                                 {ChartPoint{p.right, p.top}, ChartPoint{p.right, p.bottom}},
                                 {ChartPoint{p.right, p.bottom}, ChartPoint{p.left, p.bottom}},
                                 {ChartPoint{p.left, p.bottom}, ChartPoint{p.left, p.top}}}) {
    c.lines.push_back({from, to, ChartInk::Axis, 0.8});
  }
  return c;
}

std::vector<LegendEntry> legendEntries(const SpeedAnalysis& a, const ChartDescription& c) {
  std::vector<LegendEntry> out;
  const std::vector<RunningMark> marks = runningMarks(a);
  std::string speeds;
  for (const auto& m : marks) speeds += (speeds.empty() ? "" : " / ") + m.text;
  if (a.variable && marks.size() == 2) {
    out.push_back({Sample::LineOnTint, ChartInk::Operating, LineStyle::DashDot, 1.4,
                   "Speed range " + marks[0].text + " to " + marks[1].text + " rpm", ChartInk::OperatingRange});
  } else if (!marks.empty()) {
    out.push_back({Sample::Line, ChartInk::Operating, LineStyle::DashDot, 1.4,
                   (marks.size() > 1 ? "Running speeds " : "Running speed ") + speeds + " rpm"});
  }
  const bool hasCrit = !a.contactFactory && a.critSpeed > 0 && std::isfinite(a.critSpeed);
  if (!hasCrit) return out;
  out.push_back({Sample::LineOnTint, ChartInk::Critical, LineStyle::Solid, 1.6,
                 "Critical speed " + WholeText(a.critSpeed) + " cpm with +/- 10 % tinted", ChartInk::CriticalBand});
  out.push_back({Sample::Line, ChartInk::Shaft, LineStyle::Dashed, 1, "Shaft 1X: once a turn"});
  if (a.fanBlades > 0 && a.ratio > 0) {
    out.push_back({Sample::Line, ChartInk::BladePass, LineStyle::Solid, 1,
                   "Blade pass 1X / 2X / 3X (" + std::to_string(a.fanBlades) + " blades)"});
  }
  bool lockout = false, conflicting = false;
  for (const auto& band : c.bands) {
    lockout = lockout || band.ink == ChartInk::Lockout;
    conflicting = conflicting || band.ink == ChartInk::Conflict;
  }
  if (lockout) {
    out.push_back({Sample::Hatched, ChartInk::Lockout, LineStyle::Solid, 0.6, "Lockout band: blade pass on the critical speed"});
  }
  if (conflicting) {
    out.push_back({Sample::CrossHatched, ChartInk::Conflict, LineStyle::Solid, 0.6, "Lockout band holding a running speed"});
  }
  return out;
}

// One text of the legend, a column wide or the whole width.
struct LegendItem {
  const LegendEntry* entry = nullptr;  // none: a note
  std::string text;
  ChartInk ink = ChartInk::Text;
  bool wide = false;
};

// The legend's texts in reading order, long ones on a row of their own,
// notes wider than the canvas wrapped at spaces.
std::vector<LegendItem> legendItems(const std::vector<LegendEntry>& entries, const std::vector<Note>& notes,
                                    double columnWidth, double fullWidth) {
  std::vector<LegendItem> items;
  for (const auto& e : entries) {
    const bool wide = kSampleWidth + 4 + ChartTextWidth(e.text, kNoteSize) > columnWidth - 6;
    items.push_back({&e, e.text, e.ink, wide});
  }
  for (const auto& n : notes) {
    std::string rest = n.text;
    while (ChartTextWidth(rest, kNoteSize) > fullWidth) {
      size_t cut = rest.size();
      while (cut > 0 && (rest[cut - 1] != ' ' || ChartTextWidth(rest.substr(0, cut - 1), kNoteSize) > fullWidth)) --cut;
      if (cut == 0) break;
      items.push_back({nullptr, rest.substr(0, cut - 1), n.ink, true});
      rest = rest.substr(cut);
    }
    items.push_back({nullptr, rest, n.ink, ChartTextWidth(rest, kNoteSize) > columnWidth - 6});
  }
  return items;
}

// Places the items two to a row; returns the rows used. With draw, adds the
// samples and texts to the chart, the first row's baseline at top.
int layLegend(const std::vector<LegendItem>& items, ChartDescription* c, double top, double left, double column) {
  int row = 0, slot = 0;
  for (const auto& item : items) {
    if (item.wide && slot == 1) {
      ++row;
      slot = 0;
    }
    const double x = left + slot * column;
    const double baseline = top + row * kRowStep;
    if (c) {
      double textX = x;
      if (const LegendEntry* e = item.entry) {
        const double middle = baseline - 2.6;
        const ChartRect swatch{x, baseline - 6.6, x + kSampleWidth, baseline + 1.2};
        switch (e->sample) {
          case Sample::Line:
            c->lines.push_back({{x, middle}, {x + kSampleWidth, middle}, e->ink, e->lineWidth, e->style});
            break;
          case Sample::LineOnTint:
            c->bands.push_back({swatch, e->tint});
            c->lines.push_back({{x, middle}, {x + kSampleWidth, middle}, e->ink, e->lineWidth, e->style});
            break;
          case Sample::Hatched:
          case Sample::CrossHatched:
            c->bands.push_back({swatch, e->ink});
            hatch(swatch, e->ink, e->sample == Sample::CrossHatched, c->lines);
            break;
        }
        textX = x + kSampleWidth + 4;
      }
      c->labels.push_back(makeLabel(textX, baseline, item.text, kNoteSize,
                                    item.entry ? ChartInk::Text : item.ink));
    }
    if (item.wide || slot == 1) {
      ++row;
      slot = 0;
    } else {
      slot = 1;
    }
  }
  return row + (slot == 1 ? 1 : 0);
}

}  // namespace

ChartDescription DescribeChart(const SpeedAnalysis& a) {
  // The axis holds every running speed: a job from a file may give a
  // two-speed or variable motor's other speed above the nameplate speed.
  const double highest = HighestRunningSpeed(a);
  const double motor = highest > 0 && std::isfinite(highest) ? highest : 1;
  const double crit = std::isfinite(a.critSpeed) ? a.critSpeed : 0;
  const Axis x = axisFor(motor * 1.1);
  const Axis y = axisFor(std::max(crit * 1.25, x.max));
  Builder builder(a, x, y);
  const double left = kEdge, fullWidth = kChartWidth - 2 * kEdge, column = fullWidth / 2;

  // The legend's rows set the plot's height, and what the plot cannot hold
  // lands in the legend: grow the legend until the notes fit.
  int rows = 0;
  std::vector<Note> notes;
  std::vector<LegendEntry> entries;
  ChartDescription chart;
  for (int round = 0; round < 12; ++round) {
    chart = builder.build(rows, notes);
    entries = legendEntries(a, chart);
    const int needed = layLegend(legendItems(entries, notes, column, fullWidth), nullptr, 0, left, column);
    if (needed <= rows) break;
    rows = needed;
  }
  const double top = chart.plot.bottom + 30 + kChartAscent * kNoteSize + 1;
  const int used = layLegend(legendItems(entries, notes, column, fullWidth), &chart, top, left, column);
  // Only when the plot is already as small as it may be does the canvas grow.
  chart.height = std::max(chart.height, top + (used - 1) * kRowStep + kChartDescent * kNoteSize + kEdge);
  return chart;
}

}  // namespace korvash
