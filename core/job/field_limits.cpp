#include "core/job/field_limits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvash {
namespace {

// Physical ceilings: far beyond any motor, fan or span the catalogue covers,
// low enough that every figure computed from them stays finite and printable.
constexpr double kLongestSpan = 10000;    // in
constexpr double kLargestBore = 40;       // in
constexpr double kFastestSpeed = 100000;  // rpm
constexpr double kSlowestSpeed = 1;       // rpm, when a speed is entered at all
constexpr double kSmallestRatio = 0.1;    // n of n:1; a fan ten times the motor speed
constexpr double kLargestRatio = 1000;
constexpr double kLargestPower = 100000;  // hp
// The smallest power and span other than 0: below them the figures worked out
// from them (a service factor, a critical speed) are no longer numbers a sheet
// can print.
constexpr double kSmallestPower = 0.1;    // hp
constexpr double kShortestSpan = 1;       // in
// The same in the other units a power and a span are typed in: 0.1 hp is
// 0.0746 kW (1.341 hp a kW, as the catalogue reckons), 1 in 25.4 mm.
constexpr double kSmallestPowerKw = 0.075;
constexpr double kLargestPowerKw = 74571.2;  // 99,999.98 hp
constexpr double kShortestSpanMm = 25.4;
constexpr double kLongestSpanMm = 254000;
constexpr double kLargestFactor = 100;    // 0 stands for the usual 2
constexpr double kMostBlades = 49;
constexpr double kMostWhole = std::numeric_limits<int16_t>::max();

constexpr FieldLimit text(SessionLine line, std::string_view name) { return {line, name, LineKind::Text, 0, 0, {}}; }
constexpr FieldLimit flag(SessionLine line, std::string_view name) { return {line, name, LineKind::Flag, 0, 0, {}}; }
constexpr FieldLimit number(SessionLine line, std::string_view name, double highest, std::string_view unit = {}) {
  return {line, name, LineKind::Number, 0, highest, unit};
}
// 0 (not entered), or from floor to highest.
constexpr FieldLimit entered(SessionLine line, std::string_view name, double floor, double highest,
                             std::string_view unit = {}) {
  return {line, name, LineKind::Number, 0, highest, unit, floor};
}

using L = SessionLine;
constexpr std::array<FieldLimit, kLimitLines> kLimits = {{
    text(L::CustName, "CustName"),
    text(L::Location, "Location"),
    text(L::PhoneNo, "PhoneNo"),
    text(L::CustPO, "CustPO"),
    flag(L::RFQ, "RFQ"),
    number(L::Quantity, "Quantity", kMostWhole),
    number(L::ServiceFactor, "ServiceFactor", kLargestFactor),
    entered(L::MotorHP, "MotorHP", kSmallestPower, kLargestPower, "hp"),
    text(L::MotorPowerUnits, "MotorPowerUnits"),
    text(L::SpeedType, "SpeedType"),
    entered(L::SpeedRangeLow, "SpeedRangeLow", kSlowestSpeed, kFastestSpeed, "rpm"),
    entered(L::MotorSpeed, "MotorSpeed", kSlowestSpeed, kFastestSpeed, "rpm"),
    flag(L::Reversing, "Reversing"),
    text(L::MotorKW, "MotorKW"),
    text(L::MotorBoreUnits, "MotorBoreUnits"),
    flag(L::CustomMotorShaft, "CustomMotorShaft"),
    number(L::MotorBore, "MotorBore", kLargestBore, "in"),
    number(L::NoStarts, "NoStarts", kMostWhole),
    text(L::MotorShaftText, "MotorShaftText"),
    entered(L::DBSE, "DBSE", kShortestSpan, kLongestSpan, "in"),
    text(L::DBSEUnits, "DBSEUnits"),
    text(L::DriveKW, "DriveKW"),
    text(L::DriveBoreUnits, "DriveBoreUnits"),
    number(L::FanBlades, "FanBlades", kMostBlades),
    entered(L::FanSpeed, "FanSpeed", kSlowestSpeed, kFastestSpeed, "rpm"),
    entered(L::Ratio, "Ratio", kSmallestRatio, kLargestRatio),
    flag(L::CustomDriveShaft, "CustomDriveShaft"),
    number(L::DriveBore, "DriveBore", kLargestBore, "in"),
    text(L::DriveShaftText, "DriveShaftText"),
    flag(L::MotorDataDone, "MotorDataDone"),
    flag(L::DSDataDone, "DSDataDone"),
    flag(L::TwoSpeed, "TwoSpeed"),
}};

constexpr bool rowsInLineOrder() {
  for (size_t i = 0; i < kLimits.size(); ++i) {
    if (static_cast<size_t>(kLimits[i].line) != i + 1) return false;
  }
  return true;
}
static_assert(rowsInLineOrder(), "row i of the table is line i + 1");

// The three whole-number lines are stored as 16-bit counts.
bool isWhole(const FieldLimit& limit) {
  return limit.line == L::Quantity || limit.line == L::NoStarts || limit.line == L::FanBlades;
}

// A bound as the user reads it: "0.1", "1000".
std::string boundText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

const std::array<FieldLimit, kLimitLines>& FieldLimits() { return kLimits; }

const FieldLimit& LimitOf(SessionLine line) { return kLimits[static_cast<size_t>(line) - 1]; }

bool NumberAllowed(const FieldLimit& limit, double value) {
  if (!std::isfinite(value) || value < limit.lowest || value > limit.highest) return false;
  return limit.floor == 0 || value == 0 || value >= limit.floor;
}

FieldLimit LimitIn(const FieldLimit& limit, std::string_view unit) {
  FieldLimit in = limit;
  if (limit.line == L::MotorHP && unit == "kW") {
    in.floor = kSmallestPowerKw;
    in.highest = kLargestPowerKw;
    in.unit = "kW";
  } else if (limit.line == L::DBSE && unit == "mm") {
    in.floor = kShortestSpanMm;
    in.highest = kLongestSpanMm;
    in.unit = "mm";
  }
  return in;
}

long TextLength(std::string_view utf8) {
  // Every byte that does not continue a sequence starts a character.
  long characters = 0;
  for (const char byte : utf8) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

bool TextAllowed(std::string_view utf8) { return TextLength(utf8) <= kLongestText; }

std::string AllowedText(const FieldLimit& limit) {
  switch (limit.kind) {
    case LineKind::Text: return "a text of at most " + std::to_string(kLongestText) + " characters";
    case LineKind::Flag: return "True or False";
    case LineKind::Number: break;
  }
  std::string allowed = std::string(limit.floor != 0 ? "0, or " : "") +
                        (isWhole(limit) ? "a whole number" : "a number") + " from " +
                        boundText(limit.floor != 0 ? limit.floor : limit.lowest) + " to " + boundText(limit.highest);
  if (!limit.unit.empty()) allowed += " " + std::string(limit.unit);
  return allowed;
}

}  // namespace korvash
