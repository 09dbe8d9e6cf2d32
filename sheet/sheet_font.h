#pragma once
// The selection sheet's embedded Unicode font as the filler sees it: which
// glyph draws a character and how wide it is. Read from the form itself (its
// ToUnicode map and /W widths), so filling needs no Qt, and no font file
// unless a value holds a letter beyond the form's subset (sheet/value_font.h).

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <qpdf/QPDFObjectHandle.hh>

namespace korvash {

class SheetFont {
 public:
  // Reads a composite font with Identity-H encoding, glyph ids as character
  // codes, a ToUnicode map and /W widths. Nothing, with the reason in error,
  // when the font is of another kind.
  static std::optional<SheetFont> FromPdfFont(QPDFObjectHandle font, std::string& error);

  // The glyph id drawing the character; 0 (the font's missing-glyph box) when
  // the font has none.
  unsigned glyphFor(char32_t c) const;
  // Every character the font maps, with its glyph.
  const std::unordered_map<char32_t, unsigned>& characterGlyphs() const { return glyphs_; }
  // Advance of a glyph in thousandths of the font size.
  double advance(unsigned glyph) const;

  // Vertical metrics in thousandths of the font size (descent is negative).
  double ascent = 800;
  double descent = -200;
  double capHeight = 700;

 private:
  std::unordered_map<char32_t, unsigned> glyphs_;
  std::unordered_map<unsigned, double> widths_;
  double defaultWidth_ = 1000;
};

// The code points of a UTF-8 text; malformed bytes become U+FFFD.
std::u32string Utf8ToCodePoints(const std::string& utf8);

}  // namespace korvash
