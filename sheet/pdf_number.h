#pragma once
// Numbers as PDF syntax writes them: a period before the decimals whatever the
// C library's locale. The desktop program runs under the user's locale (a
// comma locale makes printf write "9,5" and strtod stop at "9"), and a number
// with a comma in a content stream is no number at all, so every operand the
// sheet code writes or reads goes through here.

#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

namespace korvash {

// At most `decimals` places, trailing zeros dropped: 12.5, 9, 0.75, -3.1.
std::string PdfNumber(double value, int decimals = 2);

// The number a PDF number's text spells ("12.75", "-.5", "3"); nothing when
// the text is not wholly a number.
std::optional<double> ParsePdfNumber(std::string_view text);

// An integer or real object's value, read from the number's own text (qpdf's
// getNumericValue converts reals through the C library); nothing for other
// objects.
std::optional<double> PdfObjectNumber(QPDFObjectHandle object);

struct PdfRect {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};

// A four-number array such as a widget's /Rect, corners in any order made
// lower-left and upper-right; nothing when it is not four numbers.
std::optional<PdfRect> PdfRectangle(QPDFObjectHandle array);

}  // namespace korvash
