// Every number a user types or a file holds passes through the number
// conversions, and every key through the entry rules. Any text, any double,
// any key sequence: no crash, and the conversions and rules agree with each
// other.
//
// Input: FuzzedDataProvider picks a double, texts, locale markers and keys.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/entry/numeric_entry.h"
#include "core/text/numbers.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/scripted_services.h"

namespace korvash {
namespace {

using fuzz::Check;

std::string Show(double v) { return RoundTripText(v, kPeriodLocale); }

// The locales the program meets, and one that groups with a non-breaking
// space (two bytes in UTF-8).
LocaleMarkers PickMarkers(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return kPeriodLocale;
    case 1: return kCommaLocale;
    case 2: return {",", "\u00A0"};
    default: return {".", ""};
  }
}

void CheckConversionsOfText(const std::string& text, const LocaleMarkers& markers) {
  Check(std::isfinite(PrefixToNumber(text)), "PrefixToNumber gave a number that is not finite");
  const auto value = LocaleToNumber(text, markers);
  if (!value) return;
  Check(std::isfinite(*value), "LocaleToNumber gave a number that is not finite");
  // Written back in the same locale, a number reads as itself.
  const std::string exact = RoundTripText(*value, markers);
  const auto again = LocaleToNumber(exact, markers);
  Check(again && *again == *value, "\"" + exact + "\" does not read back as " + Show(*value));
  const std::string general = NumberToText(*value, markers);
  const auto near = LocaleToNumber(general, markers);
  // Fifteen digits, so a tenth of a part in a hundred million million; below
  // the normal range the spacing of the doubles themselves is coarser.
  Check(near && std::fabs(*near - *value) <= 1e-14 * std::fabs(*value) + 1e-300,
        "\"" + general + "\" reads back too far from " + Show(*value));
}

void CheckConversionsOfNumber(double value) {
  const auto whole = ToInt16(value);
  if (std::isfinite(value) && std::fabs(value) < 32767) {
    Check(whole.has_value() && *whole == static_cast<int16_t>(std::nearbyint(value)),
          "ToInt16 of " + Show(value));
  }
  if (whole) Check(std::fabs(*whole - value) <= 0.5, "ToInt16 moved " + Show(value) + " by more than a half");

  if (!std::isfinite(value)) {
    Check(FixedText(value, 2, ".", true).empty() && WholeText(value).empty(),
          "a number that is not finite was given a text");
    return;
  }
  for (int decimals = 0; decimals <= 4; ++decimals) {
    for (const bool leadingZero : {true, false}) {
      const std::string text = FixedText(value, decimals, ",", leadingZero);
      const auto back = LocaleToNumber(text, {",", ""});
      Check(back.has_value(), "FixedText wrote \"" + text + "\" for " + Show(value));
      const double step = std::pow(10.0, -decimals);
      Check(std::fabs(*back - value) <= step / 2 * (1 + 1e-9) + std::fabs(value) * 1e-15,
            "FixedText wrote \"" + text + "\" for " + Show(value));
      const size_t comma = text.find(',');
      Check(decimals == 0 ? comma == std::string::npos : comma != std::string::npos &&
                                                             text.size() - comma - 1 == static_cast<size_t>(decimals),
            "FixedText wrote \"" + text + "\" with the wrong number of decimals");
      if (!leadingZero && decimals > 0) {
        Check(text.rfind("0,", 0) != 0 && text.rfind("-0,", 0) != 0, "a leading zero in \"" + text + "\"");
      }
      if (*back == 0) Check(text[0] != '-', "a zero with a sign: \"" + text + "\"");
    }
  }
  Check(WholeText(value) == FixedText(value, 0, ".", true), "WholeText differs from FixedText with no decimals");
}

// Whether a plain number ("+", digits, at most one period) has a value a
// double can hold: fewer than 309 digits before the point once leading zeros
// are gone (a double reaches 1.8e308). Smaller numbers, down to zero, all
// read.
bool FitsADouble(const std::string& plain) {
  const size_t point = std::min(plain.find('.'), plain.size());
  const size_t first = plain.find_first_not_of("+0");
  const size_t wholeDigits = first < point ? point - first : 0;
  return wholeDigits < 309;
}

// Keys typed into an empty field through a filter: the text the field ends
// with holds only what the filter lets through.
void CheckTyping(FuzzedDataProvider& in, bool keyway) {
  ScriptedServices services("/nonexistent");
  const bool decimals = in.ConsumeBool();
  std::string text;
  const int keys = in.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < keys; ++i) {
    const int16_t pressed = in.ConsumeBool() ? in.PickValueInArray<int16_t>({'0', '7', '.', ',', 8, 13, 'x', 'm', ' '})
                                             : in.ConsumeIntegral<int16_t>();
    int16_t code = pressed;
    const int beepsBefore = services.beeps;
    const int16_t result = keyway ? FilterKeywayKey(text, code, services) : FilterNumericKey(text, code, decimals, services);
    Check(result == code, "the filter's result and the key code it leaves differ");
    Check(result == 0 || result == pressed, "the filter changed a key into another");
    if (pressed == kKeyEnter) Check(result == 0, "Enter was inserted");
    if (result != 0) Check(services.beeps == beepsBefore, "a key was let through with a beep");
    if (result == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (result != 0) {
      Check(result > 0 && result < 128, "the filter let through the code " + std::to_string(result));
      text += static_cast<char>(result);
    }
  }
  size_t markers = 0;
  for (const char c : text) {
    if (c == '.' || c == ',') ++markers;
    if (!keyway) Check((c >= '0' && c <= '9') || c == '.' || c == ',', "a numeric field took \"" + text + "\"");
  }
  Check(markers <= 1, "a field took two decimal markers: \"" + text + "\"");
  if (!keyway && !decimals) Check(markers == 0, "a field without decimals took a marker: \"" + text + "\"");

  // What a numeric field holds passes the number check, a comma read as the
  // period it stands for, and then reads as a number.
  if (!keyway && !text.empty()) {
    std::string period = text;
    for (char& c : period) {
      if (c == ',') c = '.';
    }
    Check(CheckNumber(period, decimals, services), "the number check refuses the typed \"" + period + "\"");
    const bool digits = period.find_first_of("0123456789") != std::string::npos;
    Check(!digits || !FitsADouble(period) || LocaleToNumber(period, kPeriodLocale).has_value(),
          "\"" + period + "\" passes but is no number");
  }
}

void CheckNumberRules(const std::string& text) {
  ScriptedServices services("/nonexistent");
  for (const bool decimals : {false, true}) {
    const size_t messagesBefore = services.messages.size();
    const bool accepted = CheckNumber(text, decimals, services);
    const bool comma = text.find(',') != std::string::npos;
    Check(services.messages.size() - messagesBefore <= 1, "the number check showed more than one message");
    if (accepted) {
      Check(!text.empty() && !comma, "the number check took \"" + fuzz::Printable(text) + "\"");
      const bool digits = text.find_first_of("0123456789") != std::string::npos;
      Check(!digits || !FitsADouble(text) || LocaleToNumber(text, kPeriodLocale).has_value(),
            "\"" + fuzz::Printable(text) + "\" passes the number check but is no number");
    }
  }
  const std::string hint = GetDecimalHint(text);
  if (text.find(',') != std::string::npos) {
    Check(hint == "This computer is configured for periods as decimal marker.", "hint for a comma");
  } else if (text.find('.') != std::string::npos) {
    Check(hint == "This computer is configured for commas as decimal marker.", "hint for a period");
  } else {
    Check(hint.empty(), "a hint for a text without a marker");
  }
}

}  // namespace
}  // namespace korvash

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      const LocaleMarkers markers = PickMarkers(in);
      CheckConversionsOfText(in.ConsumeRemainingBytesAsString(), markers);
      break;
    }
    case 1: CheckConversionsOfNumber(in.ConsumeFloatingPoint<double>()); break;
    case 2: {
      // Bit patterns FuzzedDataProvider's doubles never give: NaN payloads,
      // subnormals, infinities.
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double value = 0;
      static_assert(sizeof value == sizeof bits);
      std::memcpy(&value, &bits, sizeof value);
      CheckConversionsOfNumber(value);
      break;
    }
    case 3: CheckTyping(in, in.ConsumeBool()); break;
    default: CheckNumberRules(in.ConsumeRemainingBytesAsString()); break;
  }
  return 0;
}
