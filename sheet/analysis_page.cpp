#include "sheet/analysis_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "core/analysis/analysis_text.h"
#include "core/analysis/plain_number.h"
#include "core/analysis/speed_chart.h"
#include "core/files/whole_file.h"
#include "core/text/windows1252.h"
#include "sheet/flate_stream.h"
#include "sheet/sheet_filler.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "sheet/value_font.h"

namespace korvash {

namespace {

constexpr const char* kStandardFontResource = "/Helv";
constexpr double kMargin = 36;

std::string n(double value) { return PlainFixed(value, 2); }

// Appends n(value) without a string of its own: the pages' content streams
// are thousands of numbers. The same fixed std::to_chars as n(), into a
// buffer on the stack, and n()'s text: trailing zeros and the sign of a zero
// dropped.
void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value) || !(std::fabs(value) < 1e15)) {
    out += n(value);
    return;
  }
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  const char* end = result.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  out += text == "-0" ? std::string_view("0") : text;
}

// The font's glyphs and advances, those of ASCII looked up once for all the
// texts of the pages. glyph and advance need a font; without one the pages
// measure by the byte.
class Metrics {
 public:
  explicit Metrics(const SheetFont* font) : font_(font) {
    if (!font_) return;
    for (char32_t c = 0; c < kTable; ++c) {
      glyphs_[c] = font_->glyphFor(c);
      advances_[c] = font_->advance(glyphs_[c]);
    }
  }

  const SheetFont* font() const { return font_; }
  unsigned glyph(char32_t c) const { return c < kTable ? glyphs_[c] : font_->glyphFor(c); }
  double advance(char32_t c) const { return c < kTable ? advances_[c] : font_->advance(font_->glyphFor(c)); }

  // Calls f with each code point of the text, as Utf8ToCodePoints gives them.
  template <class F>
  static void forEachCodePoint(std::string_view text, F&& f) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      for (const char c : text) f(static_cast<char32_t>(static_cast<unsigned char>(c)));
      return;
    }
    for (const char32_t c : Utf8ToCodePoints(std::string(text))) f(c);
  }

  // Adds the advances of the text's characters to sum, one after the other.
  void addAdvances(std::string_view text, double& sum) const {
    forEachCodePoint(text, [&](char32_t c) { sum += advance(c); });
  }

 private:
  static constexpr char32_t kTable = 0x80;
  const SheetFont* font_;
  std::array<unsigned, kTable> glyphs_{};
  std::array<double, kTable> advances_{};
};

// Draws into one content stream, y measured from the page's top.
class Page {
 public:
  explicit Page(const Metrics& metrics) : metrics_(&metrics), font_(metrics.font()) {}

  double width(const std::string& text, double size) const {
    if (!font_) return 0.5 * size * static_cast<double>(text.size());
    double sum = 0;
    metrics_->addAdvances(text, sum);
    return sum * size / 1000;
  }
  const Metrics& metrics() const { return *metrics_; }

  // Room for the content stream about to be drawn.
  void reserve(size_t bytes) { out_.reserve(bytes); }

  // anchor: 0 start, 1 middle, 2 end.
  void text(double x, double top, const std::string& body, double size, ChartColour colour = {0, 0, 0, 1},
            int anchor = 0, bool upright = false) {
    const double w = anchor == 0 ? 0 : width(body, size);
    const double shift = anchor == 1 ? w / 2 : anchor == 2 ? w : 0;
    out_ += "BT ";
    fill(colour);
    out_ += font_ ? sheet::kUnicodeFontResource : kStandardFontResource;
    out_ += ' ';
    appendNumber(out_, size);
    out_ += " Tf ";
    if (upright) {
      out_ += "0 1 -1 0 ";
      appendNumber(out_, x);
      out_ += ' ';
      appendNumber(out_, y(top) - shift);
    } else {
      out_ += "1 0 0 1 ";
      appendNumber(out_, x - shift);
      out_ += ' ';
      appendNumber(out_, y(top));
    }
    out_ += " Tm ";
    encode(body);
    out_ += " Tj ET\n";
  }

  // The characters drawn that the font has no glyph for.
  const std::u32string& lacking() const { return lacking_; }

