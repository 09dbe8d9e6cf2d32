/*
 * Converts numbers between doubles and PDF's period-decimal text with std::to_chars and
 * std::from_chars, which ignore the locale. PdfObjectNumber and PdfRectangle read qpdf objects
 * through ParsePdfNumber.
 */
#include "sheet/pdf_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvash {

std::string PdfNumber(double value, int decimals) {
  // Infinity and NaN have no PDF spelling, so they, like a failed conversion, become "0".
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return "0";
  std::string s(buffer, result.ptr);
  // Zeros are trimmed only after a period, so "100" stays whole: 9.50 gives "9.5", and 9.00 gives
  // "9." and then "9".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // -0.001 at two places prints "-0.00" and trims to "-0", which is written as "0".
  return s == "-0" ? "0" : s;
}

std::optional<double> ParsePdfNumber(std::string_view text) {
  // PDF allows a leading plus and a bare ".5"; from_chars takes neither.
  std::string digits;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A second sign is refused, so "--5" is not read as 5.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  // "-.5" loses its sign, becomes "0.5" and is negated to -0.5.
  if (text.front() == '.') digits = "0";
  digits.append(text);
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  // Trailing text such as "3x" makes the whole text no number.
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> PdfObjectNumber(QPDFObjectHandle object) {
  if (object.isInteger()) return static_cast<double>(object.getIntValue());
  if (object.isReal()) return ParsePdfNumber(object.getRealValue());
  return std::nullopt;
}

std::optional<PdfRect> PdfRectangle(QPDFObjectHandle array) {
  if (!array.isArray() || array.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const auto n = PdfObjectNumber(array.getArrayItem(i));
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  // [10 20 0 5] gives llx 0, lly 5, urx 10, ury 20.
  return PdfRect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

}  // namespace korvash
