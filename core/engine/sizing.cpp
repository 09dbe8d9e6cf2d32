#include "core/engine/sizing.h"

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/notes.h"

namespace korvash {
namespace {

struct SeriesLimit {
  double upTo;  // the largest duty the series takes (inclusive)
  int16_t series;
};

constexpr SeriesLimit kPower1800[] = {{51, 52}, {90, 60}, {150, 67}, {225, 73}, {357, 83}};
constexpr SeriesLimit kPower1500[] = {{43, 52}, {75, 60}, {125, 67}, {188, 73}, {298, 83}};
// The rated torques of the series; a torque exactly at 1780 already needs
// series 60, every other limit belongs to the lower series.
constexpr SeriesLimit kTorque[] = {{1780, 52}, {3175, 60}, {5250, 67}, {7880, 73}, {12500, 83}};

template <size_t N>
int16_t seriesFor(const SeriesLimit (&limits)[N], double duty) {
  for (const SeriesLimit& limit : limits) {
    if (duty <= limit.upTo) return limit.series;
  }
  return kNoSeries;
}

int16_t seriesForTorque(double torque) {
  if (torque < kTorque[0].upTo) return kTorque[0].series;
  for (size_t i = 1; i < std::size(kTorque); ++i) {
    if (torque <= kTorque[i].upTo) return kTorque[i].series;
  }
  return kNoSeries;
}

// Smallest tube index not covered by SpanTable(band, ...) for the span, or 99.
int16_t tubeForSpan(SpeedBand band, double span) {
  for (int16_t i = kSmallestTube; i <= kLargestTube; ++i) {
    if (span <= SpanTable(band, i)) return i;
  }
  return kNoTube;
}

// Whether the duty is beyond what the two smallest (2.75 in hybrid) tubes
// carry.
bool heavyDuty(const Session& session, const SelectionState& state, SpeedBand band) {
  switch (band) {
    case SpeedBand::Rpm1800:
      return session.MotorHP > 106;
    case SpeedBand::Rpm1500:
      return session.MotorHP > 88;
    case SpeedBand::NonStandard:
      break;
  }
  return state.MotorTorque > 3750;
}

void raiseSeriesTo(Session& session, int16_t minimum) {
  if (session.SeriesCode < minimum) session.SeriesCode = minimum;
}

}  // namespace

void ApplyMinimumSeries(Session& session) {
  const int16_t tube = session.TubeIndex;
  if (tube > 2) raiseSeriesTo(session, 60);
  if (tube > 5) raiseSeriesTo(session, 67);
  if (tube > 7) raiseSeriesTo(session, 73);
  if (tube == 11) raiseSeriesTo(session, 83);
}

void DetermineFlex(Session& session, SelectionState& state) {
  const double p = session.MotorHP * session.ServiceFactor / 2;
  switch (SpeedBandOf(session.MotorSpeed)) {
    case SpeedBand::Rpm1800:
      session.SeriesCode = seriesFor(kPower1800, p);
      return;
    case SpeedBand::Rpm1500:
      session.SeriesCode = seriesFor(kPower1500, p);
      return;
    case SpeedBand::NonStandard:
      break;
  }
  session.SeriesCode = seriesForTorque(state.MotorTorque * session.ServiceFactor / 2);
}

void DetermineTube(Session& session, SelectionState& state) {
  const SpeedBand band = SpeedBandOf(session.MotorSpeed);
  state.StandardSpeed = band != SpeedBand::NonStandard;

  if (state.StandardSpeed) {
    session.TubeIndex = tubeForSpan(band, session.DBSE);
    if (session.TubeIndex == kNoTube) {
      session.SeriesCode = kNoSeries;
      return;
    }
    // The larger series' hubs do not fit the smallest tubes.
    if (session.SeriesCode == 73 && session.TubeIndex < 4) session.TubeIndex = 4;
    if (session.SeriesCode == 83 && session.TubeIndex < 5) session.TubeIndex = 5;
    ApplyMinimumSeries(session);
  } else {
    // Off the standard speeds no span table applies: the tube follows the
    // series and the frequency checks enlarge it as needed.
    switch (session.SeriesCode) {
      case 52:
      case 60:
      case 67:
        session.TubeIndex = 1;
        break;
      case 73:
        session.TubeIndex = 4;
        break;
      case 83:
        session.TubeIndex = 5;
        break;
      default:
        session.TubeIndex = kNoTube;
        break;
    }
  }

  if ((session.TubeIndex == 1 || session.TubeIndex == 2) && heavyDuty(session, state, band)) {
    session.TubeIndex = 3;
  }
}

int16_t IncreaseShaftSize(Session& session, SelectionState& state, const LocaleMarkers& markers) {
  const int16_t previous = session.TubeIndex;
  int16_t next = 0;
  if (previous == 1) {
    next = 3;  // tube 2 has the properties of tube 1: it cannot pass where 1 failed
  } else if (previous == kLargestTube || previous == kNoTube) {
    next = kNoTube;
  } else {
    next = static_cast<int16_t>(previous + 1);
  }
  session.TubeIndex = next;
  ApplyMinimumSeries(session);
  if (next == kNoTube) session.SeriesCode = kNoSeries;

  std::string text;
  if (!state.NoLockout) {
    switch (next) {
      case 3:
      case 5:
      case 7:
      case 9:
        text = "Driveshaft material was changed from hybrid to carbon fiber due to ";
        break;
      case 4:
      case 6:
      case 8:
        text = "Driveshaft tube size was increased from " + NumberToText(state.TubeOD, markers) +
               " in. and material changed to hybrid due to ";
        break;
      case 10:
      case 11:
        text = "Driveshaft tube size was increased from " + NumberToText(state.TubeOD, markers) + " in. due to ";
        break;
      default:
        break;
    }
    if (state.CritType == 1) text += "critical speed coinciding with 1X blade pass frequency.";
  }
  // A change forced by the motor speed leaves no note.
  if (state.CritType != 4) WriteNotes(state, text);
  return next;
}

std::string sMedLongX(SelectionState& state, int16_t ShaftI, double DBSE, double RPM, int16_t MTL) {
  const SpeedBand band = SpeedBandOf(RPM);
  if (band == SpeedBand::NonStandard) {
    WriteNotes(state, "C.F. = Contact Factory");
    return "-C.F.";
  }
  if (MTL == kCarbonFiber) return "X";
  if (MTL != kHybrid) return "";
  if (ShaftI != 1) return "L";
  if (DBSE <= SpanTable(band, 1)) return "M";
  if (DBSE <= SpanTable(band, 2)) return "L";
  return "";
}

}  // namespace korvash