  void line(double x0, double t0, double x1, double t1, ChartColour colour, double lineWidth, bool dashed) {
    stroke(colour);
    appendNumber(out_, lineWidth);
    out_ += dashed ? " w [4 3] 0 d " : " w [] 0 d ";
    appendNumber(out_, x0);
    out_ += ' ';
    appendNumber(out_, y(t0));
    out_ += " m ";
    appendNumber(out_, x1);
    out_ += ' ';
    appendNumber(out_, y(t1));
    out_ += " l S\n";
  }

  void box(double x0, double t0, double x1, double t1, ChartColour colour) {
    fill(colour);
    appendNumber(out_, std::min(x0, x1));
    out_ += ' ';
    appendNumber(out_, y(std::max(t0, t1)));
    out_ += ' ';
    appendNumber(out_, std::abs(x1 - x0));
    out_ += ' ';
    appendNumber(out_, std::abs(t1 - t0));
    out_ += " re f\n";
  }

  // The finished stream, handed over.
  std::string takeContent() { return std::move(out_); }

 private:
  static double y(double top) { return sheet::kPageHeight - top; }

  // A fill is mixed with the white paper by its opacity.
  void rgb(ChartColour c) {
    auto mix = [&](int v) { return (v * c.opacity + 255 * (1 - c.opacity)) / 255; };
    appendNumber(out_, mix(c.red));
    out_ += ' ';
    appendNumber(out_, mix(c.green));
    out_ += ' ';
    appendNumber(out_, mix(c.blue));
  }
  void fill(ChartColour c) {
    rgb(c);
    out_ += " rg ";
  }
  void stroke(ChartColour c) {
    rgb({c.red, c.green, c.blue, 1});
    out_ += " RG ";
  }

  // The text's string operand: glyph ids in hex with the font, else a
  // literal string; notes the characters the font lacks.
  void encode(const std::string& body) {
    if (font_) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out_ += '<';
      Metrics::forEachCodePoint(body, [&](char32_t c) {
        const unsigned g = metrics_->glyph(c);
        for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(g >> shift) & 0xF];
        if (c >= 0x20 && g == 0) lacking_.push_back(c);
      });
      out_ += '>';
      return;
    }
    out_ += '(';
    for (const char c : body) {
      if (c == '(' || c == ')' || c == '\\') out_ += '\\';
      out_ += c;
    }
    out_ += ')';
  }

  const Metrics* metrics_;
  const SheetFont* font_;
  std::string out_;
  std::u32string lacking_;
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

// ------------------------------------------------------------ the pages
//
// The first page holds the job's header, the chart and as much of the text
// and band table as fits; the rest flows onto further pages, each with the
// job's header, so that nothing shrinks below 7 pt. The chart follows the
// summary and the margins, whole, and the band table follows the chart.

constexpr double kSmallest = 7;         // no text on the pages is smaller
constexpr double kFlowBottom = 742;     // above the page number
constexpr double kPageNumberTop = 756;  // the baseline of "Sheet N of M"
constexpr double kChartGap = 8;  // between the chart's canvas and the text above and below
constexpr ChartColour kBlack{0, 0, 0, 1};

std::vector<std::string> wrappedWords(const Page& page, const std::string& text, double size, double width);

// Words on lines no wider than width at the given size; a word wider than a
// line stands alone on its line rather than being cut, or with breakWords is
// broken between characters over as many lines as it takes.
std::vector<std::string> wrapped(const Page& page, const std::string& text, double size, double width,
                                 bool breakWords = false) {
  std::vector<std::string> lines = wrappedWords(page, text, size, width);
  if (!breakWords) return lines;
  std::vector<std::string> broken;
  for (auto& line : lines) {
    if (page.width(line, size) <= width) {
      broken.push_back(std::move(line));
      continue;
    }
    std::u32string current;
    double sum = 0;
    for (const char32_t c : DecodeText(line)) {
      const double w = page.metrics().font() ? page.metrics().advance(c) * size / 1000 : 0.5 * size;
      if (!current.empty() && sum + w > width) {
        broken.push_back(EncodeUtf8(current));
        current.clear();
        sum = 0;
        if (c == U' ') continue;
      }
      current.push_back(c);
      sum += w;
    }
    broken.push_back(EncodeUtf8(current));
  }
  return broken;
}

