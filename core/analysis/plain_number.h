#pragma once
// Numbers for machine-read files (JSON, SVG, PDF content): always a period,
// never the C library's locale, shortest form that reads back to the value
// (or fixed places when asked).

#include <string>

namespace korvash {

// Shortest round-trip text ("1914.1333333333333"); "0" for negative zero.
std::string PlainNumber(double value);

// At most `places` decimals, trailing zeros dropped ("12.5", "300").
std::string PlainFixed(double value, int places);

}  // namespace korvash
