#include "core/engine/checks.h"

#include <cmath>

#include "core/catalogue/tube_catalogue.h"

namespace korvash {

double CriticalSpeed(const SelectionState& state, int16_t Shaft, double Length) {
  if (Shaft < kSmallestTube || Shaft > kLargestTube) return 0;
  const auto i = static_cast<size_t>(Shaft);
  const double E = state.TubeModulus[i];
  const double w = state.TubeWeight[i];
  const double I = state.TubeInertia[i];
  const double L = Length;
  const double weightSpan = w * std::pow(L, 4);
  // Unfilled tables or a zero span would divide by zero: report no critical
  // speed rather than inf or nan.
  if (!(weightSpan > 0)) return 0;
  double q = E * I / weightSpan;
  q = q * 32.2 * 12;  // gravity in in/s^2 turns weight into mass
  const double r = std::sqrt(q);
  // 9.87 stands for pi squared; 60 / 2 / pi turns rad/s into rpm.
  return 9.87 * r * 60 / 2 / 3.14159;
}

void CheckCritical(const Session& session, SelectionState& state) {
  state.CritPass = true;
  state.CritType = 0;
  // Standard motor speeds are covered by the span tables; only other speeds
  // are checked against the running speed, with a 15 % margin.
  if (!state.StandardSpeed && state.CritSpeed < session.MotorSpeed * 1.15) {
    state.CritType = 4;
    state.CritPass = false;
    return;
  }
  if (state.BladePassFreq * 0.9 < state.CritSpeed && state.CritSpeed < state.BladePassFreq * 1.1) {
    state.CritType = 1;
    state.CritPass = false;
  }
}

void CheckForLockout(const Session& session, SelectionState& state) {
  if (session.FanBlades <= 0) return;
  state.LockoutSpeed = state.CritSpeed * session.Ratio / session.FanBlades;
  // The 1X, 2X and 3X lockout speeds are LockoutSpeed, /2 and /3; any of them
  // below the running speed needs a lockout.
  state.LockoutNeeded = false;
  if (state.LockoutSpeed < session.MotorSpeed) state.LockoutNeeded = true;
  if (state.LockoutSpeed < 2 * session.MotorSpeed) state.LockoutNeeded = true;
  if (state.LockoutSpeed < 3 * session.MotorSpeed) state.LockoutNeeded = true;
}

}  // namespace korvash
