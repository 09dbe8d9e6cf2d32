#include "sheet/analysis_page.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/analysis/analysis_text.h"
#include "core/analysis/plain_number.h"
#include "core/analysis/speed_chart.h"
#include "core/files/whole_file.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"

namespace korvash {

namespace {

constexpr const char* kStandardFontResource = "/Helv";
constexpr double kMargin = 36;
constexpr double kChartTop = 162;  // the chart's canvas, from the page's top

std::string n(double value) { return PlainFixed(value, 2); }

// Draws into one content stream, y measured from the page's top.
class Page {
 public:
  explicit Page(const SheetFont* font) : font_(font) {}

  double width(const std::string& text, double size) const {
    if (!font_) return 0.5 * size * static_cast<double>(text.size());
    double sum = 0;
    for (const char32_t c : Utf8ToCodePoints(text)) sum += font_->advance(font_->glyphFor(c));
    return sum * size / 1000;
  }

  // anchor: 0 start, 1 middle, 2 end.
  void text(double x, double top, const std::string& body, double size, ChartColour colour = {0, 0, 0, 1},
            int anchor = 0, bool upright = false) {
    const double w = width(body, size);
    const double shift = anchor == 1 ? w / 2 : anchor == 2 ? w : 0;
    out_ += "BT " + fill(colour) + (font_ ? sheet::kUnicodeFontResource : kStandardFontResource) + " " + n(size) +
            " Tf ";
    if (upright) {
      out_ += "0 1 -1 0 " + n(x) + " " + n(y(top) - shift) + " Tm ";
    } else {
      out_ += "1 0 0 1 " + n(x - shift) + " " + n(y(top)) + " Tm ";
    }
    out_ += encoded(body) + " Tj ET\n";
  }

  void line(double x0, double t0, double x1, double t1, ChartColour colour, double lineWidth, bool dashed) {
    out_ += stroke(colour) + n(lineWidth) + " w " + (dashed ? "[4 3] 0 d " : "[] 0 d ") + n(x0) + " " + n(y(t0)) +
            " m " + n(x1) + " " + n(y(t1)) + " l S\n";
  }

  void box(double x0, double t0, double x1, double t1, ChartColour colour) {
    out_ += fill(colour) + n(std::min(x0, x1)) + " " + n(y(std::max(t0, t1))) + " " + n(std::abs(x1 - x0)) + " " +
            n(std::abs(t1 - t0)) + " re f\n";
  }

  void frame(double x0, double t0, double x1, double t1) {
    out_ += "0 0 0 RG 0.8 w [] 0 d " + n(x0) + " " + n(y(t1)) + " " + n(x1 - x0) + " " + n(t1 - t0) + " re S\n";
  }

  void clip(double x0, double t0, double x1, double t1) {
    out_ += "q " + n(x0) + " " + n(y(t1)) + " " + n(x1 - x0) + " " + n(t1 - t0) + " re W n\n";
  }
  void unclip() { out_ += "Q\n"; }

  const std::string& content() const { return out_; }

 private:
  static double y(double top) { return sheet::kPageHeight - top; }

  // A fill is mixed with the white paper by its opacity.
  static std::string rgb(ChartColour c) {
    auto mix = [&](int v) { return (v * c.opacity + 255 * (1 - c.opacity)) / 255; };
    return n(mix(c.red)) + " " + n(mix(c.green)) + " " + n(mix(c.blue));
  }
  static std::string fill(ChartColour c) { return rgb(c) + " rg "; }
  static std::string stroke(ChartColour c) { return rgb({c.red, c.green, c.blue, 1}) + " RG "; }

  std::string encoded(const std::string& body) const {
    if (font_) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string hex = "<";
      for (const char32_t c : Utf8ToCodePoints(body)) {
        const unsigned g = font_->glyphFor(c);
        for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(g >> shift) & 0xF];
      }
      return hex + ">";
    }
    std::string literal = "(";
    for (const char c : body) {
      if (c == '(' || c == ')' || c == '\\') literal += '\\';
      literal += c;
    }
    return literal + ")";
  }

  const SheetFont* font_;
  std::string out_;
};

// The chart description's canvas drawn at its own size in points, its top
// left corner at (left, top) from the page's top left; returns the bottom.
// Dashes are drawn as the solid pieces of the description's pattern, and each
// text is set at the width the description measured.
double drawChart(Page& page, const ChartDescription& c, double left, double top) {
  auto px = [&](double x) { return left + x; };
  auto py = [&](double y) { return top + y; };
  for (const auto& band : c.bands) {
    page.box(px(band.box.left), py(band.box.top), px(band.box.right), py(band.box.bottom), ColourOf(band.ink));
  }
  for (const auto& l : c.lines) {
    const std::vector<double> pattern = DashPattern(l.style);
    const double dx = l.to.x - l.from.x, dy = l.to.y - l.from.y, length = std::hypot(dx, dy);
    if (pattern.empty() || length == 0) {
      page.line(px(l.from.x), py(l.from.y), px(l.to.x), py(l.to.y), ColourOf(l.ink), l.width, false);
      continue;
    }
    size_t i = 0;
    for (double at = 0; at < length; at += pattern[i], i = (i + 1) % pattern.size()) {
      if (i % 2 == 1) continue;  // a gap
      const double end = std::min(length, at + pattern[i]);
      page.line(px(l.from.x + dx * at / length), py(l.from.y + dy * at / length), px(l.from.x + dx * end / length),
                py(l.from.y + dy * end / length), ColourOf(l.ink), l.width, false);
    }
  }
  for (const auto& label : c.labels) {
    // The embedded DejaVu Sans measures as the description did; the standard
    // font of a form without it is brought to the same width.
    const double natural = page.width(label.text, label.size);
    const double size =
        natural > 0 ? label.size * std::clamp(label.width / natural, 0.85, 1.15) : label.size;
    const ChartColour ink = ColourOf(label.ink);
    page.text(px(label.at.x), py(label.at.y), label.text, size, {ink.red, ink.green, ink.blue, 1}, 0, label.upright);
  }
  return top + c.height;
}

