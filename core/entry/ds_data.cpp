/*
 * Handles the gear drive and fan window's fields, one function per field event, each working on
 * the Session record with no widgets. Load functions build box texts and, when only one of fan
 * speed and ratio is stored, derive the other from the motor speed and write it back into the
 * record. Leave and pick functions read the typed text with the locale's markers, check it against
 * the field limits, store it and return the BoxAction the window applies to the box. The span is
 * always stored in inches beside its unit, and fan speed and ratio are kept tied as motor speed
 * divided by the other. FinishDSData then marks the data as done.
 */
#include "core/entry/ds_data.h"

#include <optional>
#include <utility>

#include "core/entry/entry_lists.h"
#include "core/text/numbers.h"

namespace korvash {
namespace {

constexpr double kLongestSpan = 250;  // in, whatever unit it was typed in
// LeaveFanBlades compares the typed number with this before any rounding, so 50 and above always
// get kTooManyBlades.
constexpr double kMostBlades = 50;    // refused from here on
constexpr double kFastestFan = 1000;  // rpm
constexpr double kLargestRatio = 50;  // n of n:1

constexpr const char* kSpanTooLong = "Please lower the DBSE value or contact Tervane Gear for this application.";
constexpr const char* kTooManyBlades =
    "Please reduce the number of fan blades or contact Tervane Gear for this application.";
constexpr const char* kFanTooFast = "Please lower the fan speed of contact Tervane Gear for this application.";
constexpr const char* kHigherFanSpeed = "Please enter a higher fan speed.";
constexpr const char* kLowerFanSpeed = "Please enter a lower fan speed.";
constexpr const char* kHigherRatio = "Please enter a higher ratio.";
constexpr const char* kLowerRatio = "Please enter a lower ratio.";
constexpr const char* kRatioTooHigh = "Please reduce the ratio or contact Tervane Gear for this application.";
constexpr const char* kDriveBoreTooLarge =
    "Please enter a smaller gear drive bore or call Tervane Gear Company for this special application.";

// Bundles the drive-side bore, text, unit, limit line and too-large message so the shared
// custom-bore helpers in field rules serve this shaft.
ShaftFields driveShaft(Session& session) {
  return {session.DriveBore, session.DriveShaftText, session.DriveBoreUnits, SessionLine::DriveBore,
          kDriveBoreTooLarge};
}

// Every message from this window is a plain OK box with no icon.
void tell(Services& services, const std::string& text) { services.showMessage(text, Buttons::Ok, Icon::None); }

// A value worked out from the one typed (the ratio from a fan speed, the fan
// speed from a ratio) that its own row refuses: the typed box tells which way
// to go and is emptied.
std::optional<BoxAction> refuseDerived(SessionLine derived, double value, Services& services,
                                       const std::string& aboveCeiling, const std::string& belowFloor) {
  // The derived value is judged by the other row's limits; when it is above the highest, the
  // above-ceiling text is shown, since raising the typed fan speed lowers the derived ratio and
  // raising the typed ratio lowers the derived fan speed.
  const FieldLimit& limit = LimitOf(derived);
  if (NumberAllowed(limit, value)) return std::nullopt;
  tell(services, value > limit.highest ? aboveCeiling : belowFloor);
  return BoxAction::EmptyAndReturn;
}

}  // namespace

// The negated test also treats NaN as no span; a span stored as 100 in shows as 2540.0 when the
// unit is mm.
std::string SpanText(const Session& session, const LocaleMarkers& markers) {
  if (!(session.DBSE > 0)) return {};
  if (session.DBSEUnits == kMillimetres) return FixedText(session.DBSE * kMmPerInch, 1, markers.decimal, false);
  return FixedText(session.DBSE, 2, markers.decimal, false);
}

std::string FanSpeedText(double fanSpeed, const LocaleMarkers& markers) {
  return FixedText(fanSpeed, 1, markers.decimal, false);
}

std::string RatioText(double ratio, const LocaleMarkers& markers) {
  return FixedText(ratio, 2, markers.decimal, false);
}

std::string LoadFanSpeed(Session& session, const LocaleMarkers& markers) {
  if (!(session.FanSpeed > 0)) {
    // Motor speed 1785 with ratio 10 derives 178.5 rpm, which is stored, so the load itself
    // changes the record.
    if (!(session.Ratio > 0 && session.MotorSpeed > 0)) return {};
    // A fan speed outside its range is not made up (LoadRefusal tells why).
    const double derived = session.MotorSpeed / session.Ratio;
    if (!NumberAllowed(LimitOf(SessionLine::FanSpeed), derived)) return {};
    session.FanSpeed = derived;
  }
  return FanSpeedText(session.FanSpeed, markers);
}

std::string LoadRatio(Session& session, const LocaleMarkers& markers) {
  if (!(session.Ratio > 0)) {
    if (!(session.FanSpeed > 0 && session.MotorSpeed > 0)) return {};
    const double derived = session.MotorSpeed / session.FanSpeed;
    if (!NumberAllowed(LimitOf(SessionLine::Ratio), derived)) return {};
    session.Ratio = derived;
  }
  return RatioText(session.Ratio, markers);
}

// Repeats the range check that LeaveFanSpeed and LeaveRatio make, but only when exactly one of the
// pair is stored and the motor speed is known.
std::optional<LoadRefusal> RefusedAtLoad(const Session& session) {
  if (!(session.MotorSpeed > 0)) return std::nullopt;
  if (session.FanSpeed > 0 && !(session.Ratio > 0)) {
    const double ratio = session.MotorSpeed / session.FanSpeed;
    const FieldLimit& limit = LimitOf(SessionLine::Ratio);
    if (!NumberAllowed(limit, ratio)) {
      return LoadRefusal{SessionLine::FanSpeed, ratio > limit.highest ? kHigherFanSpeed : kLowerFanSpeed};
    }
  }
  if (session.Ratio > 0 && !(session.FanSpeed > 0)) {
    const double fanSpeed = session.MotorSpeed / session.Ratio;
    const FieldLimit& limit = LimitOf(SessionLine::FanSpeed);
    if (!NumberAllowed(limit, fanSpeed)) {
      return LoadRefusal{SessionLine::Ratio, fanSpeed > limit.highest ? kHigherRatio : kLowerRatio};
    }
  }
  return std::nullopt;
}

// Only kRfqText among the keyway entries starts with 'T', so that first character is the test for
// the placeholder.
void LoadDriveKeyway(Session& session) {
  if (session.RFQ && session.DriveKW.empty()) {
    session.DriveKW = kRfqText;
  } else if (!session.RFQ && !session.DriveKW.empty() && session.DriveKW.front() == 'T') {
    session.DriveKW.clear();
  }
}

BoxAction LeaveSpan(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return BoxAction::Keep;
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return ShowDecimalHint(session, services, text);
  // Worked out before the check but stored only after it passes; a 0 that passes leaves the stored
  // span as it was.
  const double inches = ToInches(*number, session.DBSEUnits);
  // Checked in the unit it was typed in, so that the message names that unit.
  if (auto refused = RefuseBeyondLimits(SessionLine::DBSE, *number, services, kSpanTooLong, session.DBSEUnits)) {
    return *refused;
  }
  if (*number > 0) session.DBSE = inches;
  return BoxAction::Keep;
}

// Box 100 with mm picked gives 100 / 25.4, about 3.94 in; text that does not parse leaves the span
// untouched, and the unit is stored in every case.
bool PickSpanUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                   const std::string& spanText) {
  bool refused = false;
  if (session.DBSE > 0 && picked != session.DBSEUnits && !spanText.empty()) {
    if (const auto number = LocaleToNumber(spanText, markers)) {
      refused = !NumberAllowed(LimitIn(LimitOf(SessionLine::DBSE), picked), *number);
      // A refused number leaves no span, as the emptied box shows.
      session.DBSE = refused ? 0 : ToInches(*number, picked);
    }
  }
  session.DBSEUnits = picked;
  return refused;
}