// The text on one line no wider than width: whole when it fits, else as much
// of it as fits followed by an ellipsis.
std::string oneLine(const Page& page, const std::string& text, double size, double width) {
  if (page.width(text, size) <= width) return text;
  const auto advance = [&](char32_t c) {
    return page.metrics().font() ? page.metrics().advance(c) * size / 1000 : 0.5 * size;
  };
  std::u32string kept;
  double sum = advance(U'\u2026');
  for (const char32_t c : DecodeText(text)) {
    if (sum + advance(c) > width) break;
    kept.push_back(c);
    sum += advance(c);
  }
  while (!kept.empty() && kept.back() == U' ') kept.pop_back();
  return EncodeUtf8(kept + U'\u2026');
}

std::vector<std::string> wrappedWords(const Page& page, const std::string& text, double size, double width) {
  std::vector<std::string> lines;
  std::string line;
  if (page.metrics().font() && IsValidUtf8(text)) {
    // A line and a word both end at a space, so the advances of a line with
    // the next word are those of the line so far followed by the space's and
    // the word's, summed in the order page.width sums them all: each word is
    // measured once, not the whole line again at every word.
    const Metrics& metrics = page.metrics();
    const double space = metrics.advance(U' ');
    double lineSum = 0;
    size_t from = 0;
    while (from <= text.size()) {
      size_t end = text.find(' ', from);
      if (end == std::string::npos) end = text.size();
      const std::string_view word(text.data() + from, end - from);
      if (line.empty()) {
        line.assign(word);
        lineSum = 0;
        metrics.addAdvances(word, lineSum);
      } else {
        double sum = lineSum + space;
        metrics.addAdvances(word, sum);
        if (sum * size / 1000 > width) {
          lines.push_back(std::move(line));
          line.assign(word);
          lineSum = 0;
          metrics.addAdvances(word, lineSum);
        } else {
          line += ' ';
          line += word;
          lineSum = sum;
        }
      }
      from = end + 1;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
  }
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(from, end - from);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && page.width(candidate, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    from = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The size, from wanted down to the smallest, at which text fits width on
// one line; the smallest when none does (the caller then wraps).
double fittingSize(const Page& page, const std::string& text, double wanted, double width) {
  for (double size = wanted; size > kSmallest; size -= 0.5) {
    if (page.width(text, size) <= width) return size;
  }
  return kSmallest;
}

class Flow {
 public:
  Flow(const Metrics& metrics, const SheetHeader& header, std::string title = kAnalysisPageTitle)
      : metrics_(metrics), header_(header), title_(std::move(title)) {
    newPage();
  }

  // Room for a block of the given height: past the chart on the first page,
  // onto a new page when the page is full.
  void need(double height) {
    if (y_ + height > kFlowBottom) newPage();
  }

  // Lines of text at size, wrapped to the page's width, each kept whole.
  void paragraph(const std::string& text, double size, ChartColour colour = kBlack, double indent = 0) {
    drawLines(wrapped(page(), text, size, sheet::kPageWidth - 2 * kMargin - indent), size, colour, indent);
  }

  // Lines that read as one block: kept together, past the chart or on the
  // next page when they do not fit where the flow stands.
  void block(const std::vector<std::string>& lines, double size, ChartColour colour = kBlack) {
    // Every page measures alike: the lines are wrapped once, for the height
    // and for the drawing.
    std::vector<std::vector<std::string>> wraps;
    wraps.reserve(lines.size());
    double height = 0;
    for (const auto& line : lines) {
      wraps.push_back(wrapped(page(), line, size, sheet::kPageWidth - 2 * kMargin));
      height += size * 1.3 * static_cast<double>(wraps.back().size());
    }
    if (height < kFlowBottom - top_) need(height);
    for (const auto& wrap : wraps) drawLines(wrap, size, colour, 0);
  }

  void gap(double points) { y_ += points; }

  // The chart's canvas at the page's left margin, whole: on the next page
  // when it does not fit below the text before it.
  void chart(const ChartDescription& c) {
    need(c.height + 2 * kChartGap);
    y_ = drawChart(page(), c, kMargin, y_ + kChartGap) + kChartGap;
  }

  Page& page() { return pages_.back(); }
  const Metrics& metrics() const { return metrics_; }
  double& y() { return y_; }
  bool firstPage() const { return pages_.size() == 1; }
  std::vector<Page>& pages() { return pages_; }

 private:
  void drawLines(const std::vector<std::string>& lines, double size, ChartColour colour, double indent) {
    const double step = size * 1.3;
    for (const auto& line : lines) {
      need(step);
      y_ += step;
      page().text(kMargin + indent, y_, line, size, colour);
    }
  }

  void newPage() {
    pages_.emplace_back(metrics_);
    Page& p = page();
    p.reserve(pages_.size() == 1 ? 48 << 10 : 8 << 10);
    p.text(kMargin, 52, pages_.size() == 1 ? title_ : title_ + " (continued)", 16);
    y_ = top_ = drawHeader(p, 62, pages_.size() == 1);
  }

  // The job's particulars: customer and location on lines of their own,
  // then the order number, phone, model and date side by side, each inside
  // its column. On the first page each value is whole, wrapped as long as it
  // needs to be (a word wider than its column broken between characters),
  // followed by any further value the sheet's first pages cut; on the pages
  // after it each takes one line, cut with an ellipsis where it must be.
  double drawHeader(Page& p, double top, bool whole) {
    constexpr double kSize = 8, kStep = 10.5, kLabelGap = 5, kColumnGap = 10;
    const ChartColour grey{90, 90, 90, 1};
    const double right = sheet::kPageWidth - kMargin;
    double y = top;
    auto item = [&](double x, double width, double labelWidth, const std::string& label, const std::string& value) {
      p.text(x, y + kStep, label, kSmallest, grey);
      const double room = width - labelWidth;
      const double size = fittingSize(p, value, kSize, room);
      const std::vector<std::string> lines =
          whole ? wrapped(p, value, size, room, true) : std::vector<std::string>{oneLine(p, value, size, room)};
      double lineY = y;
      for (const auto& line : lines) {
        // A header longer than the page (values far beyond what a session
        // holds: four of the longest a session takes fit on it) ends
        // at the page's foot.
        if (lineY + kStep > kFlowBottom) break;
        lineY += kStep;
        p.text(x + labelWidth, lineY, line, size);
      }
      return lineY - y;
    };
    const double wide = std::max(p.width("Customer", kSmallest), p.width("Location", kSmallest)) + kLabelGap;
    y += item(kMargin, right - kMargin, wide, "Customer", header_.customer);
    y += item(kMargin, right - kMargin, wide, "Location", header_.location);
    // Side by side where each holds its column on one line; a value that
    // does not takes a line of the page's width below them, whole.
    struct Column {
      const char* label;
      const std::string* value;
      double share;
    };
    const Column columns[] = {{"P.O. No.", &header_.po, 0.34},
                              {"Phone", &header_.phone, 0.26},
                              {"Model", &header_.model, 0.22},
                              {"Date", &header_.date, 0.18}};
    std::vector<const Column*> shorter;
    for (const auto& column : columns) {
      const double width = (right - kMargin) * column.share - kColumnGap;
      if (whole && p.width(*column.value, kSmallest) > width - p.width(column.label, kSmallest) - kLabelGap) {
        y += item(kMargin, right - kMargin, std::max(wide, p.width(column.label, kSmallest) + kLabelGap), column.label,
                  *column.value);
      } else {
        shorter.push_back(&column);
      }
    }
    double x = kMargin, rowHeight = 0;
    for (const Column* column : shorter) {
      const double width = (right - kMargin) * column->share - kColumnGap;
      rowHeight = std::max(rowHeight, item(x, width, p.width(column->label, kSmallest) + kLabelGap, column->label,
                                           *column->value));
      x += width + kColumnGap;
    }
    y += rowHeight;
    if (whole) {
      for (const auto& [label, value] : header_.more)
        y += item(kMargin, right - kMargin, p.width(label, kSmallest) + kLabelGap, label, value);
    }
    y += 4;
    p.line(kMargin, y, right, y, kBlack, 0.5, false);
    return y + 4;
  }

  const Metrics& metrics_;
  SheetHeader header_;
  std::string title_;
  std::vector<Page> pages_;
  double y_ = 0;
  double top_ = 0;  // where the flow starts below a page's header
};

// The band table at 7 pt: number columns as wide as their widest cell, the
// headers on two lines (name, unit), the flags wrapped inside the last
// column. A table longer than the page continues on the next, under its
// headers again.
void flowTable(Flow& flow, const AnalysisTable& table, const SpeedAnalysis& analysis) {
  const size_t columns = table.headers.size();
  const double size = kSmallest, step = 8.8, gapWidth = 7;
  const double left = kMargin, right = sheet::kPageWidth - kMargin;
  // Measures only; pages are added as the table flows.
  const Page measure(flow.metrics());
  // Headers split before their unit: "Low (rpm)" -> "Low", "(rpm)".
  std::vector<std::vector<std::string>> heads;
  for (const auto& h : table.headers) {
    const size_t unit = h.find(" (");
    heads.push_back(unit == std::string::npos ? std::vector<std::string>{h}
                                              : std::vector<std::string>{h.substr(0, unit), h.substr(unit + 1)});
  }
  std::vector<double> widths(columns, 0);
  for (size_t c = 0; c + 1 < columns; ++c) {
    for (const auto& line : heads[c]) widths[c] = std::max(widths[c], measure.width(line, size));
    for (const auto& row : table.rows) widths[c] = std::max(widths[c], measure.width(row[c], size));
    widths[c] += gapWidth;
  }
  double used = 0;
  for (size_t c = 0; c + 1 < columns; ++c) used += widths[c];
  const double flagsLeft = left + used + gapWidth;
  const double flagsWidth = right - flagsLeft;
  // Right edges of the number columns; the "In quote" column reads from its left.
  std::vector<double> edges(columns, 0);
  double x = left;
  for (size_t c = 0; c + 1 < columns; ++c) {
    x += widths[c];
    edges[c] = x;
  }
  const size_t wordColumn = columns - 2;  // "In quote"
  auto drawHeads = [&] {
    flow.need(2 * step + 4);
    Page& p = flow.page();
    for (size_t line = 0; line < 2; ++line) {
      flow.y() += step;
      for (size_t c = 0; c < columns; ++c) {
        if (line >= heads[c].size()) continue;
        if (c + 1 == columns) {
          p.text(flagsLeft, flow.y(), heads[c][line], size);
        } else if (c == wordColumn) {
          p.text(edges[c] - widths[c] + gapWidth, flow.y(), heads[c][line], size);
        } else {
          p.text(edges[c], flow.y(), heads[c][line], size, kBlack, 2);
        }
      }
    }
    flow.y() += 2.5;
    p.line(left, flow.y(), right, flow.y(), kBlack, 0.5, false);
    flow.y() += 1;
  };
  drawHeads();
  const ChartColour worst = ColourOf(ChartInk::Conflict);
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r];
    // Each flag on its own line where they do not fit together; a long flag
    // wraps at its words.
    std::vector<std::string> flagLines;
    if (measure.width(cells.back(), size) <= flagsWidth) {
      flagLines.push_back(cells.back());
    } else {
      size_t from = 0;
      while (from <= cells.back().size()) {
        size_t end = cells.back().find("; ", from);
        if (end == std::string::npos) end = cells.back().size();
        for (const auto& line : wrapped(measure, cells.back().substr(from, end - from), size, flagsWidth)) {
          flagLines.push_back(line);
        }
        from = end + 2;
      }
    }
    const double height = step * static_cast<double>(std::max<size_t>(1, flagLines.size()));
    const double before = flow.pages().size();
    flow.need(height);
    if (flow.pages().size() != before) drawHeads();
    Page& p = flow.page();
    const bool conflict = analysis.bands[r].has(kFlagRunningSpeed) || analysis.bands[r].has(kFlagLowSpeed);
    const ChartColour colour = conflict ? ChartColour{worst.red, worst.green, worst.blue, 1} : kBlack;
    const double at = flow.y() + step;
    for (size_t c = 0; c + 1 < columns; ++c) {
      if (c == wordColumn) {
        p.text(edges[c] - widths[c] + gapWidth, at, cells[c], size, colour);
      } else {
        p.text(edges[c], at, cells[c], size, colour, 2);
      }
    }
    for (size_t i = 0; i < flagLines.size(); ++i) p.text(flagsLeft, at + step * static_cast<double>(i), flagLines[i], size, colour);
    flow.y() += height;
  }
}

std::vector<Page> layOutPages(const SpeedAnalysis& analysis, const ChartDescription& chart,
                              const LocaleMarkers& markers, const Metrics& metrics, const SheetHeader& header) {
  Flow flow(metrics, header);
  const ChartColour worst = ColourOf(ChartInk::Conflict);
  flow.block(WarningLines(analysis), 8.5, {worst.red, worst.green, worst.blue, 1});
  flow.block(SummaryLines(analysis, markers), 8);
  flow.gap(3);
  flow.block(MarginLines(analysis, markers), 7.5);
  flow.chart(chart);
  const AnalysisTable table = BandTable(analysis, markers);
  if (!table.rows.empty()) {
    flow.gap(6);
    flow.paragraph(analysis.supplyHz
                       ? "Lockout bands (motor rpm, fan rpm and drive output Hz; +/- 10 % of each speed)"
                       : "Lockout bands (motor rpm and fan rpm; +/- 10 % of each speed)",
                   8);
    flowTable(flow, table, analysis);
  }
  return std::move(flow.pages());
}

}  // namespace