void drawTable(Page& page, const AnalysisTable& table, double top) {
  // Right edges of the number columns, then the two word columns from their left.
  static constexpr double kRight[] = {66, 96, 138, 174, 212, 246, 284, 318, 354};
  static constexpr double kWordLeft[] = {362, 400};
  // A long table (the 33 bands of an unknown blade count) sets smaller and
  // keeps every row on one line, so it ends above the page's foot.
  const bool longTable = table.rows.size() > 12;
  const double size = longTable ? 5.5 : 7;
  const double step = size + (longTable ? 1.5 : 2.5);
  const double flagsWidth = sheet::kPageWidth - kMargin - kWordLeft[1];
  // Returns the lines the row took: flags that do not fit go one to a line.
  auto row = [&](const std::vector<std::string>& cells, double at) {
    for (size_t c = 0; c < 9 && c < cells.size(); ++c) page.text(kRight[c], at, cells[c], size, {0, 0, 0, 1}, 2);
    if (cells.size() > 9) page.text(kWordLeft[0], at, cells[9], size);
    if (cells.size() <= 10) return 1;
    const double flagsSize = page.width(cells[10], size);
    if (flagsSize <= flagsWidth || longTable) {
      page.text(kWordLeft[1], at, cells[10], flagsSize <= flagsWidth ? size : size * flagsWidth / flagsSize);
      return 1;
    }
    int lines = 0;
    for (size_t from = 0; from <= cells[10].size();) {
      const size_t end = std::min(cells[10].find("; ", from), cells[10].size());
      page.text(kWordLeft[1], at + lines++ * step, cells[10].substr(from, end - from), size);
      from = end + 2;
    }
    return lines;
  };
  row(table.headers, top);
  page.line(kMargin, top + 2.5, sheet::kPageWidth - kMargin, top + 2.5, {0, 0, 0, 1}, 0.5, false);
  double at = top + step + 1;
  for (const auto& cells : table.rows) at += step * row(cells, at);
}

}  // namespace

std::string AnalysisPageContent(const SpeedAnalysis& analysis, const LocaleMarkers& markers, const SheetFont* font) {
  Page page(font);
  page.text(kMargin, 52, kAnalysisPageTitle, 16);
  double at = 72;
  for (const auto& line : SummaryLines(analysis, markers)) {
    page.text(kMargin, at, line, 8);
    at += 10.5;
  }
  at += 2;
  for (const auto& line : MarginLines(analysis, markers)) {
    page.text(kMargin, at, line, 7);
    at += 9;
  }
  drawChart(page, DescribeChart(analysis), kMargin, kChartTop);
  const AnalysisTable table = BandTable(analysis, markers);
  if (!table.rows.empty()) {
    page.text(kMargin, 468, "Lockout bands (motor rpm, fan rpm and drive output Hz; +/- 10 % of each speed)", 8);
    drawTable(page, table, 482);
  }
  return page.content();
}

bool AddAnalysisPage(QPDF& pdf, const SpeedAnalysis& analysis, const LocaleMarkers& markers, std::string& error) {
  try {
    auto fontObject = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
    std::string fontError;
    const std::optional<SheetFont> font =
        fontObject.isDictionary() ? SheetFont::FromPdfFont(fontObject, fontError) : std::nullopt;

    auto fonts = QPDFObjectHandle::newDictionary();
    if (font) {
      fonts.replaceKey(sheet::kUnicodeFontResource, fontObject);
    } else {
      fonts.replaceKey(kStandardFontResource,
                       QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                               "/Encoding /WinAnsiEncoding >>"));
    }
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    const std::string content = AnalysisPageContent(analysis, markers, font ? &*font : nullptr);
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + n(sheet::kPageWidth) + " " + n(sheet::kPageHeight) + "] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    // The page joins the document last, once everything it needs is made: a
    // failure before leaves the document as it was.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool AppendAnalysisPage(const std::string& sheetPath, const SpeedAnalysis& analysis, const LocaleMarkers& markers,
                        std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(sheetPath, kFormFileLimit, PathKind::UserChosen, bytes, error)) return false;
  QPDF pdf;
  std::string written;
  try {
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(sheetPath.c_str(), bytes.data(), bytes.size());
    if (!AddAnalysisPage(pdf, analysis, markers, error)) return false;
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The two pages were written moments ago: their streams are copied as
    // they are, not decoded and compressed again.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    written.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return WriteWholeFile(sheetPath, written, PathKind::UserChosen, error);
}

}  // namespace korvash
