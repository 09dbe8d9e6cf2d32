#pragma once
// The form's fonts: the subset of the value font that the form carries, and
// subset names for the fonts the painted pages embed.

#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace korvash::sheet {

// Embeds the value font, the TrueType font at fontPath subset to the
// characters nearly every sheet needs (ValueFontCharacters), and gives its
// Type0 font. Throws std::runtime_error when the font file cannot be read.
QPDFObjectHandle EmbedUnicodeFont(QPDF& pdf, const std::string& fontPath);

// Embeds the field font (sheet/value_font.h) made from the TrueType font at
// fontPath. Throws std::runtime_error when the font file cannot be read.
QPDFObjectHandle EmbedFieldFontFile(QPDF& pdf, const std::string& fontPath);

// Gives the space in the ToUnicode map of every font of the form where the
// map gives a tab or another blank control character for the space's glyph,
// so that text copied from the sheet has spaces between its words.
void MendSpaceMaps(QPDF& pdf);

// Gives every embedded subset font of the pages its tagged name as its
// /BaseFont ("ABCDEF+DejaVuSans-Bold"), as its descriptor's /FontName
// already has it. Throws std::runtime_error when two different fonts of the
// document would share a name.
void NameSubsetFonts(QPDF& pdf);

}  // namespace korvash::sheet
