/*
 * Checks the number and text conversions. PrefixToNumber reads whatever number starts a text.
 * LocaleToNumber reads a whole text under a decimal and group marker, or gives no value. ToInt16,
 * NumberToText, RoundTripText, FixedText and WholeText turn values back into numbers and text with
 * set rounding rules. Most cases are named tables run as parameterized suites. Two seeded random
 * sweeps compare the fast paths against std::from_chars and against FixedText.
 */
#include "core/text/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace korvash {
namespace {

// Four hundred nines is far above the largest double, about 1.8e308, so the TooLongForADouble case
// expects 0. The pointer on the next line stays valid because both are namespace-scope objects in
// one translation unit, and these are initialized in declaration order.
const std::string kFourHundredNinesText(400, '9');
const char* const kFourHundredNines = kFourHundredNinesText.c_str();
// A point, 500 zeros, then a 7 is 7e-501 written with no exponent. That is below the smallest
// double, so it must read as 0.0, not fail.
const std::string kFiveHundredZerosThenSevenText = "." + std::string(500, '0') + "7";
const char* const kFiveHundredZerosThenSeven = kFiveHundredZerosThenSevenText.c_str();

// The name becomes the test-name suffix through the lambda in the instantiation, so it may hold
// only letters, digits and underscores.
struct PrefixCase {
  const char* name;
  const char* text;
  double expected;
};

// Without this overload, gtest would print the struct's raw bytes in failure messages; with it, a
// failing case shows its name.
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixConversion : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixConversion, ReadsTheLeadingNumber) {
  // EXPECT_DOUBLE_EQ allows a difference of up to four units in the last place, so exact binary
  // agreement is not required here.
  EXPECT_DOUBLE_EQ(PrefixToNumber(GetParam().text), GetParam().expected);
}

