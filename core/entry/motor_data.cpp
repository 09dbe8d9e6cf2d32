/*
 * Holds the motor data window's field handlers. Each one takes a box's text or a picked list
 * entry, reads it with the locale's markers, checks it against the table of limits and then the
 * window's own ceilings, writes the Session, and returns what the window does with the box. Power
 * is held in hp whatever unit is shown, and custom diameters are held in inches beside the chosen
 * unit. Custom diameter entry and unit picking go through the shared field rules via a ShaftFields
 * view bound to the session's motor fields. The remaining functions turn the record back into box
 * texts for a load.
 */
#include "core/entry/motor_data.h"

#include <utility>

#include "core/entry/entry_lists.h"
#include "core/text/numbers.h"

namespace korvash {
namespace {

// Compared with the number as typed, not with the stored hp, so the ceiling is 375 kW or 375 hp
// depending on the unit shown.
constexpr double kLargestPower = 375;        // in the unit shown
constexpr double kLargestMotorSpeed = 2000;  // rpm
constexpr double kLargestBoreInches = 4;
// 100 mm; a little above 100 / 25.4 so that 100 mm itself passes.
constexpr double kLargestBoreFromMillimetres = 3.938;
// Start counts at or above this, or below 0, leave NoStarts as it was.
constexpr double kStartsIgnored = 10000;
constexpr int16_t kStartsForcingFactor = 10;
constexpr double kForcedServiceFactor = 2.5;
constexpr double kUsualServiceFactor = 2.0;

constexpr const char* kPowerTooHigh =
    "Motor power is too high.  Please set to a lower value or contact Tervane Gear Company for this special "
    "application.";
constexpr const char* kSpeedTooHigh =
    "Pleae lower the motor speed or call Tervane Gear Company for this special application.";
constexpr const char* kLowSpeedTooHigh = "Low speed range should be less than high speed range.";
constexpr const char* kBoreTooLarge =
    "Please enter a smaller motor bore or call Tervane Gear Company for this special application.";

// The returned fields refer into the session, so the ShaftFields must not outlive it.
ShaftFields motorShaft(Session& session) {
  return {session.MotorBore, session.MotorShaftText, session.MotorBoreUnits, SessionLine::MotorBore, kBoreTooLarge};
}

void tell(Services& services, const std::string& text) { services.showMessage(text, Buttons::Ok, Icon::None); }

std::string startsMessage() {
  return "Tervane Gear recomends a 2.5 Service Factor "
         "for driveshafts that have 10 or more starts per day. " +
         std::string(51, ' ') + "The service factor has been set to 2.5";
}

}  // namespace

std::string MotorPowerText(const Session& session, const LocaleMarkers& markers) {
  // Written as a negated comparison so a zero, negative or NaN power all give an empty box.
  if (!(session.MotorHP > 0)) return {};
  const double shown = session.MotorPowerUnits == kKilowatts ? session.MotorHP / kHpPerKw : session.MotorHP;
  return FixedText(shown, 1, markers.decimal, false);
}

BoxAction LeaveMotorPower(Session& session, Services& services, const std::string& text) {
  if (text.empty()) {
    session.MotorHP = 0;
    return BoxAction::Keep;
  }
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number) {
    // Both hints when both markers stand in the text, none when neither does.
    if (text.find('.') != std::string::npos) tell(services, "This computer is configured for commas as decimal marker.");
    if (text.find(',') != std::string::npos) tell(services, "This computer is configured for periods as decimal marker.");
    return BoxAction::Empty;
  }
  // Checked in the unit it was typed in, so that the message names that unit.
  if (auto refused = RefuseBeyondLimits(SessionLine::MotorHP, *number, services, kPowerTooHigh,
                                        session.MotorPowerUnits)) {
    return *refused;
  }
  // MotorHP is set before the 375 check, so a refused number above the ceiling stays in the record
  // until the box is left again.
  const double hp = session.MotorPowerUnits == kKilowatts ? *number * kHpPerKw : *number;
  session.MotorHP = hp;
  if (*number > kLargestPower) {
    tell(services, kPowerTooHigh);
    return BoxAction::EmptyAndReturn;
  }
  return BoxAction::Keep;
}

bool PickMotorPowerUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                         const std::string& powerText) {
  bool refused = false;
  // Only a stored power with a changed unit is re-read. A box that does not parse leaves MotorHP
  // as it was, but the picked unit is stored anyway.
  if (session.MotorHP > 0 && picked != session.MotorPowerUnits) {
    if (const auto number = LocaleToNumber(powerText, markers)) {
      refused = !NumberAllowed(LimitIn(LimitOf(SessionLine::MotorHP), picked), *number);
      // A refused number leaves no power, as the emptied box shows.
      session.MotorHP = refused ? 0 : picked == kKilowatts ? *number * kHpPerKw : *number;
    }
  }
  session.MotorPowerUnits = picked;
  return refused;
}

bool PickSpeedType(Session& session, const std::string& type) {
  const bool lowSpeedOpen = type == kTwoSpeed || type == kVariableSpeed;
  // A single speed drops any low speed, so a later Single type never carries a stale range.
  if (!lowSpeedOpen) session.SpeedRangeLow = 0;
  session.TwoSpeed = type == kTwoSpeed;
  return lowSpeedOpen;
}

