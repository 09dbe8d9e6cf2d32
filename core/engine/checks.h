#pragma once
// First critical speed of the composite tube and the checks against motor
// speed and blade pass frequency, and the lockout speeds.

#include <cstdint>

#include "core/job/session.h"

namespace korvash {

// First bending critical speed (rpm) of a simply supported uniform tube over
// Length inches; 0 for tube index 99 (or any index outside the catalogue).
double CriticalSpeed(const SelectionState& state, int16_t Shaft, double Length);

// CritPass and CritType for the current CritSpeed, BladePassFreq and
// StandardSpeed.
void CheckCritical(const Session& session, SelectionState& state);

// LockoutSpeed and LockoutNeeded; changes nothing when no blade count is known.
void CheckForLockout(const Session& session, SelectionState& state);

}  // namespace korvash
