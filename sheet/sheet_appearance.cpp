#include "sheet/sheet_appearance.h"

#include <algorithm>

#include "core/text/windows1252.h"
#include "sheet/pdf_number.h"

namespace korvash {
namespace {

constexpr double kPadding = 2;       // points between the box edge and the text
constexpr double kLeading = 1.15;    // line pitch as a multiple of the font size
constexpr double kShrinkStep = 0.25;
// A value too long for its box even wrapped is set smaller still rather than
// cut: every character of it stays on the sheet.
constexpr double kLast = 0.5;

double Width(const SheetFont& font, std::u32string_view text) {
  double w = 0;
  for (char32_t c : text) w += font.advance(font.glyphFor(c));
  return w;
}

bool IsBreak(char32_t c) { return c == U'\r' || c == U'\n'; }
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// Paragraphs split at line ends (CR, LF or CR LF); other control characters
// show as spaces.
std::vector<std::u32string> Paragraphs(const std::u32string& value) {
  std::vector<std::u32string> out(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char32_t c = value[i];
    if (IsBreak(c)) {
      if (c == U'\r' && i + 1 < value.size() && value[i + 1] == U'\n') ++i;
      out.emplace_back();
    } else {
      out.back().push_back(IsControl(c) ? U' ' : c);
    }
  }
  return out;
}

// Greedy wrapping at spaces; a word wider than the box is broken between
// characters so that nothing of it is lost.
std::vector<TextLine> Wrap(const SheetFont& font, const std::u32string& paragraph, double limit) {
  std::vector<TextLine> lines;
  TextLine current;
  size_t i = 0;
  while (i < paragraph.size()) {
    size_t end = i;
    while (end < paragraph.size() && paragraph[end] != U' ') ++end;
    // The word with the spaces that follow it: spaces at a break are dropped.
    const std::u32string_view word(paragraph.data() + i, end - i);
    size_t next = end;
    while (next < paragraph.size() && paragraph[next] == U' ') ++next;
    const std::u32string_view spaces(paragraph.data() + end, next - end);
    const double wordWidth = Width(font, word);
    if (!current.text.empty() && current.width + wordWidth > limit) {
      while (!current.text.empty() && current.text.back() == U' ') {
        current.width -= font.advance(font.glyphFor(U' '));
        current.text.pop_back();
      }
      lines.push_back(std::move(current));
      current = {};
    }
    if (wordWidth > limit) {
      for (char32_t c : word) {
        const double w = font.advance(font.glyphFor(c));
        if (!current.text.empty() && current.width + w > limit) {
          lines.push_back(std::move(current));
          current = {};
        }
        current.text.push_back(c);
        current.width += w;
      }
    } else {
      current.text.append(word);
      current.width += wordWidth;
    }
    current.text.append(spaces);
    current.width += Width(font, spaces);
    i = next;
  }
  // Keep leading spaces of a note (they are part of its text) but not trailing ones.
  while (!current.text.empty() && current.text.back() == U' ') {
    current.width -= font.advance(font.glyphFor(U' '));
    current.text.pop_back();
  }
  lines.push_back(std::move(current));
  return lines;
}

std::string Number(double v) { return PdfNumber(v, 2); }

// The lines of a value wrapped at a size, and whether they fit the box's height.
bool WrapInto(const SheetFont& font, const std::u32string& value, double size, double innerWidth, double innerHeight,
              std::vector<TextLine>& lines) {
  lines.clear();
  for (const auto& paragraph : Paragraphs(value))
    for (auto& line : Wrap(font, paragraph, innerWidth * 1000 / size)) lines.push_back(std::move(line));
  const double needed = (font.ascent - font.descent) / 1000 * size + (lines.size() - 1) * kLeading * size;
  return needed <= innerHeight;
}

std::string GlyphHex(const SheetFont& font, std::u32string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "<";
  for (char32_t c : text) {
    const unsigned g = font.glyphFor(c);
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(digits[(g >> shift) & 0xF]);
  }
  hex += ">";
  return hex;
}

}  // namespace

BoxLayout LayOutValue(const SheetFont& font, const std::u32string& value, const BoxStyle& style) {
  const double innerWidth = std::max(0.0, style.width - 2 * kPadding);
  const double innerHeight = std::max(0.0, style.height - 2 * kPadding);
  const double start = style.fontSize > 0 ? style.fontSize : 9;
  std::u32string oneLine;
  for (const auto& paragraph : Paragraphs(value)) oneLine += (oneLine.empty() ? U"" : U" ") + paragraph;
  const TextLine single{oneLine, Width(font, oneLine)};

  BoxLayout layout;
  for (double size = start;; size -= kShrinkStep) {
    layout.fontSize = size;
    if (style.multiline) {
      layout.fits = WrapInto(font, value, size, innerWidth, innerHeight, layout.lines);
    } else {
      // One line down to the smallest size that reads well; a value longer
      // than that wraps, and shrinks further only as far as it must.
      layout.lines = {single};
      layout.fits = single.width / 1000 * size <= innerWidth;
      if (!layout.fits && size <= kSmallestOneLine)
        layout.fits = WrapInto(font, value, size, innerWidth, innerHeight, layout.lines) && layout.lines.size() > 1;
      if (!layout.fits) layout.lines = {single};
    }
    if (layout.fits || size - kShrinkStep < kLast) return layout;
  }
}

std::string AppearanceContent(const SheetFont& font, const std::string& fontResource, const std::u32string& value,
                              const BoxStyle& style) {
  return AppearanceContent(font, fontResource, value.empty() ? BoxLayout{} : LayOutValue(font, value, style), style);
}

std::string AppearanceContent(const SheetFont& font, const std::string& fontResource, const BoxLayout& layout,
                              const BoxStyle& style) {
  std::string content = "/Tx BMC\n";
  if (layout.lines.empty() || layout.fontSize <= 0) return content + "EMC\n";
  const double size = layout.fontSize;
  content += "q\n1 1 " + Number(style.width - 2) + " " + Number(style.height - 2) + " re W n\nBT\n" + fontResource +
             " " + Number(size) + " Tf\n0 g\n";
  double baseline;
  if (style.multiline || layout.lines.size() > 1) {
    baseline = style.height - kPadding - font.ascent / 1000 * size;
  } else {
    // Capitals centred in the box read as centred; descenders still clear
    // the bottom edge of a box at least twice the font's cap height tall.
    baseline = (style.height - font.capHeight / 1000 * size) / 2;
  }
  for (const auto& line : layout.lines) {
    const double width = line.width / 1000 * size;
    double x = kPadding;
    // A line too long even at the smallest size keeps its start in view.
    if (!layout.fits && layout.lines.size() == 1) x = kPadding;
    else if (style.quadding == 1) x = (style.width - width) / 2;
    else if (style.quadding == 2) x = style.width - kPadding - width;
    if (!line.text.empty())
      content += "1 0 0 1 " + Number(x) + " " + Number(baseline) + " Tm " + GlyphHex(font, line.text) + " Tj\n";
    baseline -= kLeading * size;
  }
  content += "ET\nQ\nEMC\n";
  return content;
}

bool FitsWinAnsi(const std::u32string& value) { return ToWindows1252(value).has_value(); }

}  // namespace korvash