BoxAction LeaveMotorSpeed(Session& session, Services& services, const std::string& text) {
  if (text.empty()) {
    session.MotorSpeedText.clear();
    session.MotorSpeed = 0;
  } else {
    const auto number = LocaleToNumber(text, services.localeMarkers());
    // Unlike the power box, an unreadable text gives no hint and keeps the box as typed.
    if (!number) return BoxAction::Keep;  // pasted text that is no number changes nothing
    if (auto refused = RefuseBeyondLimits(SessionLine::MotorSpeed, *number, services, kSpeedTooHigh)) return *refused;
    session.MotorSpeedText = text;
    session.MotorSpeed = *number;
  }
  // Also reached for an empty box, where the speed is 0 and passes. A speed above 2000 stays
  // stored, as with power.
  if (session.MotorSpeed > kLargestMotorSpeed) {
    tell(services, kSpeedTooHigh);
    return BoxAction::EmptyAndReturn;
  }
  return BoxAction::Keep;
}

BoxAction LeaveSpeedRangeLow(Session& session, Services& services, const std::string& text) {
  if (text.empty()) {
    session.SpeedRangeLow = 0;
  } else {
    const auto number = LocaleToNumber(text, services.localeMarkers());
    if (!number) return BoxAction::Keep;
    if (auto refused = RefuseBeyondLimits(SessionLine::SpeedRangeLow, *number, services, kLowSpeedTooHigh)) {
      return *refused;
    }
    session.SpeedRangeLow = *number;
  }
  // Compared with the speed already in the record, so with no motor speed stored every positive
  // low speed is refused. For example, a motor speed of 1800 and a low speed of 1900 gives the
  // message, sets the low speed to 0 and empties the box.
  if (session.SpeedRangeLow > session.MotorSpeed) {
    tell(services, kLowSpeedTooHigh);
    session.SpeedRangeLow = 0;
    return BoxAction::Empty;
  }
  return BoxAction::Keep;
}

void LeaveMotorShaft(Session& session, const std::string& entry) {
  session.MotorShaftText = entry;
  // The list text is kept as typed, while bore and unit come from parsing it, so "48 mm" keeps its
  // label but stores about 1.89 in.
  ShaftSize size = ShaftFromEntry(entry);
  session.MotorBore = size.bore;
  session.MotorBoreUnits = std::move(size.units);
}

void SetCustomMotorShaft(Session& session, bool ticked, bool loading) {
  session.CustomMotorShaft = ticked;
  // A load keeps the stored diameter. A user's tick or untick clears it, so the other sizing mode
  // never carries it.
  if (!loading) session.MotorBore = 0;
}

BoxAction LeaveMotorBore(Session& session, Services& services, const std::string& text) {
  if (text.empty()) {
    session.MotorBore = 0;
    return BoxAction::Keep;
  }
  return StoreCustomBore(motorShaft(session), session, services, text);
}

bool PickMotorBoreUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                        const std::string& boreText) {
  return PickCustomBoreUnits(motorShaft(session), picked, boreText, markers);
}

bool LeaveMotorBoreUnits(Session& session, Services& services) {
  // MotorBore is in inches for both units. For example, 100 mm is 3.937 in and passes, while 100.1
  // mm is 3.941 in and is refused. The record is not cleared here; other units are never refused.
  const bool tooLarge = (session.MotorBoreUnits == kInches && session.MotorBore > kLargestBoreInches) ||
                        (session.MotorBoreUnits == kMillimetres && session.MotorBore > kLargestBoreFromMillimetres);
  if (tooLarge) {
    tell(services, kBoreTooLarge);
  }
  return tooLarge;
}

void LeaveNoStarts(Session& session, Services& services, const std::string& text) {
  if (text.empty()) return;
  // Text that is no number (the quotation-request placeholder, something
  // pasted) and absurd or negative counts leave the record alone.
  const auto number = LocaleToNumber(text, services.localeMarkers());
  if (!number || *number >= kStartsIgnored || *number < 0) return;
  // A count that ToInt16 cannot give leaves the record alone.
  const auto starts = ToInt16(*number);
  if (!starts) return;
  session.NoStarts = *starts;
  // The forcing message and the 2.5 factor come back on every leave with 10 or more starts. Below
  // 10, the user is asked only when the factor was forced, and a No keeps 2.5 and the forced mark.
  if (session.NoStarts >= kStartsForcingFactor) {
    tell(services, startsMessage());
    session.ServiceFactor = kForcedServiceFactor;
    session.SFForced = true;
  } else if (session.SFForced) {
    const int answer = services.showMessage("Would you like the Service Factor to be reset to 2.0?.", Buttons::YesNo,
                                            Icon::None, "Return S.F.?");
    if (answer == kAnswerYes) {
      session.ServiceFactor = kUsualServiceFactor;
      session.SFForced = false;
    }
  }
}

std::string MotorSpeedBoxText(const Session& session, const LocaleMarkers& markers) {
  return session.MotorSpeed > 0 ? NumberToText(session.MotorSpeed, markers) : std::string{};
}

std::string NoStartsBoxText(const Session& session, const LocaleMarkers& markers) {
  if (session.NoStarts > 0) return NumberToText(session.NoStarts, markers);
  // With no starts stored, quotation-request mode shows its placeholder and any other mode shows
  // an empty box.
  return session.RFQ ? std::string(kRfqText) : std::string{};
}

}  // namespace korvash
