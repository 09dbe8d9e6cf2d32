#include "core/entry/field_rules.h"

#include <string_view>

#include "core/entry/entry_lists.h"
#include "core/entry/numeric_entry.h"

namespace korvash {
namespace {

// Entries of the shaft list above this are millimetre sizes (the largest inch
// size is 3.5, the smallest millimetre size 48).
constexpr double kLargestInchEntry = 10;

// The number as the prefix conversion reads it: the locale's decimal marker
// becomes a period and group separators are dropped.
std::string periodForm(const std::string& text, const LocaleMarkers& markers) {
  const std::string_view decimal = markers.decimal;
  const std::string_view group = markers.group == markers.decimal ? std::string_view{} : markers.group;
  const std::string_view view = text;
  std::string result;
  for (size_t pos = 0; pos < view.size();) {
    if (!group.empty() && view.substr(pos, group.size()) == group) {
      pos += group.size();
    } else if (!decimal.empty() && view.substr(pos, decimal.size()) == decimal) {
      result += '.';
      pos += decimal.size();
    } else {
      result += view[pos++];
    }
  }
  return result;
}

}  // namespace

std::string BeyondLimitsMessage(SessionLine line, std::string_view typedUnit) {
  return "Please enter " + AllowedText(LimitIn(LimitOf(line), typedUnit)) + ".";
}

std::optional<BoxAction> RefuseBeyondLimits(SessionLine line, double value, Services& services,
                                            const std::string& tooHigh, std::string_view typedUnit) {
  const FieldLimit limit = LimitIn(LimitOf(line), typedUnit);
  if (NumberAllowed(limit, value)) return std::nullopt;
  const bool aboveCeiling = value > limit.highest;
  services.showMessage(aboveCeiling && !tooHigh.empty() ? tooHigh : BeyondLimitsMessage(line, typedUnit),
                       Buttons::Ok, Icon::None);
  return BoxAction::EmptyAndReturn;
}

BoxAction ShowDecimalHint(Session& session, Services& services, const std::string& text) {
  session.PromptText = GetDecimalHint(text);
  services.showMessage(session.PromptText, Buttons::Ok, Icon::None);
  return BoxAction::Empty;
}

ShaftSize ShaftFromEntry(const std::string& entry) {
  const double n = PrefixToNumber(entry);
  if (n > kLargestInchEntry) return {n / kMmPerInch, std::string(kMillimetres)};
  return {n, std::string(kInches)};
}

double ToInches(double number, const std::string& units) {
  return units == kMillimetres ? number / kMmPerInch : number;
}

std::string CustomShaftText(const std::string& typed, const std::string& units, const LocaleMarkers& markers) {
  std::string number = typed;
  if (const auto value = LocaleToNumber(typed, markers)) {
    number = periodForm(typed, markers);
    // Whatever else the locale accepted (an exponent, a tab) is written out.
    // Whatever else the locale accepted (an exponent, a tab), and a number
    // typed so long that the kept text would pass the length of a line, is
    // written out in its shortest form.
    if (PrefixToNumber(number) != *value || TextLength(number) + 1 + TextLength(units) > kLongestText) {
      number = RoundTripText(*value, kPeriodLocale);
    }
  }
  return number + " " + units;
}

std::string CustomBoreText(const std::string& shaftText, double bore, bool rfq, const LocaleMarkers& markers) {
  if (bore > 0) return NumberToText(PrefixToNumber(shaftText), markers);
  if (bore == 0 && rfq) return std::string(kRfqText);
  return {};
}

BoxAction StoreCustomBore(ShaftFields shaft, Session& session, Services& services, const std::string& text) {
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return ShowDecimalHint(session, services, text);
  const std::string units = shaft.boreUnits == kMillimetres ? std::string(kMillimetres) : std::string(kInches);
  if (auto refused = RefuseBeyondLimits(shaft.line, ToInches(*number, units), services, shaft.tooLarge)) {
    return *refused;
  }
  shaft.bore = ToInches(*number, units);
  shaft.shaftText = CustomShaftText(text, units, services.localeMarkers());
  return BoxAction::Keep;
}

bool PickCustomBoreUnits(ShaftFields shaft, const std::string& picked, const std::string& boxText,
                         const LocaleMarkers& markers) {
  bool refused = false;
  if (shaft.bore > 0 && picked != shaft.boreUnits) {
    if (const auto number = LocaleToNumber(boxText, markers)) {
      refused = !NumberAllowed(LimitOf(shaft.line), ToInches(*number, picked));
      // A refused number leaves no diameter, as the emptied box shows.
      shaft.bore = refused ? 0 : ToInches(*number, picked);
      if (!refused) shaft.shaftText = CustomShaftText(boxText, picked, markers);
    }
  }
  shaft.boreUnits = picked;
  return refused;
}

}  // namespace korvash
