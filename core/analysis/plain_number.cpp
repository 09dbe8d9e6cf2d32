#include "core/analysis/plain_number.h"

#include <charconv>
#include <cmath>

#include "core/text/numbers.h"

namespace korvash {

// A figure that is not finite cannot come from a job the table of limits
// allows; should one come all the same, it is written as 0 rather than as
// "inf", which no reader of JSON or SVG takes.
std::string PlainNumber(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string PlainFixed(double value, int places) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  std::string text;
  if (std::fabs(value) < 1e15) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    text.assign(buffer, result.ec == std::errc{} ? result.ptr : buffer);
  }
  // A larger value (or more places than the buffer holds) is rounded on its
  // shortest decimal form: at most 17 significant digits however large.
  if (text.empty()) text = FixedText(value, places, ".", true);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace korvash
