#pragma once
// Series and tube sizing: the first coupling series from the torque to carry,
// the first tube from span and speed, and the next tube after a rejection.

#include <cstdint>
#include <string>

#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

// SeriesCode from MotorSpeed, MotorHP, ServiceFactor and MotorTorque.
void DetermineFlex(Session& session, SelectionState& state);

// TubeIndex and StandardSpeed; may raise SeriesCode, or set both codes to 99
// when the span exceeds every tube. Runs after DetermineFlex.
void DetermineTube(Session& session, SelectionState& state);

// The next tube after a rejection (also stored in Session.TubeIndex): raises
// SeriesCode to match and writes the note that explains the change. The
// previous diameter in the note is written with the given locale's marker.
int16_t IncreaseShaftSize(Session& session, SelectionState& state, const LocaleMarkers& markers);

// The designation letter ("M", "L", "X", "" or "-C.F.") for a tube index, span,
// motor speed and material code; a non-standard speed also writes the
// contact-factory note.
std::string sMedLongX(SelectionState& state, int16_t ShaftI, double DBSE, double RPM, int16_t MTL);

// Raises SeriesCode to the smallest series that can carry the tube.
void ApplyMinimumSeries(Session& session);

}  // namespace korvash
