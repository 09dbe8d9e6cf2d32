#pragma once
// What the fields of the motor data window do with the record: each function
// is one field's handler without the widgets. The window applies the returned
// BoxAction to the field's box.

#include <string>

#include "core/entry/field_rules.h"
#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// The power box as a load shows it: one decimal in the unit chosen, empty when
// no power is stored.
std::string MotorPowerText(const Session& session, const LocaleMarkers& markers);

// The power box was left. Empty stores 0; a number the locale rejects shows
// the hints and is dropped; above 375 in the unit shown it is refused (the
// record keeps it until the box is left again); beyond the table of limits it
// is refused and not stored.
BoxAction LeaveMotorPower(Session& session, Services& services, const std::string& text);

// A power unit was picked: the number in the box is taken again in that unit.
// True when the number in the picked unit is beyond the table of limits (0.08
// typed in kW is 0.08 hp once HP is picked): no power is then stored, and the
// window tells the user (BeyondLimitsMessage in the picked unit) and empties
// the box.
bool PickMotorPowerUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                         const std::string& powerText);

// A speed type was picked. Returns true when the low-speed box is open for
// entry; a single-speed motor has no low speed.
bool PickSpeedType(Session& session, const std::string& type);

// The motor speed box was left.
BoxAction LeaveMotorSpeed(Session& session, Services& services, const std::string& text);

// The low-speed box was left; a low speed above the motor speed is refused.
BoxAction LeaveSpeedRangeLow(Session& session, Services& services, const std::string& text);

// The standard shaft list was left on an entry.
void LeaveMotorShaft(Session& session, const std::string& entry);

// Custom sizing ticked or unticked, by the user or by the load.
void SetCustomMotorShaft(Session& session, bool ticked, bool loading);

// The custom diameter box was left.
BoxAction LeaveMotorBore(Session& session, Services& services, const std::string& text);

// A custom diameter unit was picked; true when the number in the box is
// beyond the table of limits in that unit (see PickCustomBoreUnits).
bool PickMotorBoreUnits(Session& session, const LocaleMarkers& markers, const std::string& picked,
                        const std::string& boreText);

// The custom unit list was left. True when the diameter is refused as too
// large: the window empties the diameter box and puts the user into it.
bool LeaveMotorBoreUnits(Session& session, Services& services);

// The starts box was left: the starts rule, which forces a 2.5 service factor
// for 10 or more starts a day and offers to return it to 2.0 below that.
void LeaveNoStarts(Session& session, Services& services, const std::string& text);

// The texts the load puts into the boxes that show plain numbers.
std::string MotorSpeedBoxText(const Session& session, const LocaleMarkers& markers);
std::string NoStartsBoxText(const Session& session, const LocaleMarkers& markers);

}  // namespace korvash
