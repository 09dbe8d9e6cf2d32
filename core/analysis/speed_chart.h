#pragma once
// The interference chart of a speed analysis, laid out once, so that the
// window, the sheet page and the SVG file draw exactly the same chart. The
// description places everything on a canvas of kChartWidth x kChartHeight
// points (origin top left, y down): the plot's tints, every line (already
// clipped to the plot, grid lines already broken around the labels) and
// every text with its measured width, so a renderer only scales the canvas
// uniformly and draws the elements in order: bands, lines, labels.
//
// The layout keeps every text readable: no two texts overlap, no text
// straddles the plot's frame, and no drawn line runs through a text. A label
// that finds no free place beside its mark moves into the legend's notes.
// Colour is never the only cue: the lines differ in style, lockout bands are
// hatched (cross-hatched when they hold a running speed), and the legend says
// in words what each stands for.

#include <string>
#include <vector>

#include "core/analysis/chart_font_metrics.h"
#include "core/analysis/speed_analysis.h"

namespace korvash {

inline constexpr double kChartWidth = 540;   // points
inline constexpr double kChartHeight = 300;  // points

enum class ChartInk {
  Axis,
  Grid,
  Critical,      // the critical speed line
  CriticalBand,  // its +/- 10 % band
  Shaft,         // the shaft's 1X line
  BladePass,     // the blade pass 1X, 2X, 3X lines
  Operating,     // running speed marks
  OperatingRange,
  Lockout,       // a lockout band: tint and hatching
  Conflict,      // a lockout band that holds a running speed
  Text,
};

struct ChartColour {
  int red, green, blue;
  double opacity;  // fills; lines and texts are opaque
};
ChartColour ColourOf(ChartInk ink);

struct ChartPoint {
  double x = 0;
  double y = 0;
};

struct ChartRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  // Shares area with the other (touching edges do not count).
  bool overlaps(const ChartRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool contains(const ChartRect& o) const {
    return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
  }
  ChartRect grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// Whether the segment crosses or touches the inside of the rectangle.
bool SegmentCrosses(ChartPoint from, ChartPoint to, const ChartRect& box);

enum class LineStyle { Solid, Dashed, DashDot, Dotted };

// On and off lengths in points, starting with a dash; empty for a solid line.
std::vector<double> DashPattern(LineStyle style);

struct ChartLine {
  ChartPoint from;  // canvas points
  ChartPoint to;
  ChartInk ink = ChartInk::Axis;
  double width = 1;  // points
  LineStyle style = LineStyle::Solid;
};

struct ChartBand {
  ChartRect box;  // canvas points; a tint only, its hatching is among the lines
  ChartInk ink = ChartInk::Lockout;
};

struct ChartLabel {
  // The start of the text's baseline in canvas points. An upright text is
  // turned a quarter anticlockwise: it reads upwards from this point.
  ChartPoint at;
  std::string text;
  ChartInk ink = ChartInk::Text;
  double size = 7.5;   // points
  double width = 0;    // its advance in DejaVu Sans at that size
  bool upright = false;

  // The area its glyphs cover: the advance by the ascent and descent.
  ChartRect box() const;
};

struct ChartDescription {
  double width = kChartWidth;
  double height = kChartHeight;
  ChartRect plot;     // the frame: motor rpm 0 .. xMax across, cpm 0 .. yMax up
  double xMax = 1;    // motor rpm at the plot's right edge
  double yMax = 1;    // cycles per minute at its top
  bool hzScale = false;  // the drive output frequency scale along the top
  std::vector<ChartBand> bands;
  std::vector<ChartLine> lines;
  std::vector<ChartLabel> labels;

  double xOf(double rpm) const { return plot.left + rpm / xMax * plot.width(); }
  double yOf(double cpm) const { return plot.bottom - cpm / yMax * plot.height(); }
};

// The chart of the analysis. Its texts hold whole numbers only, so they read
// the same under every decimal marker.
ChartDescription DescribeChart(const SpeedAnalysis& analysis);

}  // namespace korvash
