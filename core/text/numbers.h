#pragma once
// Every number the program reads or writes as text goes through these
// functions, so the desktop program, the headless front end and the files agree
// to the last digit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvash {

// The machine locale's decimal marker and thousands group separator (UTF-8;
// the separator may be empty when the locale does not group).
struct LocaleMarkers {
  std::string decimal = ".";
  std::string group = ",";
};

inline const LocaleMarkers kPeriodLocale{".", ","};
inline const LocaleMarkers kCommaLocale{",", "."};

// Leading number of a text: skips leading spaces, reads digits and one
// period, stops at the first character that does not fit and gives 0 when
// there are no digits. A sign does not fit ("-2.5 in" and "+2.5 in" give 0).
// Never fails ("2.125 in" -> 2.125).
double PrefixToNumber(std::string_view text);

// Reads a whole text as a number in the given locale: spaces around it are
// ignored, an optional sign, digits with group separators only between groups
// of three, one decimal marker, an optional exponent (1e3). Anything else, and a
// value beyond the range of a double, gives nothing.
std::optional<double> LocaleToNumber(std::string_view text, const LocaleMarkers& markers);

// Rounds to the nearest integer, halves to the even neighbour; nothing when
// the result lies outside -32768..32767 or the value is not finite.
std::optional<int16_t> ToInt16(double value);

// General number form: up to 15 significant digits, no trailing zeros, the
// locale's decimal marker, no leading space (2.75, 6, 134.1, 1.5E-05).
std::string NumberToText(double value, const LocaleMarkers& markers);

// The shortest text that reads back to exactly the same double, with the
// locale's decimal marker (3.937007874015748).
std::string RoundTripText(double value, const LocaleMarkers& markers);

// Fixed number of decimals, rounded half away from zero on the value's
// shortest round-trip decimal form (92.935 -> 92.94, 2.675 -> 2.68), without
// grouping. With leadingZero false a value below 1 in magnitude has no digit
// before the marker (0.125 -> .13). A value that rounds to zero carries no sign.
std::string FixedText(double value, int decimals, std::string_view marker, bool leadingZero);

// Rounded half away from zero to a whole number, at least one digit.
std::string WholeText(double value);

}  // namespace korvash