// Each particular is the value of the first field of its name, as the first
// page shows it; the fields are read once for all of them.
SheetHeader ReadSheetHeader(QPDF& pdf) {
  SheetHeader header;
  struct Wanted {
    const char* name;
    std::string* value;
    bool found = false;
  };
  Wanted wanted[] = {{"txtCustName", &header.customer},
                     {"txtCustLocation", &header.location},
                     {"CustPhone", &header.phone},
                     {"txtCustPO", &header.po},
                     {"PartNum", &header.model},
                     {"Date", &header.date}};
  auto fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (!fields.isArray()) return header;
  size_t left = std::size(wanted);
  for (int i = 0; i < fields.getArrayNItems() && left > 0; ++i) {
    auto field = fields.getArrayItem(i);
    if (!field.isDictionary() || !field.getKey("/T").isString()) continue;
    const std::string name = field.getKey("/T").getUTF8Value();
    for (auto& w : wanted) {
      if (w.found || name != w.name) continue;
      w.found = true;
      --left;
      if (field.getKey("/V").isString()) *w.value = field.getKey("/V").getUTF8Value();
      break;
    }
  }
  return header;
}

bool HeaderPrintsWhole(const std::string& field) {
  for (const char* name : {"txtCustName", "txtCustLocation", "CustPhone", "txtCustPO", "PartNum", "Date"})
    if (field == name) return true;
  return false;
}

