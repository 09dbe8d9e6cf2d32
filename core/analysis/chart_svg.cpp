/*
 * Writes a ChartDescription as SVG text in a fixed order: a white background, the band rectangles,
 * the lines, then the labels in one group. Later items paint over earlier ones, so lines lie on
 * top of bands. Every number passes through n: two places with trailing zeros dropped and a period
 * decimal. Colours come from ColourOf as rgb() triples.
 */
#include "core/analysis/chart_svg.h"

#include "core/analysis/plain_number.h"

namespace korvash {
namespace {

std::string n(double value) { return PlainFixed(value, 2); }

// Escapes the XML special characters for both text content and double-quoted attribute values.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string rgb(ChartInk ink) {
  const ChartColour c = ColourOf(ink);
  return "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// An empty dash pattern adds no attribute, which draws a solid line. A pattern of {4, 2} gives
// stroke-dasharray="4 2", because n drops the trailing zeros.
std::string dashes(LineStyle style) {
  std::string out;
  for (const double d : DashPattern(style)) out += (out.empty() ? "" : " ") + n(d);
  return out.empty() ? out : " stroke-dasharray=\"" + out + "\"";
}

}  // namespace

std::string ChartSvg(const ChartDescription& c) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // One canvas unit is a point; the chart is drawn at its size in print.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(c.width) + "pt\" height=\"" + n(c.height) +
         "pt\" viewBox=\"0 0 " + n(c.width) + " " + n(c.height) + "\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + n(c.width) + "\" height=\"" + n(c.height) + "\" fill=\"white\"/>\n";
  for (const auto& band : c.bands) {
    // Each band's fill opacity comes from its ink, so the background or anything drawn before
    // shows through the band.
    out += "<rect x=\"" + n(band.box.left) + "\" y=\"" + n(band.box.top) + "\" width=\"" + n(band.box.width()) +
           "\" height=\"" + n(band.box.height()) + "\" fill=\"" + rgb(band.ink) + "\" fill-opacity=\"" +
           n(ColourOf(band.ink).opacity) + "\"/>\n";
  }
  for (const auto& line : c.lines) {
    out += "<line x1=\"" + n(line.from.x) + "\" y1=\"" + n(line.from.y) + "\" x2=\"" + n(line.to.x) + "\" y2=\"" +
           n(line.to.y) + "\" stroke=\"" + rgb(line.ink) + "\" stroke-width=\"" + n(line.width) + "\"" +
           dashes(line.style) + "/>\n";
  }
  // The texts in the font the layout measured, without kerning, each held to
  // the width the layout gave it.
  out += "<g font-family=\"" + std::string(kChartFontFamily) +
         "\" style=\"font-kerning:none\" text-rendering=\"geometricPrecision\">\n";
  for (const auto& label : c.labels) {
    out += "<text x=\"" + n(label.at.x) + "\" y=\"" + n(label.at.y) + "\" font-size=\"" + n(label.size) +
           "\" fill=\"" + rgb(label.ink) + "\" textLength=\"" + n(label.width) +
           "\" lengthAdjust=\"spacingAndGlyphs\"";
    // An upright label is rotated -90 degrees about its own anchor point, so it reads from bottom
    // to top.
    if (label.upright) out += " transform=\"rotate(-90 " + n(label.at.x) + " " + n(label.at.y) + ")\"";
    out += ">" + escaped(label.text) + "</text>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace korvash
