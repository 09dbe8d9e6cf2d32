/*
 * Generates seeded random jobs across the ranges the data windows take and runs each through the
 * selection, with scripted services in a scratch folder. makeJob draws every field of a job from
 * one Random stream keyed by seed and index, so a job depends only on those two numbers and on the
 * order of the draws. RunSweep and RunJob both start from makeJob and delete the folder's single
 * quote file before each run. RunSweep checks each job's quote file, last message, batch line and
 * session file and tallies them into SweepFigures; RunJob returns one job's quote bytes and
 * messages, and MakeGeneratedJob returns the job without running it.
 */
#include "tests/sweep/sweep.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/quote_launch.h"
#include "core/front/batch.h"
#include "core/job/session.h"
#include "core/text/numbers.h"
#include "tests/support/scripted_services.h"
#include "tests/sweep/job_checks.h"

namespace korvash::sweep {
namespace {

// The standard shaft list of both data windows: a blank entry, inch sizes,
// millimetre sizes and the quotation-request placeholder.
constexpr std::array<const char*, 34> kShaftList = {
    " ",        "1.000 in", "1.125 in", "1.250 in",  "1.375 in", "1.500 in", "1.625 in", "1.750 in", "1.875 in",
    "2.000 in", "2.125 in", "2.375 in", "2.4375 in", "2.500 in", "2.625 in", "2.750 in", "2.875 in", "2.9375 in",
    "3.125 in", "3.375 in", "3.500 in", "48 mm",     "50 mm",    "55 mm",    "60 mm",    "65 mm",    "70 mm",
    "75 mm",    "80 mm",    "85 mm",    "90 mm",     "95 mm",    "100 mm",   "TBD / RFQ"};

// Drawn for MotorKW and DriveKW, except in the one case in five that leaves the keyway empty.
constexpr std::array<const char*, 23> kKeywayList = {
    "1/4 x 1/8 in",   "5/16 x 5/32 in", "3/8 x 3/16 in",    "7/16 x 7/32 in", "1/2 x 1/4 in", "9/16 x 9/32 in",
    "5/8 x 5/16 in",  "11/16 x 11/32 in", "3/4 x 3/8 in",   "13/16 x 13/32 in", "7/8 x 7/16 in", "6 x 2.8 mm",
    "8 x 3.3 mm",     "10 x 3.3 mm",    "12 x 3.3 mm",      "14 x 3.8 mm",    "16 x 4.3 mm",  "18 x 4.4 mm",
    "20 x 4.9 mm",    "22 x 5.4 mm",    "25 x 5.4 mm",      "28 x 6.4 mm",    "TBD / RFQ"};

// The service-factor list of the main window.
constexpr std::array<double, 19> kServiceFactors = {1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4,
                                                    2.5, 2.6, 2.7, 2.8, 2.9, 3.0, 3.5, 4.0, 5.0};

// Motor speeds on and around the edges of the two standard bands (both bounds
// exclusive) and the usual nameplate speeds.
constexpr std::array<double, 22> kEdgeSpeeds = {1447, 1448, 1448.0001, 1449, 1480, 1485, 1500, 1551, 1551.9999,
                                                1552, 1553, 1747, 1748, 1748.0001, 1749, 1780, 1785, 1800,
                                                1851, 1851.9999, 1852, 1853};

// Spans on and just past the edges of the span table, in inches.
constexpr std::array<double, 26> kEdgeSpans = {77,  77.01,  84,  84.01,  94,  103, 106, 116, 122, 133, 136, 149, 151,
                                               165, 166,    177, 181,    184, 200, 201, 219, 220, 220.01, 242, 242.01,
                                               250};

// Customer texts with what a PDF string and a session line must survive.
constexpr std::array<const char*, 12> kTexts = {
    "",          "Acme Cooling",      "Smith \\ Sons (Cooling", "Austin (Texas)", ")(", "555-0100",
    "Zürich Ø",  "Łódź ω 漢字",       "100% \\) done",          "tab\there",      "  ", "C:\\Jobs\\a.dsd"};

constexpr double kMmPerInch = 25.4;
// Typed kilowatts are stored as horsepower by this factor, so 375 kW is stored as 502.875 HP.
constexpr double kKwToHp = 1.341;

// A small, fully specified generator, so that job i is the same job with every
// standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // Adds a fixed increment to the state and scrambles the sum with two xor-shift-and-multiply
  // rounds and a final xor-shift. Every helper below consumes exactly one value, so inserting,
  // removing or reordering any draw in makeJob changes every later field of that job.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and scales them by 2^-53, so results are multiples of 2^-53 from 0 up to
  // just below 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double between(double low, double high) { return low + (high - low) * unit(); }
  // Both ends are included and high must not be below low: whole(0, 2) takes next() % 3 and gives
  // 0, 1 or 2.
  long whole(long low, long high) { return low + static_cast<long>(next() % static_cast<uint64_t>(high - low + 1)); }
  bool chance(double p) { return unit() < p; }
  template <class T, size_t N>
  const T& pick(const std::array<T, N>& list) {
    // The index is next() % N, so every entry can be drawn, including blank and placeholder
    // entries.
    return list[static_cast<size_t>(next() % N)];
  }

