/*
 * Converts between the job record's values and the texts the main window shows: the version and
 * caption text, the start-up unit defaults, the motor and drive completeness checks, and the
 * service-factor list with its formatting, parsing and nearest-entry lookup. Typed texts go
 * through locale conversion, and for the service factor also through the table of limits; a result
 * of nothing tells the caller to keep the record's last value.
 */
#include "core/front/front_rules.h"

#include <cmath>

#include "core/entry/field_rules.h"
#include "core/entry/numeric_entry.h"

namespace korvash {

std::string BuildVersionText(const ProgramVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.revision);
}

std::string MainCaption(const std::string& versionText) { return "KORVASH - " + versionText; }

void ApplyStartupDefaults(Session& session) {
  session.SpeedType = "Single";
  session.MotorKW = "";
  session.MotorShaftText = " ";
  session.MotorPowerUnits = "HP";
  session.MotorBoreUnits = "in";
  session.DriveKW = "";
  session.DBSEUnits = "in";
  session.DriveBoreUnits = "in";
  session.DriveShaftText = " ";
}

bool MotorDataComplete(const Session& session) { return session.MotorSpeed > 0 && session.MotorHP > 0; }

bool DSDataComplete(const Session& session) {
  return session.DBSE > 0 && session.FanSpeed > 0 && session.Ratio > 0 && session.FanBlades > 0;
}

std::vector<std::string> ServiceFactorList(bool commaDecimal) {
  static const char* const kFactors[] = {"1.5", "1.6", "1.7", "1.8", "1.9", "2.0", "2.1", "2.2", "2.3", "2.4",
                                         "2.5", "2.6", "2.7", "2.8", "2.9", "3.0", "3.5", "4.0", "5.0"};
  std::vector<std::string> list;
  for (const char* factor : kFactors) {
    std::string text = factor;
    // Every factor has exactly one digit before its marker, so index 1 is always the period: "2.5"
    // becomes "2,5".
    if (commaDecimal) text[1] = ',';
    list.push_back(text);
  }
  return list;
}

std::string ServiceFactorText(double serviceFactor, const LocaleMarkers& markers) {
  return FixedText(serviceFactor, 1, markers.decimal, false);
}

std::optional<double> ServiceFactorFromText(const std::string& text, Services& services) {
  const auto value = LocaleToNumber(text, services.localeMarkers());
  if (!value) return std::nullopt;
  // Only an out-of-limits value shows the limits message; a text that is no number returns nothing
  // silently.
  if (!NumberAllowed(LimitOf(SessionLine::ServiceFactor), *value)) {
    services.showMessage(BeyondLimitsMessage(SessionLine::ServiceFactor), Buttons::Ok, Icon::None);
    return std::nullopt;
  }
  return value;
}

int ServiceFactorEntry(const std::vector<std::string>& list, double value, const LocaleMarkers& markers) {
  int nearest = -1;
  double distance = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto entry = LocaleToNumber(list[i], markers);
    if (!entry) continue;
    // Only a strictly smaller distance replaces the current pick, so ties keep the earlier entry;
    // entries the locale cannot read are skipped. For example, 3.2 is 0.2 from "3.0" and 0.3 from
    // "3.5", so "3.0" is picked.
    const double d = std::fabs(*entry - value);
    if (nearest < 0 || d < distance) {
      nearest = static_cast<int>(i);
      distance = d;
    }
  }
  return nearest;
}

std::optional<int16_t> QuantityFromText(const std::string& text, Services& services) {
  if (!CheckNumber(text, false, services)) return std::nullopt;
  // "+" alone passes the check but is no number; a count beyond 16 bits is
  // refused rather than wrapped, so the last good count stays.
  const auto value = LocaleToNumber(text, services.localeMarkers());
  if (!value) return std::nullopt;
  return ToInt16(*value);
}

}  // namespace korvash
