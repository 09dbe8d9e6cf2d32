#include "core/analysis/speed_analysis.h"

#include <algorithm>
#include <array>

#include "core/catalogue/tube_catalogue.h"
#include "core/text/numbers.h"

namespace korvash {
namespace {

constexpr const char* kContactFactoryText = "C.F. = Contact Factory";
constexpr int kFewestBlades = 2;
constexpr int kMostBlades = 12;
constexpr double kBandBelow = 0.9;  // the run's +/- 10 % test range
constexpr double kBandAbove = 1.1;
constexpr double kProgramMargin = 1.15;   // the run's own rule off the standard speeds
constexpr double kPracticeMargin = 1.35;  // what cooling-tower practice commonly asks
constexpr double kMaxSlip = 0.06;

struct Synchronous {
  double rpm;
  double hz;
};
// Both supplies, ascending; 600 rpm belongs to both (10 poles at 50 Hz, 12 at 60 Hz).
constexpr std::array<Synchronous, 10> kSynchronous{{{600, 0},
                                                     {720, 60},
                                                     {750, 50},
                                                     {900, 60},
                                                     {1000, 50},
                                                     {1200, 60},
                                                     {1500, 50},
                                                     {1800, 60},
                                                     {3000, 50},
                                                     {3600, 60}}};

bool slipFits(double synchronous, double motorRpm) {
  return synchronous >= motorRpm && (synchronous - motorRpm) / synchronous < kMaxSlip;
}

bool inside(double value, double low, double high) { return low <= value && value <= high; }

std::vector<Margin> marginsOf(const SpeedAnalysis& a, bool standardSpeed) {
  std::vector<Margin> out;
  const double overMotor = a.critSpeed / a.motorSpeed;
  Margin program{"critical_over_motor", "Critical speed / motor speed", overMotor, kProgramMargin, "", ""};
  if (standardSpeed) {
    program.status = "not applied";
    program.remark = "the program's rule; at the standard speeds the span tables stand for it";
  } else {
    program.status = a.critSpeed < a.motorSpeed * kProgramMargin ? "not met" : "met";
    program.remark = "the program's rule off the standard speeds";
  }
  out.push_back(program);
  out.push_back({"critical_over_motor_practice", "Critical speed / motor speed", overMotor, kPracticeMargin,
                 a.critSpeed < a.motorSpeed * kPracticeMargin ? "below" : "met",
                 "common cooling-tower practice, advice rather than a rule"});
  if (a.bladePassFreq > 0) {
    const bool within = a.bladePassFreq * kBandBelow < a.critSpeed && a.critSpeed < a.bladePassFreq * kBandAbove;
    out.push_back({"critical_over_blade_pass", "Critical speed / 1X blade pass frequency",
                   a.critSpeed / a.bladePassFreq, 0.1, within ? "inside" : "clear",
                   "the run's +/- 10 % test"});
  }
  return out;
}

void flagBand(const SpeedAnalysis& a, LockoutBand& band) {
  auto add = [&](const char* flag) { band.flags.emplace_back(flag); };
  if (a.fanBlades == 0) add(kFlagAssumedBlades);
  if (inside(a.motorSpeed, band.lowRpm, band.highRpm)) {
    add(kFlagRunningSpeed);
    if (!band.listedInQuote) add(kFlagUnlisted);
  }
  if (a.twoSpeed && a.lowSpeed > 0 && inside(a.lowSpeed, band.lowRpm, band.highRpm)) add(kFlagLowSpeed);
  const double lowest = LowestRunningSpeed(a);
  const double top = HighestRunningSpeed(a);
  if (a.variable) {
    // A band wholly below the lowest speed the drive runs at is never run
    // in, so the drive has nothing to skip there; only a band that reaches
    // into the drive's range is a skip band.
    if (band.highRpm < lowest) {
      add(band.highRpm < a.minDriveSpeedRpm ? kFlagBelowMinimum : kFlagBelowDriveRange);
    } else if (band.lowRpm <= top) {
      add(kFlagSkipBand);
    }
  }
  // Every start runs up from rest to the lowest running speed.
  if (band.lowRpm < lowest) add(kFlagPassedAtStart);
  if (band.lowRpm > top) add(kFlagAboveTopSpeed);
}

// Whether the motor runs, for any time, within +/- 10 % of the critical speed
// itself: the shaft then turns at its own critical speed.
bool runsInsideCriticalBand(const SpeedAnalysis& a) {
  const double low = kBandBelow * a.critSpeed, high = kBandAbove * a.critSpeed;
  if (a.variable) return LowestRunningSpeed(a) <= high && HighestRunningSpeed(a) >= low;
  if (inside(a.motorSpeed, low, high)) return true;
  return a.twoSpeed && a.lowSpeed > 0 && inside(a.lowSpeed, low, high);
}

void addBands(SpeedAnalysis& a, int blades, bool counted) {
  // The same expression as the run's, so the speeds match the quote's to the bit.
  const double lockout = a.critSpeed * a.ratio / blades;
  for (int n = 1; n <= 3; ++n) {
    LockoutBand band;
    band.harmonic = n;
    band.blades = blades;
    band.speedRpm = lockout / n;
    band.lowRpm = kBandBelow * band.speedRpm;
    band.highRpm = kBandAbove * band.speedRpm;
    band.fanLowRpm = band.lowRpm / a.ratio;
    band.fanHighRpm = band.highRpm / a.ratio;
    if (a.supplyHz && a.synchronousRpm > 0) {
      band.lowHz = band.lowRpm * *a.supplyHz / a.synchronousRpm;
      band.highHz = band.highRpm * *a.supplyHz / a.synchronousRpm;
    }
    // The quote's note tests each multiple this way.
    band.listedInQuote = counted && lockout < n * a.motorSpeed;
    flagBand(a, band);
    a.bands.push_back(std::move(band));
  }
}

}  // namespace

double HighestRunningSpeed(const SpeedAnalysis& a) {
  if ((a.variable || a.twoSpeed) && a.lowSpeed > a.motorSpeed) return a.lowSpeed;
  return a.motorSpeed;
}

double LowestRunningSpeed(const SpeedAnalysis& a) {
  // A job from a file may give the "low" speed above the nameplate speed:
  // the smaller of the two is where the range starts.
  if (a.variable) return std::max(std::min(a.lowSpeed, a.motorSpeed), a.minDriveSpeedRpm);
  if (a.twoSpeed && a.lowSpeed > 0) return std::min(a.lowSpeed, a.motorSpeed);
  return a.motorSpeed;
}

bool LockoutBand::has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
bool SpeedAnalysis::has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }

SupplyGuess GuessSupply(double motorRpm) {
  for (const auto& s : kSynchronous) {
    if (s.rpm < motorRpm) continue;
    // Only the smallest synchronous speed at or above the motor speed can be
    // its own; a shared one tells nothing.
    if (!slipFits(s.rpm, motorRpm) || s.hz == 0) return {};
    return {s.hz, s.rpm};
  }
  return {};
}

double SynchronousSpeedFor(double hz, double motorRpm) {
  for (const auto& s : kSynchronous) {
    if ((s.hz == hz || s.hz == 0) && slipFits(s.rpm, motorRpm)) return s.rpm;
  }
  // A motor off every synchronous speed (an inverter-duty nameplate): its own
  // speed stands at the supply frequency.
  return motorRpm;
}

SpeedAnalysis AnalyseSpeeds(const Session& session, const SelectionState& state, const AnalysisSettings& settings) {
  SpeedAnalysis a;
  a.critSpeed = state.CritSpeed;
  a.motorSpeed = session.MotorSpeed;
  a.ratio = session.Ratio;
  a.fanBlades = std::max<int>(0, session.FanBlades);
  a.speedType = session.SpeedType;
  a.variable = session.SpeedType == "Variable";
  a.twoSpeed = !a.variable && (session.TwoSpeed || session.SpeedType == "Two Speed");
  a.minDriveSpeedRpm = settings.minDriveSpeedPercent / 100 * a.motorSpeed;
  if (a.twoSpeed) a.lowSpeed = session.SpeedRangeLow;
  // A variable motor without a low speed runs down to the minimum drive speed.
  if (a.variable) a.lowSpeed = session.SpeedRangeLow > 0 ? session.SpeedRangeLow : a.minDriveSpeedRpm;
  a.bladePassFreq = a.fanBlades > 0 ? state.BladePassFreq : 0;
  if (session.TubeIndex >= kSmallestTube && session.TubeIndex <= kLargestTube) {
    a.selectedTube = TubeDesignation(session.TubeIndex);
  }
  // The list the run's note reports, made against the first tube it tried;
  // the run may have gone on to a larger one.
  if (a.fanBlades == 0 && state.BladeScanTube != 0) {
    a.scanList = state.BladeScanList;
    a.scanTube = TubeDesignation(state.BladeScanTube);
  }

  switch (settings.supply) {
    case SupplyChoice::Automatic: {
      const SupplyGuess guess = GuessSupply(a.motorSpeed);
      a.supplyHz = guess.hz;
      a.synchronousRpm = guess.synchronousRpm;
      a.synchronous = guess.hz.has_value();
      break;
    }
    case SupplyChoice::Hz50:
    case SupplyChoice::Hz60:
      a.supplyGiven = true;
      a.supplyHz = settings.supply == SupplyChoice::Hz50 ? 50.0 : 60.0;
      a.synchronousRpm = SynchronousSpeedFor(*a.supplyHz, a.motorSpeed);
      a.synchronous = std::any_of(kSynchronous.begin(), kSynchronous.end(), [&](const Synchronous& s) {
        return (s.hz == *a.supplyHz || s.hz == 0) && slipFits(s.rpm, a.motorSpeed);
      });
      break;
  }

  if (!(a.motorSpeed > 0) || !(a.ratio > 0)) return a;
  if (a.critSpeed == 0) {
    a.contactFactory = true;
    a.contactFactoryText = kContactFactoryText;
    // A blade scan against a critical speed of 0 found nothing because there
    // was nothing to test, not because the job is clear.
    a.scanList.clear();
    a.scanTube.clear();
    return a;
  }
  a.margins = marginsOf(a, state.StandardSpeed);
  if (runsInsideCriticalBand(a)) a.flags.emplace_back(kFlagInsideCriticalBand);
  if (a.fanBlades > 0) {
    addBands(a, a.fanBlades, true);
  } else {
    for (int blades = kFewestBlades; blades <= kMostBlades; ++blades) addBands(a, blades, false);
  }
  for (const auto& band : a.bands) {
    if (!band.listedInQuote) continue;
    if (!a.quoteNote.empty()) a.quoteNote += " & ";
    a.quoteNote += WholeText(band.speedRpm);
  }
  if (!a.quoteNote.empty()) a.quoteNote += " RPM";
  // The 1X blade pass test and the 1X band measure 10 % of different speeds;
  // near their edges one holds while the other does not.
  if (a.fanBlades > 0 && !a.bands.empty()) {
    const bool testInside = a.bladePassFreq * kBandBelow < a.critSpeed && a.critSpeed < a.bladePassFreq * kBandAbove;
    a.tenPercentRulesDiffer = testInside != a.bands.front().has(kFlagRunningSpeed);
  }
  return a;
}

std::string FlagText(const std::string& flag, const SpeedAnalysis& a) {
  if (flag == kFlagBelowMinimum || flag == kFlagBelowDriveRange) {
    // The floor the flag is tested against is the higher of the two; its
    // words name that one, so that they agree with the summary's figures.
    const double rangeStart = std::min(a.lowSpeed, a.motorSpeed);
    if (rangeStart > a.minDriveSpeedRpm) return "below the drive's range (" + WholeText(rangeStart) + " rpm)";
    return "below the minimum drive speed (" + WholeText(a.minDriveSpeedRpm) + " rpm)";
  }
  if (flag == kFlagRunningSpeed) return "holds the running speed";
  if (flag == kFlagUnlisted) return "not in the quote's note";
  if (flag == kFlagLowSpeed) return "holds the low speed";
  if (flag == kFlagSkipBand) return "skip band for the drive";
  if (flag == kFlagPassedAtStart) return "passed at every start";
  if (flag == kFlagAboveTopSpeed) return "above the top speed";
  if (flag == kFlagAssumedBlades) return "assumed blade count";
  if (flag == kFlagInsideCriticalBand) return "runs inside the critical-speed band";
  return flag;
}

}  // namespace korvash