namespace {

// The header of the sheet's added pages, with the values its first pages cut
// that the particulars do not print.
SheetHeader HeaderOf(QPDF& pdf) {
  SheetHeader header = ReadSheetHeader(pdf);
  for (const auto& [field, value] : ValuesCutIn(pdf)) {
    if (HeaderPrintsWhole(field)) continue;
    const std::string words = sheet::FieldDescription(field);
    header.more.emplace_back(words.empty() ? field : words, value);
  }
  return header;
}

// The pages' contents, numbered after pagesBefore, and in lacking the
// characters drawn that the font lacks.
std::vector<std::string> numberedContents(std::vector<Page> pages, int pagesBefore, std::u32string& lacking) {
  const int total = pagesBefore + static_cast<int>(pages.size());
  std::vector<std::string> contents;
  contents.reserve(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].text(sheet::kPageWidth - kMargin, kPageNumberTop,
                  sheet::SheetPageText(pagesBefore + static_cast<int>(i) + 1, total), kSmallest, kBlack, 2);
    lacking += pages[i].lacking();
    contents.push_back(pages[i].takeContent());
  }
  return contents;
}

// The chart is the analysis's: it does not depend on the font.
std::vector<std::string> contentsOf(const SpeedAnalysis& analysis, const ChartDescription& chart,
                                    const LocaleMarkers& markers, const SheetFont* font, const SheetHeader& header,
                                    int pagesBefore, std::u32string& lacking) {
  const Metrics metrics(font);
  return numberedContents(layOutPages(analysis, chart, markers, metrics, header), pagesBefore, lacking);
}