// The cases pin down the prefix rules. Leading spaces are skipped. A sign of either kind gives 0.
// Reading stops at a second period or a comma. Text with no digits gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixConversion,
    ::testing::Values(PrefixCase{"InchShaft", "2.125 in", 2.125}, PrefixCase{"MillimetreShaft", "55 mm", 55},
                      PrefixCase{"LeadingSpaces", "   1.875 in", 1.875}, PrefixCase{"OneSpace", " ", 0},
                      PrefixCase{"Empty", "", 0}, PrefixCase{"Letters", "abc", 0},
                      PrefixCase{"StopsAtSecondPeriod", "1.2.3", 1.2}, PrefixCase{"CommaStops", "12,5", 12},
                      PrefixCase{"NoWholeDigit", ".5in", 0.5}, PrefixCase{"TrailingPoint", "7.", 7},
                      PrefixCase{"MinusIsAMisfit", "-2.5 in", 0}, PrefixCase{"PlusIsAMisfit", "+2.5 in", 0},
                      PrefixCase{"SpaceThenMinus", " -3.5", 0}, PrefixCase{"PointOnly", ".", 0},
                      PrefixCase{"TooLongForADouble", kFourHundredNines, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LocaleCase {
  const char* name;
  const char* text;
  bool comma;
  // Holding no value means LocaleToNumber must fail on the text.
  std::optional<double> expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LocaleConversion : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleConversion, ReadsWholeTextsOrFails) {
  const auto& c = GetParam();
  const auto result = LocaleToNumber(c.text, c.comma ? kCommaLocale : kPeriodLocale);
  // This is an ASSERT, so a case that should fail but got a value stops here, before the
  // dereference below.
  ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text;
  if (c.expected) {
    EXPECT_DOUBLE_EQ(*result, *c.expected);
  }
}

// Under the period markers, a comma groups digits in threes after at least one leading digit, and
// never after the decimal. An exponent is allowed. Only spaces may surround the number. Overflow
// fails, but underflow gives zero, so "1e-400" reads as 0.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleConversion,
    ::testing::Values(
        LocaleCase{"PeriodDecimal", "2.5", false, 2.5}, LocaleCase{"SessionLeadingSpace", " 2.5", false, 2.5},
        LocaleCase{"SpacesAround", "  100  ", false, 100}, LocaleCase{"Negative", "-3", false, -3},
        LocaleCase{"PlusSign", "+4.25", false, 4.25}, LocaleCase{"Grouped", "5,000", false, 5000},
        LocaleCase{"GroupedTwice", "10,200,000", false, 10200000},
        LocaleCase{"GroupedWithDecimals", "1,234.5", false, 1234.5},
        LocaleCase{"CommaIsNotAPeriodDecimal", "12,5", false, std::nullopt},
        LocaleCase{"BadGroupLength", "1,0000", false, std::nullopt},
        LocaleCase{"GroupWithoutLeadingDigits", ",500", false, std::nullopt},
        LocaleCase{"GroupAfterDecimal", "1.500,000", false, std::nullopt},
        LocaleCase{"Exponent", "1e3", false, 1000}, LocaleCase{"ExponentSigned", "2.5E-2", false, 0.025},
        LocaleCase{"ExponentWithoutDigits", "1e", false, std::nullopt},
        LocaleCase{"NoWholeDigit", ".5", false, 0.5}, LocaleCase{"TrailingMarker", "5.", false, 5},
        LocaleCase{"Empty", "", false, std::nullopt}, LocaleCase{"OnlySpaces", "   ", false, std::nullopt},
        LocaleCase{"OnlyMarker", ".", false, std::nullopt}, LocaleCase{"Letters", "abc", false, std::nullopt},
        LocaleCase{"TrailingUnit", "2.5 in", false, std::nullopt},
        LocaleCase{"InnerSpace", "2 5", false, std::nullopt},
        LocaleCase{"TwoMarkers", "1.2.3", false, std::nullopt},
        LocaleCase{"BeyondDouble", "1e400", false, std::nullopt},
        LocaleCase{"BeyondDoubleByItsDigits", "1000e306", false, std::nullopt},
        // Too small for a double: zero, as the rounding to a double gives.
        LocaleCase{"BelowEveryDouble", "1e-400", false, 0.0},
        LocaleCase{"BelowEveryDoubleNegative", "-2.5e-330", false, 0.0},
        LocaleCase{"BelowEveryDoubleWithoutExponent", kFiveHundredZerosThenSeven, false, 0.0},
        LocaleCase{"SmallestDouble", "5e-324", false, 4.9406564584124654e-324},
        LocaleCase{"CommaDecimal", "12,5", true, 12.5}, LocaleCase{"CommaGrouped", "1.000,5", true, 1000.5},
        LocaleCase{"CommaLeadingSpace", " 2,5", true, 2.5},
        LocaleCase{"PeriodIsNotACommaDecimal", "2.5", true, std::nullopt},
        LocaleCase{"CommaLocaleGroupsOfThree", "5.000", true, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocaleConversion, NonBreakingSpaceGroupSeparator) {
  // The decimal marker here is a comma and the group marker is U+202F, a narrow no-break space.
  // The next check shows an ordinary space is not taken as that group marker.
  const LocaleMarkers french{",", "\u202F"};
  EXPECT_EQ(LocaleToNumber("1\u202F234,5", french), 1234.5);
  EXPECT_EQ(LocaleToNumber("1 234,5", french), std::nullopt);
}

// Ties go to the even integer: 2.5 gives 2 and 3.5 gives 4. The range check comes after rounding,
// so 32767.5 rounds to 32768 and fails.
TEST(Int16Conversion, RoundsHalfToEvenAndKeepsTheRange) {
  EXPECT_EQ(ToInt16(2.5), 2);
  EXPECT_EQ(ToInt16(3.5), 4);
  EXPECT_EQ(ToInt16(-2.5), -2);
  EXPECT_EQ(ToInt16(7.49), 7);
  EXPECT_EQ(ToInt16(32767.4), 32767);
  EXPECT_EQ(ToInt16(-32768.0), -32768);
  EXPECT_EQ(ToInt16(32767.5), std::nullopt);  // rounds to 32768
  EXPECT_EQ(ToInt16(-32768.6), std::nullopt);
  EXPECT_EQ(ToInt16(1e12), std::nullopt);
  EXPECT_EQ(ToInt16(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(ToInt16(std::numeric_limits<double>::infinity()), std::nullopt);
}

// Up to fifteen significant digits are shown, so 100/25.4 prints 3.93700787401575. Very large and
// very small values switch to an E form with a signed exponent of at least two digits. Negative
// zero prints as "0".
TEST(NumberToText, GeneralFormWithTheLocaleMarker) {
  EXPECT_EQ(NumberToText(2.75, kPeriodLocale), "2.75");
  EXPECT_EQ(NumberToText(6, kPeriodLocale), "6");
  EXPECT_EQ(NumberToText(134.1, kPeriodLocale), "134.1");
  EXPECT_EQ(NumberToText(2.75, kCommaLocale), "2,75");
  EXPECT_EQ(NumberToText(-0.0, kPeriodLocale), "0");
  EXPECT_EQ(NumberToText(0.5, kPeriodLocale), "0.5");
  EXPECT_EQ(NumberToText(100 / 25.4, kPeriodLocale), "3.93700787401575");
  EXPECT_EQ(NumberToText(1e15, kPeriodLocale), "1E+15");
  EXPECT_EQ(NumberToText(0.000015, kPeriodLocale), "1.5E-05");
  EXPECT_EQ(NumberToText(-1780, kPeriodLocale), "-1780");
}

// RoundTripText gives the shortest digits that read back to the same double. For 100/25.4 that
// takes sixteen digits, one more than NumberToText shows.
TEST(RoundTripText, ReadsBackToTheSameValue) {
  const double shaft = 100 / 25.4;
  EXPECT_EQ(RoundTripText(shaft, kPeriodLocale), "3.937007874015748");
  EXPECT_EQ(RoundTripText(shaft, kCommaLocale), "3,937007874015748");
  EXPECT_EQ(LocaleToNumber(RoundTripText(shaft, kCommaLocale), kCommaLocale), shaft);
  EXPECT_EQ(RoundTripText(2.5, kPeriodLocale), "2.5");
  EXPECT_EQ(RoundTripText(0.0, kPeriodLocale), "0");
  for (double v : {1e20, 1e-7, 134.1, 1.341 * 100, 0.1 + 0.2}) {
    EXPECT_EQ(LocaleToNumber(RoundTripText(v, kPeriodLocale), kPeriodLocale), v) << v;
  }
}

struct FixedCase {
  const char* name;
  double value;
  int decimals;
  bool leadingZero;
  const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedTextCases : public ::testing::TestWithParam<FixedCase> {};

// Rounding works on the shortest decimal form, not the binary value. For example, 2.675 is stored
// just below 2.675, yet it still gives 2.68.
TEST_P(FixedTextCases, RoundsHalfAwayFromZeroOnTheDecimalForm) {
  const auto& c = GetParam();
  EXPECT_EQ(FixedText(c.value, c.decimals, ".", c.leadingZero), c.expected);
}

// With leadingZero false, the 0 before the marker is dropped, as in ".13". A negative value that
// rounds to zero loses its sign: -0.001 gives ".00".
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedTextCases,
    ::testing::Values(FixedCase{"DecimalHalfUp", 92.935, 2, false, "92.94"},
                      FixedCase{"BinaryBelowHalfStillUp", 2.675, 2, false, "2.68"},
                      FixedCase{"BelowOneNoLeadingDigit", 0.125, 2, false, ".13"},
                      FixedCase{"BelowOneLeadingDigit", 0.125, 2, true, "0.13"},
                      FixedCase{"CarryIntoWhole", 9.999, 2, false, "10.00"},
                      FixedCase{"Zero", 0.0, 2, false, ".00"}, FixedCase{"ZeroWhole", 0.0, 0, false, "0"},
                      FixedCase{"OneDecimal", 0.784, 1, false, ".8"},
                      FixedCase{"PadsZeros", 5.75, 3, false, "5.750"},
                      FixedCase{"ThreeDecimals", 0.63, 3, false, ".630"},
                      FixedCase{"NegativeHalfAway", -2.5, 0, true, "-3"},
                      FixedCase{"NegativeRoundsToZero", -0.001, 2, false, ".00"},
                      FixedCase{"WholeHalfAway", 2.5, 0, true, "3"},
                      FixedCase{"Large", 123456789.5, 0, true, "123456790"},
                      FixedCase{"CarryAllNines", 999.96, 1, false, "1000.0"},
                      // A large value shows its shortest digits, then zeros:
                      // never every digit of its binary value.
                      FixedCase{"HugeShowsShortestDigits", 1e25, 1, true, "10000000000000000000000000.0"},
                      FixedCase{"HugeSeventeenDigits", 1.7800000000000003e25, 0, true, "17800000000000003000000000"},
                      FixedCase{"TinyRoundsToZero", 4.9e-324, 2, true, "0.00"},
                      FixedCase{"HalfOfTheLastPlace", 0.005, 2, true, "0.01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedTextMarker, UsesTheGivenMarker) {
  EXPECT_EQ(FixedText(2.26, 1, ",", false), "2,3");
  // 0.25 to one decimal is an exact tie and rounds away from zero, giving ",3".
  EXPECT_EQ(FixedText(0.25, 1, ",", false), ",3");
}

TEST(WholeText, RoundsHalfAwayFromZero) {
  EXPECT_EQ(WholeText(0), "0");
  EXPECT_EQ(WholeText(1784.5), "1785");
  EXPECT_EQ(WholeText(1333.333), "1333");
  // -0.4 rounds to zero and is written without a minus sign.
  EXPECT_EQ(WholeText(-0.4), "0");
}

// Plain digits, and digits with a period on a period machine, take a short
// way to their value: it must be the value the C conversion gives the same
// text, whatever its length; on a comma machine a period groups.
TEST(LocaleConversion, PlainTextsReadAsTheCConversionReadsThem) {
  uint64_t x = 2463534242ull;
  // This is a xorshift64 generator with shifts 13, 7 and 17. The fixed seed makes every run test
  // the same 20000 texts.
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 20000; ++i) {
    // The whole part has 1 to 19 digits, taken from a number below 10^18, so a draw may hold the
    // entire string. The optional fraction has 1 to 12 digits.
    std::string whole = std::to_string(next() % 1000000000000000000ull).substr(0, 1 + next() % 19);
    std::string text = whole;
    if (next() % 2) text += "." + std::to_string(next()).substr(0, 1 + next() % 12);
    double expected = 0;
    // std::from_chars reads independently of the locale, so it serves as the reference value.
    // Every text here is all digits with at most one period, so it always parses.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    EXPECT_EQ(LocaleToNumber(text, kPeriodLocale), expected) << text;
    double wholeValue = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), wholeValue);
    // With no marker at all, the whole digits must read the same under the comma markers.
    EXPECT_EQ(LocaleToNumber(whole, kCommaLocale), wholeValue) << whole;
  }
  // Under the comma markers, a period is a group separator, so "1.785" is 1785. Leading zeros are
  // accepted, as "007" shows.
  EXPECT_EQ(LocaleToNumber("1.785", kCommaLocale), 1785);
  EXPECT_EQ(LocaleToNumber("007", kPeriodLocale), 7);
}

// Whole values take a shorter way to their digits: it must give what the
// rounding of the shortest form gives, for every size up to 2^53 and beyond.
TEST(WholeText, WholeValuesWriteWhatTheRoundingWrites) {
  // The list includes 2^53-1, 2^53, and the literal 2^53+1. That literal rounds to 2^53 as a
  // double, so it checks values next to where whole doubles stop being consecutive.
  std::vector<double> values = {0.0, -0.0, 1, -1, 9, 10, 99, 100, 275, 425, 1785, 100000, 1e15, -1e15,
                                9007199254740991.0, 9007199254740992.0, 9007199254740993.0, 1e16, 1e17, 1e22,
                                -1e22, 123456789012345678.0};
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const int digits = static_cast<int>(x % 20);
    // x>>11 keeps 53 bits, at most 16 digits. Dividing by 10^(16-digits) and flooring gives a
    // whole value of roughly that many digits. When digits is above 16, the division multiplies
    // instead, producing values beyond 2^53.
    double v = std::floor(static_cast<double>(x >> 11) / std::pow(10.0, 16 - digits));
    values.push_back(x & 1 ? -v : v);
    // (x>>20)%4000 times 25 gives whole multiples of 25 from 0 to 99975.
    values.push_back(static_cast<double>((x >> 20) % 4000) * 0.25 * 100);  // tube sizes and speeds in quarters
  }
  // FixedText with no decimals and a leading zero is the reference that WholeText must match.
  for (const double v : values) EXPECT_EQ(WholeText(v), FixedText(v, 0, ".", true)) << v;
}

}  // namespace
}  // namespace korvash
