#include "core/text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace korvash {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(std::string_view text, size_t pos, std::string_view what) {
  return !what.empty() && text.substr(pos, what.size()) == what;
}

// Whether a plain number that a double cannot hold is too small rather than
// too large: its first significant digit stands after the decimal point, once
// the exponent is applied.
bool belowEveryDouble(std::string_view plain) {
  const size_t e = plain.find('e');
  const std::string_view mantissa = plain.substr(0, e);
  long long exponent = 0;
  if (e != std::string::npos) {
    size_t i = e + 1;
    const bool negative = i < plain.size() && plain[i] == '-';
    if (i < plain.size() && (plain[i] == '-' || plain[i] == '+')) ++i;
    for (; i < plain.size(); ++i) exponent = std::min(exponent * 10 + (plain[i] - '0'), 1000000LL);
    if (negative) exponent = -exponent;
  }
  const size_t point = mantissa.find('.');
  const size_t wholeEnd = point == std::string_view::npos ? mantissa.size() : point;
  const size_t firstDigit = mantissa.find_first_of("123456789");
  if (firstDigit == std::string_view::npos) return true;
  // Decimal position of the first significant digit: 0 for the units.
  const long long position = firstDigit < wholeEnd ? static_cast<long long>(wholeEnd - firstDigit) - 1
                                                   : -static_cast<long long>(firstDigit - wholeEnd);
  return position + exponent < 0;
}

// Parses a plain C-locale number that the callers have already validated. A
// number too small for a double reads as zero, as the floating-point rounding
// itself would give; one too large for it is no number.
std::optional<double> parsePlain(std::string_view plain) {
  double value = 0;
  const char* first = plain.data();
  const char* last = plain.data() + plain.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range && ptr == last && belowEveryDouble(plain)) {
    return plain[0] == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc{} || ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The shortest round-trip digits of a finite value written out in fixed
// notation: "-0.000125", "10000000000000000000000000".
std::string shortestFixed(double value) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc{}) return "0";
  const std::string_view text(buffer, static_cast<size_t>(ptr - buffer));
  const bool negative = text.front() == '-';
  const size_t e = text.find('e');
  std::string digits;
  for (const char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  // The first digit stands at 10^exponent.
  std::string result = negative ? "-" : "";
  const int wholeDigits = exponent + 1;
  if (wholeDigits <= 0) {
    result += "0." + std::string(static_cast<size_t>(-wholeDigits), '0') + digits;
  } else if (static_cast<size_t>(wholeDigits) >= digits.size()) {
    result += digits + std::string(static_cast<size_t>(wholeDigits) - digits.size(), '0');
  } else {
    result += digits.substr(0, static_cast<size_t>(wholeDigits)) + "." + digits.substr(static_cast<size_t>(wholeDigits));
  }
  return result;
}

std::string replaceMarker(std::string text, std::string_view marker) {
  const auto dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, marker);
  return text;
}

}  // namespace

