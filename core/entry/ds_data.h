#pragma once
// What the fields of the gear drive and fan window do with the record: each
// function is one field's handler without the widgets. The window applies the
// returned BoxAction to the field's box.

#include <optional>
#include <string>

#include "core/entry/field_rules.h"
#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// The span box as a load shows it: inches with two decimals, millimetres with
// one; empty when no span is stored.
std::string SpanText(const Session& session, const LocaleMarkers& markers);

// Fan speed (one decimal) and ratio (two decimals) as their boxes show them.
std::string FanSpeedText(double fanSpeed, const LocaleMarkers& markers);
std::string RatioText(double ratio, const LocaleMarkers& markers);

// Load: the fan speed and ratio boxes. When only one of the two is stored and
// the motor speed is known, the other is computed from it first.
std::string LoadFanSpeed(Session& session, const LocaleMarkers& markers);
std::string LoadRatio(Session& session, const LocaleMarkers& markers);

// Load: a fan speed typed before the motor speed was known, whose ratio to
// the motor speed now leaves the ratio's range (or a ratio whose fan speed
// leaves the fan speed's), is not worked out: the box that was typed gets
// the message, as it would have when it was left.
struct LoadRefusal {
  SessionLine typed;  // FanSpeed or Ratio
  std::string message;
};
std::optional<LoadRefusal> RefusedAtLoad(const Session& session);

// Load: a keyway placeholder appears in quotation-request mode and is dropped
// once that mode is off.
void LoadDriveKeyway(Session& session);

// The span box was left. An empty box or 0 changes nothing; a span beyond the
// table of limits is refused and not stored.
BoxAction LeaveSpan(Session& session, Services& services, const std::string& text);

// A span unit was picked: the number in the box is taken again in that unit.
// True when it is beyond the table of limits in that unit: the span is then
// not stored, and the window tells the user (BeyondLimitsMessage in the
// picked unit) and empties the box.
bool PickSpanUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                   const std::string& spanText);

// The span unit list was left. True when the span is refused as too long: the
// window empties the span box and puts the user into it.
bool LeaveSpanUnits(Session& session, Services& services);

// The blades box was left; 50 blades or more, and fewer than none, are
// refused.
BoxAction LeaveFanBlades(Session& session, Services& services, const std::string& text);

// Leaving the fan speed or the ratio box computes the other one from the motor
// speed; otherChanged tells the window to show it again.
struct SpeedRatioLeave {
  BoxAction box = BoxAction::Keep;
  bool otherChanged = false;
};
SpeedRatioLeave LeaveFanSpeed(Session& session, Services& services, const std::string& text);
SpeedRatioLeave LeaveRatio(Session& session, Services& services, const std::string& text);

// The standard shaft list was left on an entry.
void LeaveDriveShaft(Session& session, const std::string& entry);

// Custom sizing ticked or unticked, by the user or by the load.
void SetCustomDriveShaft(Session& session, bool ticked, bool loading);

// The custom diameter box was left. An empty box changes nothing.
BoxAction LeaveDriveBore(Session& session, Services& services, const std::string& text);

// A custom diameter unit was picked; true when the number in the box is
// beyond the table of limits in that unit (see PickCustomBoreUnits).
bool PickDriveBoreUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                        const std::string& boreText);

// "Done": the gear drive and fan data count as complete once span, fan speed
// and ratio are known. Never clears the flag.
void FinishDSData(Session& session);

}  // namespace korvash