// Adds the pages laidOut gives for the document's value font (or none) and
// the number of pages before them, at the end of the document.
using PagesOf = std::function<std::vector<std::string>(const SheetFont* font, int pagesBefore, std::u32string& lacking)>;

bool addPages(QPDF& pdf, const PagesOf& laidOut, std::string& error) {
  try {
    auto readFont = [&pdf] {
      auto object = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
      std::string fontError;
      return object.isDictionary() ? SheetFont::FromPdfFont(object, fontError) : std::nullopt;
    };
    std::optional<SheetFont> font = readFont();

    auto fonts = QPDFObjectHandle::newDictionary();
    if (font) {
      fonts.replaceKey(sheet::kUnicodeFontResource,
                       pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource));
    } else {
      fonts.replaceKey(kStandardFontResource,
                       QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                               "/Encoding /WinAnsiEncoding >>"));
    }
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    QPDFPageDocumentHelper document(pdf);
    const int pagesBefore = static_cast<int>(document.getAllPages().size());
    std::u32string lacking;
    std::vector<std::string> contents = laidOut(font ? &*font : nullptr, pagesBefore, lacking);
    // A mark of the locale's numbers (or a letter of a value) beyond the value
    // font is drawn from the installed font, as a value's letter is: the pages
    // are set again in the font that holds it.
    if (!lacking.empty()) {
      if (!CoverValueCharacters(pdf, font ? &*font : nullptr, lacking, kValueFontPath, error)) return false;
      font = readFont();
      lacking.clear();
      contents = laidOut(font ? &*font : nullptr, pagesBefore, lacking);
    }
    std::vector<QPDFObjectHandle> made;
    for (const auto& content : contents) {
      auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Page /MediaBox [0 0 " + n(sheet::kPageWidth) + " " + n(sheet::kPageHeight) + "] >>"));
      page.replaceKey("/Resources", resources);
      page.replaceKey("/Contents", NewCompactStream(pdf, content));
      made.push_back(page);
    }
    // The pages join the document last, once everything they need is made: a
    // failure before leaves the document as it was.
    for (auto& page : made) document.addPage(QPDFPageObjectHelper(page), false);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> AnalysisPageContents(const SpeedAnalysis& analysis, const LocaleMarkers& markers,
                                              const SheetFont* font, const SheetHeader& header, int pagesBefore) {
  std::u32string lacking;
  return contentsOf(analysis, DescribeChart(analysis), markers, font, header, pagesBefore, lacking);
}