double PrefixToNumber(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // A shaft size has no sign: "-2.5 in" is a misfit, not a negative bore.
  std::string plain;
  bool digits = false;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (isDigit(c)) {
      digits = true;
      plain += c;
    } else if (c == '.' && !point) {
      point = true;
      plain += c;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (plain.back() == '.') plain.pop_back();
  if (plain.front() == '.') plain.insert(0, "0");
  // A prefix too long for a double reads as 0 rather than as inf.
  return parsePlain(plain).value_or(0.0);
}

std::optional<double> LocaleToNumber(std::string_view text, const LocaleMarkers& markers) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

  const std::string_view decimal = markers.decimal;
  // The plain forms most numbers come in (a batch's every cell): digits, and
  // with a period marker digits, a period and digits. They are already the
  // text the conversion below would make; a whole number of up to 15 digits
  // is its own value.
  if (!text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c); })) {
    double whole = 0;
    for (const char c : text) whole = whole * 10 + (c - '0');
    return whole;
  }
  if (decimal == ".") {
    const size_t point = text.find('.');
    const auto digits = [](std::string_view part) {
      return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return isDigit(c); });
    };
    if (point != std::string_view::npos && digits(text.substr(0, point)) && digits(text.substr(point + 1))) {
      return parsePlain(text);
    }
  }
  // A locale whose separator equals its marker cannot group unambiguously.
  const std::string_view group = markers.group == markers.decimal ? std::string_view{} : markers.group;

  std::string plain;
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') plain += '-';
    ++pos;
  }

  // Whole part, grouped in threes after the first group when separators occur.
  size_t wholeDigits = 0;
  size_t groupDigits = 0;
  bool grouped = false;
  while (pos < text.size()) {
    if (isDigit(text[pos])) {
      plain += text[pos];
      ++wholeDigits;
      ++groupDigits;
      ++pos;
    } else if (startsWith(text, pos, group)) {
      const bool firstGroupOk = !grouped && groupDigits >= 1 && groupDigits <= 3;
      const bool laterGroupOk = grouped && groupDigits == 3;
      if (!firstGroupOk && !laterGroupOk) return std::nullopt;
      grouped = true;
      groupDigits = 0;
      pos += group.size();
    } else {
      break;
    }
  }
  if (grouped && groupDigits != 3) return std::nullopt;

  size_t fractionDigits = 0;
  if (startsWith(text, pos, decimal)) {
    pos += decimal.size();
    plain += '.';
    while (pos < text.size() && isDigit(text[pos])) {
      plain += text[pos];
      ++fractionDigits;
      ++pos;
    }
  }
  if (wholeDigits + fractionDigits == 0) return std::nullopt;

  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    plain += 'e';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
    size_t exponentDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
      plain += text[pos++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  // from_chars wants a digit before the point and none dangling after it.
  if (wholeDigits == 0) plain.insert(plain[0] == '-' ? 1 : 0, "0");
  if (fractionDigits == 0) {
    const auto dot = plain.find('.');
    if (dot != std::string::npos) plain.erase(dot, 1);
  }
  return parsePlain(plain);
}

std::optional<int16_t> ToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);  // round-to-nearest-even mode
  if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(rounded);
}

std::string NumberToText(double value, const LocaleMarkers& markers) {
  if (value == 0) return "0";  // also folds -0
  // As printf's "%.15G" writes it, but with a period in every C library
  // locale: the desktop program runs under the user's.
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (ec != std::errc{}) return {};
  std::string text(buffer, ptr);
  for (char& c : text)  // "E+20", "INF", "NAN" as printf writes them
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return replaceMarker(text, markers.decimal);
}

std::string RoundTripText(double value, const LocaleMarkers& markers) {
  if (value == 0) return "0";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return NumberToText(value, markers);
  return replaceMarker(std::string(buffer, ptr), markers.decimal);
}

std::string FixedText(double value, int decimals, std::string_view marker, bool leadingZero) {
  if (!std::isfinite(value) || decimals < 0) return {};
  // The shortest form that reads back to the same double: rounding then
  // works on the decimal digits a person sees, not on the binary value, and a
  // large value shows at most 17 significant digits (1e25 is 1 and 25 zeros,
  // not every digit of its binary value).
  const std::string fixed = shortestFixed(value);
  std::string_view text(fixed);

  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);

  std::string digits(whole);
  const size_t keep = static_cast<size_t>(decimals);
  for (size_t i = 0; i < keep; ++i) digits += i < fraction.size() ? fraction[i] : '0';
  if (fraction.size() > keep && fraction[keep] >= '5') {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }

  std::string wholePart = digits.substr(0, digits.size() - keep);
  const std::string fractionPart = digits.substr(digits.size() - keep);
  const auto firstNonZero = wholePart.find_first_not_of('0');
  wholePart = firstNonZero == std::string::npos ? std::string{} : wholePart.substr(firstNonZero);
  const bool isZero = wholePart.empty() && fractionPart.find_first_not_of('0') == std::string::npos;
  if (wholePart.empty() && (leadingZero || keep == 0)) wholePart = "0";

  std::string result;
  if (negative && !isZero) result += '-';
  result += wholePart;
  if (keep > 0) {
    result += marker;
    result += fractionPart;
  }
  return result;
}

std::string WholeText(double value) {
  // A whole value (a tube size in hundredths, most speeds) has nothing to
  // round: below 2^53 its digits are those of the integer, which is what the
  // shortest form gives too, without the work of finding it.
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
    char buffer[24];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    if (ec == std::errc{}) return std::string(buffer, ptr);
  }
  return FixedText(value, 0, ".", true);
}

}  // namespace korvash
