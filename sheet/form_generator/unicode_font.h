#pragma once
// The form's Unicode font: one TrueType font embedded whole as a composite
// font, so that the filler can draw a value in any script the font covers.

#include <QString>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace korvash::sheet {

// Builds the composite font (Type0 over CIDFontType2, Identity-H, glyph ids as
// character codes) with its widths and a ToUnicode map, as indirect objects of
// pdf. Throws std::runtime_error when the font file cannot be read.
QPDFObjectHandle EmbedUnicodeFont(QPDF& pdf, const QString& fontPath);

}  // namespace korvash::sheet
