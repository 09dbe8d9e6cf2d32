#pragma once
// The look of one filled text box: the value set in the sheet's Unicode font,
// aligned, shrunk when it would not fit, and for multi-line boxes wrapped at
// spaces. A viewer's own appearance generator draws one line in a Latin font,
// which would cut long notes and lose names in other scripts.
//
// No value is set below kSmallestOneLine: one that does not fit its box at
// that size shows what fits, ending with an ellipsis, and the sheet prints
// it whole elsewhere (the header of its added pages).

#include <string>
#include <vector>

#include "sheet/sheet_font.h"

namespace korvash {

// The smallest size a value is set at. A value too long for its box at this
// size (on the box's lines, for a multi-line box) is cut, with an ellipsis.
inline constexpr double kSmallestOneLine = 7;
// The ellipsis that ends a cut value.
inline constexpr char32_t kEllipsis = U'\u2026';

struct BoxStyle {
  double width = 0;   // points
  double height = 0;  // points
  double fontSize = 9;
  int quadding = 0;   // 0 left, 1 centred, 2 right
  bool multiline = false;
};

struct TextLine {
  std::u32string text;
  double width = 0;  // thousandths of the font size
};

struct BoxLayout {
  double fontSize = 0;
  std::vector<TextLine> lines;
  bool fits = true;  // false only when even one line at the smallest size is taller than the box
  bool cut = false;  // the value did not fit at the smallest size: its last line ends with kEllipsis
};

// Chooses the size and the line breaks of a value in a box: one line from
// the box's size down to kSmallestOneLine; in a multi-line box, at each size,
// also the value wrapped at spaces (and at the smallest size, lines filled
// to the box's width, a long word broken between characters), as a viewer's
// own input box wraps it; else the value cut with an ellipsis.
BoxLayout LayOutValue(const SheetFont& font, const std::u32string& value, const BoxStyle& style);

// The content stream of the box's appearance, drawing with the font under the
// resource name fontResource ("/KvSans"). Every number in it is written with a
// period, whatever the C library's locale.
std::string AppearanceContent(const SheetFont& font, const std::string& fontResource, const std::u32string& value,
                              const BoxStyle& style);
// The same for a value already laid out (LayOutValue), so that a caller can
// state the size it was set at.
std::string AppearanceContent(const SheetFont& font, const std::string& fontResource, const BoxLayout& layout,
                              const BoxStyle& style);

// Whether every character of the value is one that Windows ANSI encoding
// (a viewer's standard Helvetica) can draw.
bool FitsWinAnsi(const std::u32string& value);

}  // namespace korvash