bool LeaveSpanUnits(Session& session, Services& services) {
  // Compares the stored span, which is in inches, with kLongestSpan.
  if (!(session.DBSE > kLongestSpan)) return false;
  tell(services, kSpanTooLong);
  return true;
}

BoxAction LeaveFanBlades(Session& session, Services& services, const std::string& text) {
  if (text.empty()) {
    session.FanBlades = 0;
    return BoxAction::Keep;
  }
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return BoxAction::Keep;  // pasted text that is no number changes nothing
  if (*number < kMostBlades) {
    // The count as stored, rounded, is what the table judges (49.6 is 50).
    const auto blades = ToInt16(*number);
    if (auto refused = RefuseBeyondLimits(SessionLine::FanBlades, blades ? *blades : *number, services,
                                          kTooManyBlades)) {
      return *refused;
    }
    session.FanBlades = *blades;
    return BoxAction::Keep;
  }
  // Reached only for 50 or more; the record keeps its previous count.
  tell(services, kTooManyBlades);
  return BoxAction::EmptyAndReturn;
}

SpeedRatioLeave LeaveFanSpeed(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return {};
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return {ShowDecimalHint(session, services, text), false};
  if (auto refused = RefuseBeyondLimits(SessionLine::FanSpeed, *number, services, kFanTooFast)) return {*refused, false};
  // A fan speed whose ratio to the motor speed leaves the ratio's range is
  // refused in this box, the one the user typed.
  if (session.MotorSpeed > 0 && *number != 0) {
    // Zero is skipped here so the division never sees it; it is caught after storing.
    if (auto refused = refuseDerived(SessionLine::Ratio, session.MotorSpeed / *number, services,
                                     kHigherFanSpeed, kLowerFanSpeed)) {
      return {*refused, false};
    }
  }
  session.FanSpeed = *number;
  SpeedRatioLeave result;
  if (session.MotorSpeed > 0) {
    // No ratio belongs to a standing fan.
    if (session.FanSpeed == 0) return {ShowDecimalHint(session, services, text), false};
    // Fan speed 178.5 at motor speed 1785 gives ratio 10.
    session.Ratio = session.MotorSpeed / session.FanSpeed;
    result.otherChanged = true;
  }
  // Checked after the ratio is derived, so otherChanged stays set while the box is emptied.
  if (session.FanSpeed > kFastestFan) {
    tell(services, kFanTooFast);
    result.box = BoxAction::EmptyAndReturn;
  }
  return result;
}

