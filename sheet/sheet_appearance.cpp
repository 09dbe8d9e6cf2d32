#include "sheet/sheet_appearance.h"

#include <algorithm>

#include "core/text/windows1252.h"
#include "sheet/pdf_number.h"

namespace korvash {
namespace {

constexpr double kPadding = 2;       // points between the box edge and the text
// Between the sides of a multi-line box and its text: a viewer that draws
// its own input box for the field (a text area with a frame and padding of
// its own) wraps the value in about this much less than the box's width, and
// the appearance wraps it as that box does.
constexpr double kInputInset = 3;
constexpr double kLeading = 1.15;    // line pitch as a multiple of the font size
constexpr double kShrinkStep = 0.25;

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

// Lines filled to the width whatever the words: the last resort before a
// value is cut. Spaces at the start of a line after a break are dropped.
std::vector<TextLine> Fill(const SheetFont& font, const std::u32string& paragraph, double limit) {
  std::vector<TextLine> lines(1);
  for (char32_t c : paragraph) {
    const double w = font.advance(font.glyphFor(c));
    if (!lines.back().text.empty() && lines.back().width + w > limit) {
      if (c == U' ') continue;
      lines.emplace_back();
    }
    if (c == U' ' && lines.back().text.empty() && lines.size() > 1) continue;
    lines.back().text.push_back(c);
    lines.back().width += w;
  }
  for (auto& line : lines) {
    while (!line.text.empty() && line.text.back() == U' ') {
      line.width -= font.advance(font.glyphFor(U' '));
      line.text.pop_back();
    }
  }
  return lines;
}

std::string Number(double v) { return PdfNumber(v, 2); }

// The height the lines take at a size.
double LinesHeight(const SheetFont& font, size_t lines, double size) {
  return (font.ascent - font.descent) / 1000 * size + (static_cast<double>(lines) - 1) * kLeading * size;
}

// The lines of a value wrapped at a size (at spaces, or with fill, filling
// each line), and whether they fit the box's height.
bool WrapInto(const SheetFont& font, const std::u32string& value, double size, double innerWidth, double innerHeight,
              std::vector<TextLine>& lines, bool fill = false) {
  lines.clear();
  for (const auto& paragraph : Paragraphs(value))
    for (auto& line : (fill ? Fill : Wrap)(font, paragraph, innerWidth * 1000 / size)) lines.push_back(std::move(line));
  return LinesHeight(font, lines.size(), size) <= innerHeight;
}

// The value cut to the lines the box holds at size: the first lines as
// wrapped, the last one filled with what follows and ending with the
// ellipsis.
BoxLayout Cut(const SheetFont& font, std::vector<TextLine> lines, double size, double innerWidth,
              double innerHeight, bool multiline) {
  size_t room = 1;
  while (multiline && LinesHeight(font, room + 1, size) <= innerHeight) ++room;
  BoxLayout layout;
  layout.fontSize = size;
  layout.cut = true;
  layout.fits = LinesHeight(font, 1, size) <= innerHeight;
  std::u32string rest;
  for (size_t i = room - 1; i < lines.size(); ++i) {
    if (!rest.empty()) rest.push_back(U' ');
    rest += lines[i].text;
  }
  lines.resize(room - 1);
  const double limit = innerWidth * 1000 / size;
  TextLine last;
  last.width = font.advance(font.glyphFor(kEllipsis));
  for (char32_t c : rest) {
    const double w = font.advance(font.glyphFor(c));
    if (last.width + w > limit) break;
    last.text.push_back(c);
    last.width += w;
  }
  while (!last.text.empty() && last.text.back() == U' ') {
    last.width -= font.advance(font.glyphFor(U' '));
    last.text.pop_back();
  }
  last.text.push_back(kEllipsis);
  lines.push_back(std::move(last));
  layout.lines = std::move(lines);
  return layout;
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
  const double inset = style.multiline ? kInputInset : kPadding;
  const double innerWidth = std::max(0.0, style.width - 2 * inset);
  const double innerHeight = std::max(0.0, style.height - 2 * kPadding);
  const double start = style.fontSize > 0 ? style.fontSize : 9;
  // A form whose own size is below the floor keeps its size.
  const double smallest = std::min(start, kSmallestOneLine);
  std::u32string oneLine;
  for (const auto& paragraph : Paragraphs(value)) oneLine += (oneLine.empty() ? U"" : U" ") + paragraph;
  const TextLine single{oneLine, Width(font, oneLine)};

  BoxLayout layout;
  for (double size = start; size > smallest - 1e-9; size -= kShrinkStep) {
    layout.fontSize = size;
    if (style.multiline) {
      if (WrapInto(font, value, size, innerWidth, innerHeight, layout.lines)) return layout;
    } else if (single.width / 1000 * size <= innerWidth) {
      layout.lines = {single};
      return layout;
    }
  }
  layout.fontSize = smallest;
  if (!style.multiline) return Cut(font, {single}, smallest, innerWidth, innerHeight, false);
  // Words broken anywhere rather than the value cut.
  std::vector<TextLine> filled;
  if (WrapInto(font, value, smallest, innerWidth, innerHeight, filled, true)) {
    layout.lines = std::move(filled);
    return layout;
  }
  WrapInto(font, value, smallest, innerWidth, innerHeight, layout.lines);
  return Cut(font, std::move(layout.lines), smallest, innerWidth, innerHeight, true);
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
  const double inset = style.multiline ? kInputInset : kPadding;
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
    double x = inset;
    if (style.quadding == 1) x = (style.width - width) / 2;
    else if (style.quadding == 2) x = style.width - inset - width;
    if (!line.text.empty())
      content += "1 0 0 1 " + Number(x) + " " + Number(baseline) + " Tm " + GlyphHex(font, line.text) + " Tj\n";
    baseline -= kLeading * size;
  }
  content += "ET\nQ\nEMC\n";
  return content;
}

bool FitsWinAnsi(const std::u32string& value) { return ToWindows1252(value).has_value(); }

}  // namespace korvash
