#pragma once
// The look of one filled text box: the value set in the sheet's Unicode font,
// aligned, shrunk when it would not fit, and for multi-line boxes wrapped at
// spaces. A viewer's own appearance generator draws one line in a Latin font,
// which would cut long notes and lose names in other scripts.

#include <string>
#include <vector>

#include "sheet/sheet_font.h"

namespace korvash {

// The smallest size a value is set at on one line. Below it a value that is
// too long for its box wraps over several lines; only a value too long for
// that (a name of hundreds of characters) is set smaller, never cut.
inline constexpr double kSmallestOneLine = 7;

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
  bool fits = true;  // false only when even the last size overflows (the box clips)
};

// Chooses the size and the line breaks of a value in a box.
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