 private:
  uint64_t state_;
};

// A number as a user would type it: whole, or with one or two decimals, and
// never below the least the field takes.
double typed(Random& r, double low, double high) {
  // Example: typed(r, 0.01, 4) that draws 0.3 and then the whole-number case rounds to 0, which
  // the max lifts back to 0.01.
  const double v = r.between(low, high);
  double rounded = 0;
  switch (r.whole(0, 2)) {
    case 0: rounded = std::round(v); break;
    case 1: rounded = std::round(v * 10) / 10; break;
    default: rounded = std::round(v * 100) / 100; break;
  }
  return std::max(low, rounded);
}

// One generated job: the record the windows leave, the selection state, the PO and phone texts the
// run reads (possibly carrying a code), the locale markers, and the scripted manual picks and
// yes/no answers the services return in order.
struct JobInput {
  Session session;
  SelectionState state;
  std::string poText;
  std::string phoneText;
  LocaleMarkers markers;
  std::vector<std::optional<int>> manualPicks;
  std::vector<int> answers;
};

// A shaft as the data windows leave it: picked from the list, or typed with
// custom sizing in either unit, up to maxInches.
void pickShaft(Random& r, double maxInches, bool& custom, double& bore, std::string& text, std::string& units) {
  custom = r.chance(0.3);
  if (!custom) {
    text = r.pick(kShaftList);
    // List entries are parsed by their leading number, and any number above 10 is taken as
    // millimetres: "48 mm" gives a bore of 48 / 25.4 ≈ 1.8898 in, while "2.4375 in" gives 2.4375
    // in.
    const double n = PrefixToNumber(text);
    units = n > 10 ? "mm" : "in";
    bore = n > 10 ? n / kMmPerInch : n;
    return;
  }
  units = r.chance(0.5) ? "in" : "mm";
  // The typed range follows the chosen unit: with maxInches 4, up to 4 in or 101.6 mm.
  const double typedValue = units == "in" ? typed(r, 0.01, maxInches) : typed(r, 0.1, maxInches * kMmPerInch);
  // This draw comes after the value draw, so a blank custom shaft still consumes the same values
  // as a typed one.
  if (r.chance(0.1)) {
    // Custom sizing ticked, nothing typed.
    bore = 0;
    text = " ";
    return;
  }
  // The text always ends in a space and a two-letter unit, after a number written with period
  // markers.
  text = NumberToText(typedValue, kPeriodLocale) + (units == "in" ? " in" : " mm");
  bore = units == "in" ? typedValue : typedValue / kMmPerInch;
}

JobInput makeJob(uint64_t seed, long index) {
  // Each (seed, index) pair seeds its own stream, so job i can be rebuilt alone without generating
  // jobs 0 to i - 1.
  Random r(seed * 0x100000001B3ull + static_cast<uint64_t>(index));
  JobInput job;
  Session& s = job.session;
  SelectionState& st = job.state;

  s.VersionText = "3.0.6";
  FillTubeTables(st);
  // A quarter of the jobs use comma markers; they shape the phone code's number and go to the
  // services and the session-file check.
  job.markers = r.chance(0.25) ? kCommaLocale : kPeriodLocale;

  // Motor data.
  s.MotorPowerUnits = r.chance(0.3) ? "kW" : "HP";
  double power = 0;
  // whole(0, 3) gives four cases, and the default takes both 2 and 3, so half of the powers are
  // typed values from 1 to 375.
  switch (r.whole(0, 3)) {
    case 0: power = r.pick(std::array<double, 6>{0.25, 1, 100, 374, 375, 0.5}); break;
    case 1: power = r.between(0.01, 375); break;
    default: power = typed(r, 1, 375); break;
  }
  s.MotorHP = s.MotorPowerUnits == "kW" ? power * kKwToHp : power;

  // The default takes case 4 only, so each of the five speed sources is drawn about equally often.
  switch (r.whole(0, 4)) {
    case 0: s.MotorSpeed = r.pick(kEdgeSpeeds); break;
    case 1: s.MotorSpeed = std::round(r.between(1749, 1851)); break;
    case 2: s.MotorSpeed = std::round(r.between(1449, 1551)); break;
    case 3: s.MotorSpeed = r.chance(0.5) ? std::round(r.between(1, 2000)) : r.between(1, 2000); break;
    default: s.MotorSpeed = r.pick(std::array<double, 8>{1, 2, 600, 900, 1180, 1200, 1999, 2000}); break;
  }
  s.SpeedType = r.pick(std::array<const char*, 3>{"Single", "Two Speed", "Variable"});
  s.TwoSpeed = s.SpeedType == "Two Speed";
  // The ?: binds looser than ||, so a single-speed motor gets 0 without drawing; the chance draw
  // is consumed only for the other two speed types.
  s.SpeedRangeLow = s.SpeedType == "Single" || r.chance(0.2) ? 0 : std::round(r.between(0, s.MotorSpeed));
  s.Reversing = r.chance(0.3);
  // Mostly 0 to 12 starts, so that the 10-start boundary is crossed often; otherwise anything up
  // to 9999.
  s.NoStarts = static_cast<int16_t>(r.chance(0.8) ? r.whole(0, 12) : r.whole(0, 9999));
  // From 10 starts the service factor is forced to 2.5, and the remaining factor draws are
  // skipped.
  s.SFForced = s.NoStarts >= 10;
  if (s.SFForced) {
    s.ServiceFactor = 2.5;
  } else if (r.chance(0.7)) {
    s.ServiceFactor = r.pick(kServiceFactors);
  } else {
    // One typed factor in twenty is 0, which leaves the service factor unset.
    s.ServiceFactor = r.chance(0.05) ? 0 : typed(r, 0.1, 10);
  }
  pickShaft(r, 4, s.CustomMotorShaft, s.MotorBore, s.MotorShaftText, s.MotorBoreUnits);
  s.MotorKW = r.chance(0.2) ? std::string() : std::string(r.pick(kKeywayList));

  // Gear drive and fan data.
  s.DBSEUnits = r.chance(0.3) ? "mm" : "in";
  const double span = r.chance(0.3) ? r.pick(kEdgeSpans) : typed(r, 0.01, 250);
  // A millimetre span is stored as the inch value of its one-decimal millimetre text: 77.01 in is
  // 1956.054 mm, rounded to 1956.1 mm and stored as about 77.0118 in.
  s.DBSE = s.DBSEUnits == "in" ? span : std::round(span * kMmPerInch * 10) / 10 / kMmPerInch;
  // This also catches a NaN, which fails every comparison.
  if (!(s.DBSE > 0)) s.DBSE = 0.01;
  s.FanBlades = static_cast<int16_t>(r.chance(0.1) ? 0 : r.whole(1, 49));
  // Drawn as before, then kept to what the window takes: a fan speed of at
  // least 1 rpm, a ratio of at least 0.1, each keeping the other within its
  // range (the ratio up to 1000:1). Jobs inside those ranges are drawn as
  // they always were, so the golden files keep their jobs.
  const auto within = [](double value, double low, double high) { return std::min(high, std::max(low, value)); };
  if (r.chance(0.5)) {
    s.FanSpeed = r.chance(0.1) ? r.pick(std::array<double, 4>{0.1, 1, 999.9, 1000}) : typed(r, 0.1, 1000);
    // The bounds never cross because every drawn motor speed is at least 1 rpm. With a motor speed
    // of 1780 and a drawn fan speed of 0.1, the fan speed becomes 1.78 and the ratio 1000.
    s.FanSpeed = within(s.FanSpeed, std::max(1.0, s.MotorSpeed / 1000), std::min(1000.0, s.MotorSpeed / 0.1));
    s.Ratio = s.MotorSpeed / s.FanSpeed;
  } else {
    s.Ratio = r.chance(0.1) ? r.pick(std::array<double, 4>{0.01, 1, 49.99, 50}) : typed(r, 0.01, 50);
    // With a 2 rpm motor the ratio is held at 2 or less, so the fan speed comes out at 1 rpm or
    // more.
    s.Ratio = within(s.Ratio, 0.1, std::min(50.0, s.MotorSpeed));
    s.FanSpeed = s.MotorSpeed / s.Ratio;
  }
  // Drive shafts go up to 6 in (152.4 mm), motor shafts only to 4 in.
  pickShaft(r, 6, s.CustomDriveShaft, s.DriveBore, s.DriveShaftText, s.DriveBoreUnits);
  s.DriveKW = r.chance(0.2) ? std::string() : std::string(r.pick(kKeywayList));

  // Customer data and choices.
  s.CustName = r.pick(kTexts);
  s.Location = r.pick(kTexts);
  s.PhoneNo = r.pick(kTexts);
  s.CustPO = r.pick(kTexts);
  // 0 is included, as an unset quantity.
  s.Quantity = static_cast<int16_t>(r.whole(0, 999));
  s.RFQ = r.chance(0.2);
  // Both windows count as completed, as if the user had confirmed each one.
  s.MotorDataDone = true;
  s.DSDataDone = true;
  st.NoLockout = r.chance(0.2);
  st.PrintHintShown = r.chance(0.5);

  // The hidden modes, now and then.
  job.poText = s.CustPO;
  job.phoneText = s.PhoneNo;
  // In about 3% of jobs the PO gets a code suffix in either letter case and three scripted manual
  // steps; otherwise about 2% replace the PO outright.
  if (r.chance(0.03)) {
    job.poText = s.CustPO + (r.chance(0.5) ? "ZPLQW" : "zplqw");
    for (int i = 0; i < 3; ++i) {
      if (r.chance(0.8)) {
        // An index from 0 to 28, or no pick (nullopt) in one step of five.
        job.manualPicks.emplace_back(static_cast<int>(r.whole(0, 28)));
      } else {
        job.manualPicks.emplace_back(std::nullopt);
      }
      // Only the first two answers can be yes; the third is always no.
      job.answers.push_back(i < 2 && r.chance(0.5) ? kAnswerYes : kAnswerNo);
    }
  } else if (r.chance(0.02)) {
    job.poText = "Dunmarq";
  }
  if (r.chance(0.03)) {
    // One modulus in ten is 0. The number is written with the job's markers, so comma-locale jobs
    // carry a comma decimal marker.
    const double modulus = r.chance(0.1) ? 0 : std::round(r.between(1e6, 2e7));
    job.phoneText = "BolvarK" + NumberToText(modulus, job.markers);
  }
  // The record keeps the texts with their codes, so the session file and the checks see what the
  // run was given.
  s.CustPO = job.poText;
  s.PhoneNo = job.phoneText;
  return job;
}

std::string quotePath(const std::string& folder) { return folder + "/" + kQuoteFileName; }

}  // namespace

