#pragma once
// The speed analysis of a finished selection run: how far the critical speed
// stands from the running speed and from the blade pass frequency, and the
// three lockout bands with what they mean for the motor and its drive. Made
// from the run's own figures only; it changes nothing in the job, the notes
// or the quote.

#include <optional>
#include <string>
#include <vector>

#include "core/job/session.h"

namespace korvash {

enum class SupplyChoice { Automatic, Hz50, Hz60 };

// What the user sets beside the analysis; never stored in the session file.
struct AnalysisSettings {
  SupplyChoice supply = SupplyChoice::Automatic;
  double minDriveSpeedPercent = 25;  // of the nameplate speed
};

// One margin beside the rule it is read against.
struct Margin {
  std::string key;        // JSON name
  std::string title;      // "Critical speed / motor speed"
  double value = 0;       // the ratio
  double reference = 0;   // the factor it is read against
  std::string status;     // "met", "not met", "not applied", "below", "clear", "inside"
  std::string remark;     // what the reference is
};

// Flags of a band, as words (also the JSON words).
inline constexpr const char* kFlagRunningSpeed = "running-speed-conflict";
inline constexpr const char* kFlagUnlisted = "unlisted-in-quote";
inline constexpr const char* kFlagLowSpeed = "low-speed-conflict";
inline constexpr const char* kFlagSkipBand = "drive-skip-band";
// A band wholly below the lowest speed a variable drive runs at: below the
// minimum drive speed itself, or only below the bottom of the drive's range
// where that starts higher.
inline constexpr const char* kFlagBelowMinimum = "below-minimum-drive-speed";
inline constexpr const char* kFlagBelowDriveRange = "below-drive-range";
inline constexpr const char* kFlagPassedAtStart = "passed-at-every-start";
inline constexpr const char* kFlagAboveTopSpeed = "above-top-speed";
inline constexpr const char* kFlagAssumedBlades = "assumed-blade-count";
// Of the whole analysis rather than of a band: a running speed lies within
// +/- 10 % of the critical speed itself.
inline constexpr const char* kFlagInsideCriticalBand = "runs-inside-critical-band";

struct LockoutBand {
  int harmonic = 1;    // 1, 2 or 3: the blade pass multiple on the critical speed
  int blades = 0;      // the job's count, or the assumed count when none was given
  double speedRpm = 0; // motor rpm at which the multiple meets the critical speed
  double lowRpm = 0;   // 0.9 x speedRpm
  double highRpm = 0;  // 1.1 x speedRpm
  double fanLowRpm = 0;
  double fanHighRpm = 0;
  std::optional<double> lowHz;  // drive output frequency; none when the supply is unknown
  std::optional<double> highHz;
  bool listedInQuote = false;
  std::vector<std::string> flags;

  bool has(const char* flag) const;
};

struct SpeedAnalysis {
  double critSpeed = 0;   // rpm
  double motorSpeed = 0;  // rpm, the highest motor speed
  double lowSpeed = 0;    // rpm: a two-speed motor's low speed, a variable motor's range start; 0 otherwise
  double ratio = 0;
  int fanBlades = 0;      // as given; 0 = unknown
  double bladePassFreq = 0;  // cpm at the running speed; 0 when no count is known
  std::string speedType;     // "Single", "Two Speed" or "Variable"
  bool variable = false;
  bool twoSpeed = false;
  bool contactFactory = false;  // no critical speed: no bands
  std::string contactFactoryText;
  std::optional<double> supplyHz;
  bool supplyGiven = false;     // the user chose it; otherwise worked out from the motor speed
  double synchronousRpm = 0;    // the speed that stands for the supply frequency; 0 when unknown
  bool synchronous = false;     // synchronousRpm is a synchronous speed (not the motor's own speed)
  double minDriveSpeedRpm = 0;
  std::vector<Margin> margins;
  std::vector<LockoutBand> bands;
  std::string scanList;         // the run's blade scan list when no count was given, as the quote's note gives it
  std::string scanTube;         // the tube the scan was made against ("425L"); empty without a scan
  std::string selectedTube;     // the tube the run chose, whose bands are shown
  std::vector<std::string> flags;  // of the whole analysis (kFlagInsideCriticalBand)
  // The run's 1X blade pass test (the critical speed against +/- 10 % around
  // the 1X blade pass frequency) and the 1X band (the running speed against
  // +/- 10 % around the lockout speed) give different answers.
  bool tenPercentRulesDiffer = false;
  std::string quoteNote;        // the speeds the quote's note lists ("1250 & 833 RPM"), empty when none

  bool has(const char* flag) const;
};

// The analysis of the finished run. CritSpeed, Ratio, FanBlades, MotorSpeed,
// SpeedRangeLow, SpeedType/TwoSpeed, TubeIndex, StandardSpeed and the blade
// scan's list and tube are read.
SpeedAnalysis AnalyseSpeeds(const Session& session, const SelectionState& state, const AnalysisSettings& settings);

// Supply frequency from the motor speed: the smallest synchronous speed at or
// above it with slip under 6 %; nothing when none fits or both supplies share
// it.
struct SupplyGuess {
  std::optional<double> hz;
  double synchronousRpm = 0;
};
SupplyGuess GuessSupply(double motorRpm);

// The synchronous speed of a given supply for the motor speed: the smallest at
// or above it with slip under 6 %; the motor speed itself when none fits.
double SynchronousSpeedFor(double hz, double motorRpm);

// The highest speed the motor runs at: the nameplate speed, or a two-speed or
// variable motor's other speed where a job (from a file) gives one above it.
double HighestRunningSpeed(const SpeedAnalysis& analysis);

// The lowest speed a variable drive runs at: the bottom of its range, never
// below the minimum drive speed. The other motors' lowest running speed.
double LowestRunningSpeed(const SpeedAnalysis& analysis);

// The words of a flag as a person reads them; the floor of a variable drive
// is named with its speed ("below the drive's range (982 rpm)").
std::string FlagText(const std::string& flag, const SpeedAnalysis& analysis);

}  // namespace korvash
