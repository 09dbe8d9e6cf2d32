#include "core/analysis/chart_svg.h"

#include "core/analysis/plain_number.h"

namespace korvash {
namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 420;
constexpr ChartFrame kFrame{64, 34, 552, 326};

std::string n(double value) { return PlainFixed(value, 2); }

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

const char* anchorOf(LabelAnchor anchor) {
  switch (anchor) {
    case LabelAnchor::Start: return "start";
    case LabelAnchor::Middle: return "middle";
    case LabelAnchor::End: return "end";
  }
  return "start";
}

std::string text(double x, double y, const std::string& body, double size, const std::string& fill,
                 const char* anchor, const std::string& extra = {}) {
  return "<text x=\"" + n(x) + "\" y=\"" + n(y) + "\" font-size=\"" + n(size) + "\" fill=\"" + fill +
         "\" text-anchor=\"" + anchor + "\"" + extra + ">" + escaped(body) + "</text>\n";
}

}  // namespace

std::string ChartSvg(const ChartDescription& c) {
  const ChartFrame& f = kFrame;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(kWidth) + "\" height=\"" + n(kHeight) +
         "\" viewBox=\"0 0 " + n(kWidth) + " " + n(kHeight) + "\" font-family=\"sans-serif\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + n(kWidth) + "\" height=\"" + n(kHeight) + "\" fill=\"white\"/>\n";
  out += text(kWidth / 2, 18, c.title, 12, "black", "middle", " font-weight=\"bold\"");
  out += "<clipPath id=\"plot\"><rect x=\"" + n(f.left) + "\" y=\"" + n(f.top) + "\" width=\"" + n(f.width) +
         "\" height=\"" + n(f.height) + "\"/></clipPath>\n<g clip-path=\"url(#plot)\">\n";
  for (const auto& band : c.bands) {
    const double x0 = f.xOf(c, band.low.x), x1 = f.xOf(c, band.high.x);
    const double y0 = f.yOf(c, band.high.y), y1 = f.yOf(c, band.low.y);
    out += "<rect x=\"" + n(x0) + "\" y=\"" + n(y0) + "\" width=\"" + n(x1 - x0) + "\" height=\"" + n(y1 - y0) +
           "\" fill=\"" + rgb(band.ink) + "\" fill-opacity=\"" + n(ColourOf(band.ink).opacity) + "\"/>\n";
  }
  for (const auto& line : c.lines) {
    out += "<line x1=\"" + n(f.xOf(c, line.from.x)) + "\" y1=\"" + n(f.yOf(c, line.from.y)) + "\" x2=\"" +
           n(f.xOf(c, line.to.x)) + "\" y2=\"" + n(f.yOf(c, line.to.y)) + "\" stroke=\"" + rgb(line.ink) +
           "\" stroke-width=\"" + n(line.width) + "\"" + (line.dashed ? " stroke-dasharray=\"4 3\"" : "") + "/>\n";
  }
  out += "</g>\n";
  out += "<rect x=\"" + n(f.left) + "\" y=\"" + n(f.top) + "\" width=\"" + n(f.width) + "\" height=\"" + n(f.height) +
         "\" fill=\"none\" stroke=\"" + rgb(ChartInk::Axis) + "\"/>\n";
  for (size_t i = 0; i < c.xTicks.size(); ++i) {
    out += text(f.xOf(c, c.xTicks[i]), f.top + f.height + 12, c.xTickTexts[i], 8, "black", "middle");
  }
  for (size_t i = 0; i < c.yTicks.size(); ++i) {
    out += text(f.left - 4, f.yOf(c, c.yTicks[i]) + 3, c.yTickTexts[i], 8, "black", "end");
  }
  out += text(f.left + f.width / 2, f.top + f.height + 28, c.xTitle, 9, "black", "middle");
  const double yTitleX = 14, yTitleY = f.top + f.height / 2;
  out += text(yTitleX, yTitleY, c.yTitle, 9, "black", "middle",
              " transform=\"rotate(-90 " + n(yTitleX) + " " + n(yTitleY) + ")\"");
  for (const auto& label : c.labels) {
    out += text(f.xOf(c, label.at.x) + label.dx, f.yOf(c, label.at.y) - label.dy, label.text, label.size,
                rgb(label.ink), anchorOf(label.anchor));
  }
  out += "</svg>\n";
  return out;
}

}  // namespace korvash