// Figures cover only jobs first to first + count - 1, and each job is built fresh from the seed.
SweepFigures RunSweep(uint64_t seed, long first, long count, const std::string& folder, size_t keepFailures) {
  SweepFigures figures;
  for (long index = first; index < first + count; ++index) {
    JobInput job = makeJob(seed, index);
    Session& s = job.session;
    SelectionState& st = job.state;
    // A new ScriptedServices for each job keeps messages, weight views and the scripted picks and
    // answers from carrying over between jobs.
    ScriptedServices services(folder);
    services.markers = job.markers;
    services.manualPicks.assign(job.manualPicks.begin(), job.manualPicks.end());
    services.answers.assign(job.answers.begin(), job.answers.end());

    std::error_code ignored;
    // Removing the file first makes its existence after the run this job's doing; a missing file
    // only sets the ignored error code.
    std::filesystem::remove(quotePath(folder), ignored);

    ++figures.jobs;
    // The band is counted from the input speed before the run.
    switch (SpeedBandOf(s.MotorSpeed)) {
      case SpeedBand::Rpm1800: ++figures.band1800; break;
      case SpeedBand::Rpm1500: ++figures.band1500; break;
      case SpeedBand::NonStandard: ++figures.nonStandard; break;
    }
    if (s.DBSEUnits == "mm") ++figures.metricSpans;
    if (s.MotorPowerUnits == "kW") ++figures.kilowatts;
    if (s.FanBlades == 0) ++figures.noBlades;

    RunSelection(s, st, services, job.poText, job.phoneText);

    Problems problems = RunProblems(s, st);
    if (s.ManualMode) ++figures.manualRuns;
    if (s.ModulusOverride > 0) ++figures.modulusOverrides;
    if (st.MotorHubOut || st.DriveHubOut) ++figures.hubFlags;
    figures.weightViews += static_cast<long>(services.weightViews.size());
    ++figures.series[s.SeriesCode];
    ++figures.tubes[s.TubeIndex];

    // A run is quotable only if it ended with both a tube and a series, and exactly the quotable
    // runs must write a quote file.
    const bool quotable = s.TubeIndex != kNoTube && s.SeriesCode != kNoSeries;
    const bool written = std::filesystem::exists(quotePath(folder), ignored);
    if (quotable != written) {
      problems.push_back(quotable ? "a quotable run wrote no quote file" : "a run at its limit wrote a quote file");
    }
    if (!quotable) {
      // When both the tube and the series are missing, the tube limit is expected and counted.
      const char* title = s.TubeIndex == kNoTube ? "Tube Limit" : "Power Limit";
      (s.TubeIndex == kNoTube ? figures.tubeLimits : figures.powerLimits) += 1;
      // The limit's message must be the run's last one, not merely one of its messages.
      if (services.messages.empty() || services.messages.back().title != title) {
        problems.push_back(std::string("the run ended without its \"") + title + "\" message");
      }
    }
    if (written) {
      ++figures.quotes;
      // The written file is read back and compared with the record the run left.
      for (auto& p : QuoteProblems(quotePath(folder), s)) problems.push_back(std::move(p));
      if (st.LockoutNeeded) ++figures.lockoutNotes;
    }
    for (auto& p : BatchLineProblems(CaseResultLine(s, st))) problems.push_back(std::move(p));
    for (auto& p : SessionFileProblems(s, job.markers)) problems.push_back(std::move(p));

    if (!problems.empty()) {
      ++figures.failedJobs;
      for (const auto& p : problems) {
        // The failure list is capped across the whole call, not per job, while failedJobs still
        // counts every failing job.
        if (figures.failures.size() >= keepFailures) break;
        figures.failures.push_back("job " + std::to_string(index) + ": " + p);
      }
    }
  }
  return figures;
}