SpeedRatioLeave LeaveRatio(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return {};
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return {ShowDecimalHint(session, services, text), false};
  if (auto refused = RefuseBeyondLimits(SessionLine::Ratio, *number, services, kRatioTooHigh)) return {*refused, false};
  // A ratio whose fan speed leaves the fan speed's range is refused in this
  // box, the one the user typed.
  if (session.MotorSpeed > 0 && *number != 0) {
    // Motor speed 1785 with ratio 10 derives fan speed 178.5, which is judged by the fan speed
    // row's limits.
    if (auto refused = refuseDerived(SessionLine::FanSpeed, session.MotorSpeed / *number, services,
                                     kHigherRatio, kLowerRatio)) {
      return {*refused, false};
    }
  }
  session.Ratio = *number;
  SpeedRatioLeave result;
  if (session.MotorSpeed > 0) {
    if (session.Ratio == 0) return {ShowDecimalHint(session, services, text), false};
    // Ratio 10 at motor speed 1785 gives fan speed 178.5.
    session.FanSpeed = session.MotorSpeed / session.Ratio;
    result.otherChanged = true;
  }
  if (session.Ratio > kLargestRatio) {
    tell(services, kRatioTooHigh);
    result.box = BoxAction::EmptyAndReturn;
  }
  return result;
}

void LeaveDriveShaft(Session& session, const std::string& entry) {
  session.DriveShaftText = entry;
  // Entries above 10 are millimetre sizes: "55 mm" gives about 2.165 in with unit mm, while "1.250
  // in" gives 1.25 with unit in.
  ShaftSize size = ShaftFromEntry(entry);
  session.DriveBore = size.bore;
  session.DriveBoreUnits = std::move(size.units);
}

void SetCustomDriveShaft(Session& session, bool ticked, bool loading) {
  session.CustomDriveShaft = ticked;
  // A load keeps the stored diameter so a restored custom size survives; a tick or untick by the
  // user clears it.
  if (!loading) session.DriveBore = 0;
}

BoxAction LeaveDriveBore(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return BoxAction::Keep;
  // Parsing, the limit check and storing the bore and shaft text are left to StoreCustomBore.
  return StoreCustomBore(driveShaft(session), session, services, text);
}

bool PickDriveBoreUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                        const std::string& boreText) {
  // The number in the box is taken again in the picked unit, as the span is in PickSpanUnits.
  return PickCustomBoreUnits(driveShaft(session), picked, boreText, markers);
}

void FinishDSData(Session& session) {
  // Fan blades and the drive bore are not needed for the flag; a NaN or zero in any of the three
  // leaves it as it was.
  if (session.DBSE > 0 && session.FanSpeed > 0 && session.Ratio > 0) session.DSDataDone = true;
}

}  // namespace korvash
