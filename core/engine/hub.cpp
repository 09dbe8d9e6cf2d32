#include "core/engine/hub.h"

#include "core/engine/notes.h"

namespace korvash {
namespace {

struct BoreLimits {
  double smallest;
  double largestStandard;
  double largest;  // above largestStandard: an oversize bore hub
};

constexpr double kSeries83LargestInch = 3.625;
// 100 mm converted as the data windows convert a typed millimetre size, so
// that a shaft entered as exactly 100 mm compares equal.
constexpr double kSeries83LargestMetric = 100 / 25.4;

BoreLimits limitsOf(int16_t series, bool motorShaftMetric) {
  switch (series) {
    case 52:
      return {0.938, 2.125, 2.375};
    case 60:
      return {0.938, 3.375, 3.375};
    case 67:
      return {1.56, 3.0, 3.375};
    case 73:
      return {1.81, 3.375, 3.625};
    case 83:
      // The metric hub is bored up to 100 mm; the unit of the motor shaft
      // decides for both shafts.
      return {2.06, 3.625, motorShaftMetric ? kSeries83LargestMetric : kSeries83LargestInch};
    default:
      return {0, 0, 0};
  }
}

bool outOfRange(double bore, const BoreLimits& limits) {
  return bore > limits.largest || (bore > 0 && bore < limits.smallest);
}

bool oversize(double bore, const BoreLimits& limits) {
  return bore > limits.largestStandard && bore <= limits.largest;
}

double ratedTorqueOf(int16_t series, double previous) {
  switch (series) {
    case 52:
      return 1780;
    case 60:
      return 3175;
    case 67:
      return 5250;
    case 73:
      return 7880;
    case 83:
      return 12500;
    default:
      return previous;
  }
}

}  // namespace

void CheckHubID(const Session& session, SelectionState& state, Services& services) {
  state.MotorHubOut = false;
  state.DriveHubOut = false;
  const bool metric = session.MotorBoreUnits == "mm";
  const BoreLimits limits = limitsOf(session.SeriesCode, metric);

  if (session.SeriesCode == 83) {
    const double largest = limits.largest;
    if (session.MotorBore > largest || session.DriveBore > largest) {
      services.showMessage(std::string("Contact Tervane Gear Company about hubs with bores larger ") +
                               (metric ? "than 100mm" : "than 3.625 in."),
                           Buttons::Ok, Icon::None);
    }
  }

  state.MotorHubOut = outOfRange(session.MotorBore, limits);
  state.DriveHubOut = outOfRange(session.DriveBore, limits);

  if (oversize(session.MotorBore, limits) || oversize(session.DriveBore, limits)) {
    state.NoteText = "An oversize bore hub is required.";
    WriteNotes(state, state.NoteText);
  }
}

void CalcMotorSF(const Session& session, SelectionState& state) {
  state.RatedTorque = ratedTorqueOf(session.SeriesCode, state.RatedTorque);
  // Torque is positive in any run (its inputs are checked before the run); a
  // call without one gets no factor rather than inf.
  state.CalcSF = state.MotorTorque > 0 ? state.RatedTorque * 2 / state.MotorTorque : 0;
}

}  // namespace korvash