GeneratedJob MakeGeneratedJob(uint64_t seed, long index) {
  JobInput job = makeJob(seed, index);
  // The selection state, markers and scripted picks and answers are dropped, so a caller that runs
  // the job supplies its own.
  return {std::move(job.session), std::move(job.poText), std::move(job.phoneText)};
}

JobOutput RunJob(uint64_t seed, long index, const std::string& folder) {
  JobInput job = makeJob(seed, index);
  ScriptedServices services(folder);
  services.markers = job.markers;
  services.manualPicks.assign(job.manualPicks.begin(), job.manualPicks.end());
  services.answers.assign(job.answers.begin(), job.answers.end());
  std::error_code ignored;
  std::filesystem::remove(quotePath(folder), ignored);

  RunSelection(job.session, job.state, services, job.poText, job.phoneText);

  JobOutput out;
  // Read in binary in 4096-byte chunks so that the bytes match the file exactly; if no file was
  // written, quote stays empty.
  if (std::FILE* f = std::fopen(quotePath(folder).c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.quote.append(buffer, n);
    std::fclose(f);
  }
  // Messages appear in the order the run raised them, one "title: text" line each.
  for (const auto& m : services.messages) out.messages += m.title + ": " + m.text + "\n";
  return out;
}

std::string FiguresText(const SweepFigures& f) {
  std::string text;
  const auto line = [&](const std::string& name, long value) { text += name + ": " + std::to_string(value) + "\n"; };
  line("jobs", f.jobs);
  line("failed jobs", f.failedJobs);
  line("quotes written and read back", f.quotes);
  line("Tube Limit", f.tubeLimits);
  line("Power Limit", f.powerLimits);
  line("1800 rpm band", f.band1800);
  line("1500 rpm band", f.band1500);
  line("non-standard speed", f.nonStandard);
  line("span in mm", f.metricSpans);
  line("power in kW", f.kilowatts);
  line("no blade count (scan)", f.noBlades);
  line("manual mode", f.manualRuns);
  line("modulus override", f.modulusOverrides);
  line("weights view", f.weightViews);
  line("lockout notes", f.lockoutNotes);
  line("hub bore flags", f.hubFlags);
  text += "series:";
  // The maps iterate in ascending key order, so the same figures always give the same text.
  for (const auto& [code, n] : f.series) text += " " + std::to_string(code) + "=" + std::to_string(n);
  text += "\ntubes:";
  for (const auto& [index, n] : f.tubes) text += " " + std::to_string(index) + "=" + std::to_string(n);
  text += "\n";
  for (const auto& failure : f.failures) text += failure + "\n";
  return text;
}

}  // namespace korvash::sweep
