#pragma once
// The look of one filled text box: the value set in the sheet's Unicode font,
// aligned, shrunk when it would not fit, and for multi-line boxes wrapped at
// spaces. A viewer's own appearance generator draws one line in a Latin font,
// which would cut long notes and lose names in other scripts.

#include <string>
#include <vector>

#include "sheet/sheet_font.h"

namespace korvash {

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
  bool fits = true;  // false when even the smallest size overflows (the box clips)
};

// Chooses the size and the line breaks of a value in a box.
BoxLayout LayOutValue(const SheetFont& font, const std::u32string& value, const BoxStyle& style);

// The content stream of the box's appearance, drawing with the font under the
// resource name fontResource ("/KvSans").
std::string AppearanceContent(const SheetFont& font, const std::string& fontResource, const std::u32string& value,
                              const BoxStyle& style);

}  // namespace korvash
