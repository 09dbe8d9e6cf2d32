#pragma once
// The interference chart of a speed analysis, described once in chart units
// (motor rpm across, cycles per minute up) so that the window, the sheet page
// and the SVG file draw exactly the same lines, bands, marks and labels. A
// renderer maps the plot rectangle [0, xMax] x [0, yMax] onto its own area
// and draws each element in order: bands first, then lines, then labels.

#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"


namespace korvash {

enum class ChartInk {
  Axis,
  Grid,
  Critical,      // the critical speed line
  CriticalBand,  // its +/- 10 % band
  Shaft,         // the shaft's 1X line
  BladePass,     // the blade pass 1X, 2X, 3X lines
  Operating,     // running speed marks
  OperatingRange,
  Lockout,       // a lockout band
  Conflict,      // a lockout band that holds a running speed
  Text,
};

struct ChartColour {
  int red, green, blue;
  double opacity;  // fills; lines are opaque
};
ChartColour ColourOf(ChartInk ink);

struct ChartPoint {
  double x = 0;  // motor rpm
  double y = 0;  // cycles per minute
};

struct ChartLine {
  ChartPoint from;
  ChartPoint to;
  ChartInk ink = ChartInk::Axis;
  double width = 1;  // points
  bool dashed = false;
};

struct ChartBand {
  ChartPoint low;   // lower left corner
  ChartPoint high;  // upper right corner
  ChartInk ink = ChartInk::Lockout;
};

enum class LabelAnchor { Start, Middle, End };

struct ChartLabel {
  ChartPoint at;      // the text's baseline anchor in chart units
  std::string text;
  ChartInk ink = ChartInk::Text;
  LabelAnchor anchor = LabelAnchor::Start;
  double dx = 0;      // offsets in points (y up), so a label stands clear of its mark
  double dy = 0;
  double size = 7;    // points
};

struct ChartDescription {
  double xMax = 1;
  double yMax = 1;
  std::string title;
  std::string xTitle;
  std::string yTitle;
  std::vector<double> xTicks;
  std::vector<double> yTicks;
  std::vector<std::string> xTickTexts;
  std::vector<std::string> yTickTexts;
  std::vector<ChartBand> bands;
  std::vector<ChartLine> lines;
  std::vector<ChartLabel> labels;
};

// The chart of the analysis. Its labels hold whole numbers only, so they read
// the same under every decimal marker.
ChartDescription DescribeChart(const SpeedAnalysis& analysis);

// The map of the plot rectangle onto a device rectangle (points or pixels,
// y growing downwards; a PDF renderer turns the result over itself).
struct ChartFrame {
  double left = 0;
  double top = 0;
  double width = 1;
  double height = 1;
  double xOf(const ChartDescription& c, double x) const { return left + x / c.xMax * width; }
  double yOf(const ChartDescription& c, double y) const { return top + height - y / c.yMax * height; }
};

}  // namespace korvash
