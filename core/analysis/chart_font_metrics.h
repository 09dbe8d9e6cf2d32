#pragma once
// The chart's one font, DejaVu Sans, as the chart description measures it:
// advance widths of the printable ASCII characters (every text of the chart
// is ASCII), taken from the font file by scripts/chart_font_metrics.py, and
// the heights a line of text covers. Every renderer draws with this font
// without kerning, so a text is as wide on the screen, the sheet and in SVG as
// the description reckoned.

#include <string>

namespace korvash {

inline constexpr const char* kChartFontFamily = "DejaVu Sans";

// Of the font size: the top of digits, capitals and ascenders (1556/2048) and
// the bottom of descenders (483/2048), rounded outwards.
inline constexpr double kChartAscent = 0.76;
inline constexpr double kChartDescent = 0.24;

// The advance of a text at a size in points. A character outside the table
// counts one em, wider than any of the table's but '@'.
double ChartTextWidth(const std::string& utf8, double size);

namespace chart_font {
inline constexpr int kUnitsPerEm = 2048;
inline constexpr int kFallbackAdvance = 2048;
extern const unsigned short kAsciiAdvance[95];  // U+0020 .. U+007E
}  // namespace chart_font

}  // namespace korvash
