#pragma once
// The lists the two data windows offer, in the order they are filled (the
// position of an entry is its place here, counted from 0).

#include <array>
#include <string_view>

namespace korvash {

inline constexpr std::string_view kInches = "in";
inline constexpr std::string_view kMillimetres = "mm";
inline constexpr std::string_view kHorsepower = "HP";
inline constexpr std::string_view kKilowatts = "kW";

// Placeholder of quotation-request mode for data needed only for an order.
inline constexpr std::string_view kRfqText = "TBD / RFQ";

// hp per kW as the catalogue uses it, and millimetres per inch.
inline constexpr double kHpPerKw = 1.341;
inline constexpr double kMmPerInch = 25.4;

inline constexpr std::array<std::string_view, 2> kPowerUnitList{kHorsepower, kKilowatts};
inline constexpr std::array<std::string_view, 2> kLengthUnitList{kInches, kMillimetres};

inline constexpr std::string_view kSingleSpeed = "Single";
inline constexpr std::string_view kTwoSpeed = "Two Speed";
inline constexpr std::string_view kVariableSpeed = "Variable";
inline constexpr std::array<std::string_view, 3> kSpeedTypeList{kSingleSpeed, kTwoSpeed, kVariableSpeed};

inline constexpr std::array<std::string_view, 3> kMotorSpeedList{"1785", "1485", "1185"};

// Keyway sizes, width x depth.
inline constexpr std::array<std::string_view, 23> kKeywayList{
    "1/4 x 1/8 in",   "5/16 x 5/32 in", "3/8 x 3/16 in",    "7/16 x 7/32 in", "1/2 x 1/4 in",
    "9/16 x 9/32 in", "5/8 x 5/16 in",  "11/16 x 11/32 in", "3/4 x 3/8 in",   "13/16 x 13/32 in",
    "7/8 x 7/16 in",  "6 x 2.8 mm",     "8 x 3.3 mm",       "10 x 3.3 mm",    "12 x 3.3 mm",
    "14 x 3.8 mm",    "16 x 4.3 mm",    "18 x 4.4 mm",      "20 x 4.9 mm",    "22 x 5.4 mm",
    "25 x 5.4 mm",    "28 x 6.4 mm",    kRfqText};

// Standard shaft diameters; the first entry, one space, means no diameter.
inline constexpr std::string_view kNoShaft = " ";
inline constexpr std::array<std::string_view, 34> kShaftList{
    kNoShaft,    "1.000 in",  "1.125 in",  "1.250 in", "1.375 in",  "1.500 in", "1.625 in",
    "1.750 in",  "1.875 in",  "2.000 in",  "2.125 in", "2.375 in",  "2.4375 in", "2.500 in",
    "2.625 in",  "2.750 in",  "2.875 in",  "2.9375 in", "3.125 in", "3.375 in", "3.500 in",
    "48 mm",     "50 mm",     "55 mm",     "60 mm",    "65 mm",     "70 mm",    "75 mm",
    "80 mm",     "85 mm",     "90 mm",     "95 mm",    "100 mm",    kRfqText};

}  // namespace korvash