std::string AnalysisPageContent(const SpeedAnalysis& analysis, const LocaleMarkers& markers, const SheetFont* font) {
  return AnalysisPageContents(analysis, markers, font, {}, sheet::kPageCount).front();
}

bool AddAnalysisPage(QPDF& pdf, const SpeedAnalysis& analysis, const LocaleMarkers& markers, std::string& error) {
  SheetHeader header;
  try {
    header = HeaderOf(pdf);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  const ChartDescription chart = DescribeChart(analysis);
  return addPages(
      pdf,
      [&](const SheetFont* font, int pagesBefore, std::u32string& lacking) {
        return contentsOf(analysis, chart, markers, font, header, pagesBefore, lacking);
      },
      error);
}

bool AddValuesPage(QPDF& pdf, const std::vector<std::pair<std::string, std::string>>& values, std::string& error) {
  SheetHeader header;
  try {
    header = ReadSheetHeader(pdf);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  for (const auto& [field, value] : values) {
    if (HeaderPrintsWhole(field)) continue;
    const std::string words = sheet::FieldDescription(field);
    header.more.emplace_back(words.empty() ? field : words, value);
  }
  return addPages(
      pdf,
      [&](const SheetFont* font, int pagesBefore, std::u32string& lacking) {
        const Metrics metrics(font);
        Flow flow(metrics, header, kValuesPageTitle);
        return numberedContents(std::move(flow.pages()), pagesBefore, lacking);
      },
      error);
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
    NumberSheetPages(pdf);
    // Written as the filler writes a sheet. Its two pages were written
    // moments ago: their streams are copied as they are.
    written = WriteSheetBytes(pdf, true);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return WriteWholeFile(sheetPath, written, PathKind::UserChosen, error);
}

}  // namespace korvash
