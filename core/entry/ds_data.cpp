#include "core/entry/ds_data.h"

#include <utility>

#include "core/entry/entry_lists.h"
#include "core/text/numbers.h"

namespace korvash {
namespace {

constexpr double kLongestSpan = 250;  // in, whatever unit it was typed in
constexpr double kMostBlades = 50;    // refused from here on
constexpr double kFastestFan = 1000;  // rpm
constexpr double kLargestRatio = 50;  // n of n:1

void tell(Services& services, const std::string& text) { services.showMessage(text, Buttons::Ok, Icon::None); }

}  // namespace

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
    if (!(session.Ratio > 0 && session.MotorSpeed > 0)) return {};
    session.FanSpeed = session.MotorSpeed / session.Ratio;
  }
  return FanSpeedText(session.FanSpeed, markers);
}

std::string LoadRatio(Session& session, const LocaleMarkers& markers) {
  if (!(session.Ratio > 0)) {
    if (!(session.FanSpeed > 0 && session.MotorSpeed > 0)) return {};
    session.Ratio = session.MotorSpeed / session.FanSpeed;
  }
  return RatioText(session.Ratio, markers);
}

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
  if (*number > 0) session.DBSE = ToInches(*number, session.DBSEUnits);
  return BoxAction::Keep;
}

void PickSpanUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                   const std::string& spanText) {
  if (session.DBSE > 0 && picked != session.DBSEUnits && !spanText.empty()) {
    if (const auto number = LocaleToNumber(spanText, markers)) session.DBSE = ToInches(*number, picked);
  }
  session.DBSEUnits = picked;
}

bool LeaveSpanUnits(Session& session, Services& services) {
  if (!(session.DBSE > kLongestSpan)) return false;
  tell(services, "Please lower the DBSE value or contact Tervane Gear for this application.");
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
    if (const auto blades = ToInt16(*number)) session.FanBlades = *blades;
    return BoxAction::Keep;
  }
  tell(services, "Please reduce the number of fan blades or contact Tervane Gear for this application.");
  return BoxAction::EmptyAndReturn;
}

SpeedRatioLeave LeaveFanSpeed(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return {};
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return {ShowDecimalHint(session, services, text), false};
  session.FanSpeed = *number;
  SpeedRatioLeave result;
  if (session.MotorSpeed > 0) {
    // No ratio belongs to a standing fan.
    if (session.FanSpeed == 0) return {ShowDecimalHint(session, services, text), false};
    session.Ratio = session.MotorSpeed / session.FanSpeed;
    result.otherChanged = true;
  }
  if (session.FanSpeed > kFastestFan) {
    tell(services, "Please lower the fan speed of contact Tervane Gear for this application.");
    result.box = BoxAction::EmptyAndReturn;
  }
  return result;
}

SpeedRatioLeave LeaveRatio(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return {};
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) return {ShowDecimalHint(session, services, text), false};
  session.Ratio = *number;
  SpeedRatioLeave result;
  if (session.MotorSpeed > 0) {
    if (session.Ratio == 0) return {ShowDecimalHint(session, services, text), false};
    session.FanSpeed = session.MotorSpeed / session.Ratio;
    result.otherChanged = true;
  }
  if (session.Ratio > kLargestRatio) {
    tell(services, "Please reduce the ratio or contact Tervane Gear for this application.");
    result.box = BoxAction::EmptyAndReturn;
  }
  return result;
}

void LeaveDriveShaft(Session& session, const std::string& entry) {
  session.DriveShaftText = entry;
  ShaftSize size = ShaftFromEntry(entry);
  session.DriveBore = size.bore;
  session.DriveBoreUnits = std::move(size.units);
}

void SetCustomDriveShaft(Session& session, bool ticked, bool loading) {
  session.CustomDriveShaft = ticked;
  if (!loading) session.DriveBore = 0;
}

BoxAction LeaveDriveBore(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return BoxAction::Keep;
  return StoreCustomBore({session.DriveBore, session.DriveShaftText, session.DriveBoreUnits}, session, services,
                         text);
}

void PickDriveBoreUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                        const std::string& boreText) {
  PickCustomBoreUnits({session.DriveBore, session.DriveShaftText, session.DriveBoreUnits}, picked, boreText, markers);
}

void FinishDSData(Session& session) {
  if (session.DBSE > 0 && session.FanSpeed > 0 && session.Ratio > 0) session.DSDataDone = true;
}

}  // namespace korvash
