#pragma once
// The font the sheet's values are drawn in: a subset of one TrueType font,
// embedded as a composite font (Type0 over CIDFontType2, Identity-H, glyph ids
// as character codes) with /W widths and a ToUnicode map.
//
// Glyph ids are those of the whole font (the subset keeps them, leaving the
// glyphs it drops empty): a subset made again with more characters draws
// every glyph id an earlier one did, so text already set in the font never
// needs setting again, and any two subsets of the font agree on /W.
//
// The form carries a subset with the characters nearly every sheet needs
// (ValueFontCharacters); filling a sheet reads nothing else. Only a value
// with a letter beyond it (a Greek or Cyrillic name) makes the filler subset
// the whole font on this computer again.

#include <array>
#include <cstddef>
#include <string>

class QPDF;
class QPDFObjectHandle;

namespace korvash {

class SheetFont;

// Where Debian's fonts-dejavu-core puts DejaVu Sans, the font of the values.
inline constexpr const char* kValueFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The package to name when it is missing.
inline constexpr const char* kValueFontPackage = "fonts-dejavu-core";
// A font file larger than this is not read (DejaVu Sans is 0.75 MB).
inline constexpr size_t kValueFontFileLimit = size_t{16} << 20;

// The characters every value font holds: all of Windows-1252 (what a viewer
// can type into a field in its own Latin font), Latin Extended-A (the letters
// of the European languages written in Latin script) and General Punctuation
// with the minus sign (the speed analysis page's texts and the grouping
// marks of any locale's numbers).
std::u32string ValueFontCharacters();

// Embeds the subset of the TrueType font fontBytes that draws the characters
// (those of them the font has; the missing-glyph box always) as indirect
// objects of pdf, and gives the Type0 font. Its /BaseFont carries a subset tag
// made from the glyphs it holds ("ABCDEF+DejaVuSans"), so that two different
// subsets never share a name. Throws std::runtime_error when the bytes are not
// a font that can be subset.
QPDFObjectHandle EmbedValueFont(QPDF& pdf, const std::string& fontBytes, const std::u32string& characters);

// The form's field font: the font every text field's default appearance
// names, for the tools that draw a field's value themselves (a viewer in
// which it is edited, a form filler). Many such tools draw only simple fonts,
// one byte a character, so it is a simple TrueType font, a subset of the same
// TrueType font, whose encoding holds all of Windows-1252 and, in the codes
// Windows-1252 leaves free, the letters of Polish, Czech and Hungarian beyond
// it.
//
// The character of each code; 0 for a code without one.
const std::array<char32_t, 256>& FieldFontCodes();
// Whether every character of the text has a code in the field font (line
// ends and tabs count as spaces).
bool FitsFieldFont(const std::u32string& text);
// Embeds the field font made from the TrueType font fontBytes and gives the
// font. Throws std::runtime_error when the bytes are not a font that can be
// subset.
QPDFObjectHandle EmbedFieldFont(QPDF& pdf, const std::string& fontBytes);

// Makes the value font of the form (its /DR font kUnicodeFontResource) draw
// every character of text: a subset of fontPath lacking some that the font
// has is subset again from fontPath, with its own characters and those, and
// put in place of the old one, so that every appearance naming it draws with
// the new one. A form font that is whole (untagged) or another font's is
// left as it is, as are characters the font itself lacks (they show as its
// missing-glyph box). false and the reason when the font file is needed but
// cannot be read or is not the font the form's subset was made from.
// current is the form's value font as the filler read it (nullptr when the
// form has none it can use); replaced, when given, tells whether the font was
// made again (and current is then out of date).
bool CoverValueCharacters(QPDF& pdf, const SheetFont* current, const std::u32string& text, const std::string& fontPath,
                          std::string& error, bool* replaced = nullptr);

}  // namespace korvash
