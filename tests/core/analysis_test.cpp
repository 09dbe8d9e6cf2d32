#include "core/analysis/speed_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/analysis/analysis_json.h"
#include "core/analysis/analysis_text.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

struct Job {
  double crit;
  double ratio;
  int blades;
  double motor;
  std::string speedType = "Single";
  double low = 0;
  bool standardSpeed = true;
};

SpeedAnalysis analyse(const Job& job, const AnalysisSettings& settings = {}) {
  Session session;
  SelectionState state;
  session.MotorSpeed = job.motor;
  session.Ratio = job.ratio;
  session.FanBlades = static_cast<int16_t>(job.blades);
  session.FanSpeed = job.motor / job.ratio;
  session.SpeedType = job.speedType;
  session.TwoSpeed = job.speedType == "Two Speed";
  session.SpeedRangeLow = job.low;
  state.CritSpeed = job.crit;
  state.StandardSpeed = job.standardSpeed;
  state.BladePassFreq = (job.blades > 0 ? job.blades : 12) * session.FanSpeed;
  // The scan's list as the note gives it, against the first tube tried (425L);
  // the run went on to 600L.
  session.TubeIndex = 6;
  state.BladeScanList = job.blades > 0 ? "" : "7(1X)";
  state.BladeScanTube = job.blades > 0 ? 0 : 4;
  return AnalyseSpeeds(session, state, settings);
}

struct BandCase {
  const char* name;
  Job job;
  int harmonic;
  double speed, low, high, fanLow, fanHigh;
  double lowHz, highHz;  // NAN: no Hz
  bool listed;
  std::vector<std::string> flags;
};

const std::vector<BandCase>& bandCases() {
  static const std::vector<BandCase> cases = {
      // 2000 x 10 / 8 = 2500 rpm; 1785 rpm is a 60 Hz motor (1800 synchronous).
      {"above_running", {2000, 10, 8, 1785}, 1, 2500, 2250, 2750, 225, 275, 75, 2750.0 / 30, false,
       {kFlagAboveTopSpeed}},
      {"second_listed", {2000, 10, 8, 1785}, 2, 1250, 1125, 1375, 112.5, 137.5, 37.5, 1375.0 / 30, true,
       {kFlagPassedAtStart}},
      {"third_listed", {2000, 10, 8, 1785}, 3, 2500.0 / 3, 750, 2750.0 / 3, 75, 275.0 / 3, 25, 2750.0 / 90, true,
       {kFlagPassedAtStart}},
      // 2474.6 x 18.564 / 12 = 3828.2 rpm: the 2X band holds 1900 rpm and the
      // quote does not list it; no synchronous speed fits 1900 rpm.
      {"running_speed_unlisted", {2474.6, 18.564, 12, 1900, "Single", 0, false}, 2, 2474.6 * 18.564 / 12 / 2,
       0.9 * 2474.6 * 18.564 / 24, 1.1 * 2474.6 * 18.564 / 24, 0.9 * 2474.6 / 24, 1.1 * 2474.6 / 24, NAN, NAN, false,
       {kFlagRunningSpeed, kFlagUnlisted, kFlagPassedAtStart}},
      {"running_speed_job_third", {2474.6, 18.564, 12, 1900, "Single", 0, false}, 3, 2474.6 * 18.564 / 12 / 3,
       0.9 * 2474.6 * 18.564 / 36, 1.1 * 2474.6 * 18.564 / 36, 0.9 * 2474.6 / 36, 1.1 * 2474.6 / 36, NAN, NAN,
       true, {kFlagPassedAtStart}},
      // Two-speed 1780 / 890 rpm: 890 lies in the 3X band 750 to 916.7.
      {"two_speed_low_in_band", {2000, 10, 8, 1780, "Two Speed", 890}, 3, 2500.0 / 3, 750, 2750.0 / 3, 75,
       275.0 / 3, 25, 2750.0 / 90, true, {kFlagLowSpeed, kFlagPassedAtStart}},
      {"two_speed_between", {2000, 10, 8, 1780, "Two Speed", 890}, 2, 1250, 1125, 1375, 112.5, 137.5, 37.5,
       1375.0 / 30, true, {}},
      // Variable 1785 rpm without a low speed: 25 % = 446.25 rpm. 800 x 10 / 8
      // = 1000: bands 900-1100, 450-550 (drive skip bands), 300-366.7 (below).
      {"variable_skip", {800, 10, 8, 1785, "Variable"}, 1, 1000, 900, 1100, 90, 110, 30, 1100.0 / 30, true,
       {kFlagSkipBand}},
      {"variable_skip_at_bottom", {800, 10, 8, 1785, "Variable"}, 2, 500, 450, 550, 45, 55, 15, 550.0 / 30, true,
       {kFlagSkipBand}},
      {"variable_below_minimum", {800, 10, 8, 1785, "Variable"}, 3, 1000.0 / 3, 300, 1100.0 / 3, 30, 110.0 / 3, 10,
       1100.0 / 90, true, {kFlagBelowMinimum, kFlagPassedAtStart}},
      // 1485 rpm: a 50 Hz motor (1500 synchronous): Hz = rpm / 30.
      {"fifty_hertz", {2000, 10, 8, 1485}, 2, 1250, 1125, 1375, 112.5, 137.5, 37.5, 1375.0 / 30, true,
       {kFlagPassedAtStart}},
  };
  return cases;
}

TEST(AnalysisBands, HandComputedJobs) {
  for (const auto& c : bandCases()) {
    SCOPED_TRACE(c.name);
    const SpeedAnalysis a = analyse(c.job);
    ASSERT_EQ(a.bands.size(), 3u);
    const LockoutBand& band = a.bands[static_cast<size_t>(c.harmonic - 1)];
    EXPECT_EQ(band.harmonic, c.harmonic);
    EXPECT_EQ(band.blades, c.job.blades);
    EXPECT_NEAR(band.speedRpm, c.speed, 1e-9);
    EXPECT_NEAR(band.lowRpm, c.low, 1e-9);
    EXPECT_NEAR(band.highRpm, c.high, 1e-9);
    EXPECT_NEAR(band.fanLowRpm, c.fanLow, 1e-9);
    EXPECT_NEAR(band.fanHighRpm, c.fanHigh, 1e-9);
    if (std::isnan(c.lowHz)) {
      EXPECT_FALSE(band.lowHz);
      EXPECT_FALSE(band.highHz);
    } else {
      ASSERT_TRUE(band.lowHz && band.highHz);
      EXPECT_NEAR(*band.lowHz, c.lowHz, 1e-9);
      EXPECT_NEAR(*band.highHz, c.highHz, 1e-9);
    }
    EXPECT_EQ(band.listedInQuote, c.listed);
    EXPECT_EQ(band.flags, c.flags);
  }
}

TEST(AnalysisBands, QuoteNoteAndMargins) {
  const SpeedAnalysis first = analyse({2000, 10, 8, 1785});
  EXPECT_EQ(first.quoteNote, "1250 & 833 RPM");
  ASSERT_EQ(first.margins.size(), 3u);
  EXPECT_NEAR(first.margins[0].value, 2000.0 / 1785, 1e-12);
  EXPECT_EQ(first.margins[0].status, "not applied");  // a standard speed
  EXPECT_EQ(first.margins[1].status, "below");         // under 1.35: advice, not a failure
  EXPECT_NEAR(first.margins[2].value, 2000.0 / 1428, 1e-12);
  EXPECT_EQ(first.margins[2].status, "clear");

  const SpeedAnalysis second = analyse({2474.6, 18.564, 12, 1900, "Single", 0, false});
  EXPECT_EQ(second.quoteNote, "1276 RPM");
  EXPECT_EQ(second.margins[0].status, "met");  // 1.30 against the program's 1.15
  EXPECT_FALSE(second.supplyHz);

  // Blade pass within 10 % of the critical speed: 1X = 8 x 1785 / 8 = 1785 cpm.
  const SpeedAnalysis inside = analyse({1850, 8, 8, 1785, "Single", 0, false});
  EXPECT_EQ(inside.margins[0].status, "not met");
  EXPECT_EQ(inside.margins[2].status, "inside");
}

TEST(AnalysisBands, NoBladeCountGivesEveryCountAgainstTheTube) {
  const SpeedAnalysis a = analyse({2000, 10, 0, 1785});
  ASSERT_EQ(a.bands.size(), 33u);
  EXPECT_EQ(a.scanList, "7(1X)");
  EXPECT_EQ(a.scanTube, "425L");
  EXPECT_EQ(a.selectedTube, "600L");
  EXPECT_EQ(a.quoteNote, "");
  EXPECT_TRUE(a.margins.size() == 2u);  // no blade pass margin without a count
  for (size_t i = 0; i < a.bands.size(); ++i) {
    const LockoutBand& band = a.bands[i];
    EXPECT_EQ(band.blades, 2 + static_cast<int>(i / 3));
    EXPECT_EQ(band.harmonic, 1 + static_cast<int>(i % 3));
    EXPECT_NEAR(band.speedRpm, 2000.0 * 10 / band.blades / band.harmonic, 1e-9);
    EXPECT_FALSE(band.listedInQuote);
    EXPECT_TRUE(band.has(kFlagAssumedBlades));
  }
}

TEST(AnalysisBands, NoCriticalSpeedIsContactFactory) {
  const SpeedAnalysis a = analyse({0, 10, 8, 1785});
  EXPECT_TRUE(a.contactFactory);
  EXPECT_EQ(a.contactFactoryText, "C.F. = Contact Factory");
  EXPECT_TRUE(a.bands.empty());
  EXPECT_TRUE(a.margins.empty());
  const std::string json = AnalysisJson(a);
  EXPECT_NE(json.find("\"note\": \"C.F. = Contact Factory\""), std::string::npos);
  EXPECT_NE(json.find("\"bands\": []"), std::string::npos);
}

TEST(AnalysisSupply, SynchronousSpeedWithSlipUnderSixPercent) {
  struct Case {
    double rpm;
    double hz;  // 0: unknown
    double synchronous;
  };
  for (const Case& c : std::vector<Case>{{1785, 60, 1800}, {1800, 60, 1800}, {1485, 50, 1500}, {1180, 60, 1200},
                                         {980, 50, 1000}, {880, 60, 900}, {740, 50, 750}, {700, 60, 720},
                                         {3550, 60, 3600}, {2950, 50, 3000}, {1900, 0, 0}, {1650, 0, 0},
                                         {580, 0, 0}, {3700, 0, 0}}) {
    SCOPED_TRACE(c.rpm);
    const SupplyGuess guess = GuessSupply(c.rpm);
    EXPECT_EQ(guess.hz.value_or(0), c.hz);
    EXPECT_EQ(guess.synchronousRpm, c.synchronous);
  }
  // A supply the user gives turns the shared 600 rpm into a usable one.
  EXPECT_EQ(SynchronousSpeedFor(50, 580), 600);
  EXPECT_EQ(SynchronousSpeedFor(60, 1785), 1800);
  EXPECT_EQ(SynchronousSpeedFor(50, 1785), 1785);  // no 50 Hz speed fits: nameplate at 50 Hz

  AnalysisSettings given;
  given.supply = SupplyChoice::Hz50;
  const SpeedAnalysis a = analyse({2474.6, 18.564, 12, 1900, "Single", 0, false}, given);
  ASSERT_TRUE(a.supplyHz);
  EXPECT_EQ(*a.supplyHz, 50);
  EXPECT_TRUE(a.supplyGiven);
  EXPECT_NEAR(*a.bands[1].lowHz, a.bands[1].lowRpm * 50 / 1900, 1e-9);
}

TEST(AnalysisSettingsTest, MinimumDriveSpeedMovesTheVariableRange) {
  AnalysisSettings settings;
  settings.minDriveSpeedPercent = 15;  // 267.75 rpm: the 3X band 300-366.7 becomes a skip band
  const SpeedAnalysis a = analyse({800, 10, 8, 1785, "Variable"}, settings);
  EXPECT_TRUE(a.bands[2].has(kFlagSkipBand));
  EXPECT_FALSE(a.bands[2].has(kFlagBelowMinimum));
  // A low speed the user typed is the range's start, whatever the setting.
  const SpeedAnalysis typed = analyse({800, 10, 8, 1785, "Variable", 600});
  EXPECT_FALSE(typed.bands[1].has(kFlagSkipBand));  // 450-550 below a 600 rpm range
  EXPECT_TRUE(typed.bands[1].has(kFlagPassedAtStart));
}

// What the analysis says in words (the text report) and in JSON keys: a
// synchronous speed only where one fits, one flag where two would contradict,
// running inside the critical-speed band as its own warning, no Hz columns
// without a supply, and a line where the two +/- 10 % rules disagree.
struct WordingCase {
  const char* name;
  Job job;
  SupplyChoice supply = SupplyChoice::Automatic;
  double minPercent = 25;
  std::vector<std::string> said;     // in the text report
  std::vector<std::string> notSaid;  // nowhere in it
  std::vector<std::string> json;     // in the JSON
};

TEST(AnalysisWording, TheWordsMeanWhatTheFiguresDo) {
  const std::string differ = "The two +/- 10 % rules differ here";
  const std::vector<WordingCase> cases = {
      {"FiftyHertzSetOnASixtyHertzMotor", {2000, 10, 8, 1785}, SupplyChoice::Hz50, 25,
       {"Supply: 50 Hz (as set), reference speed 1785 rpm: no 50 Hz synchronous speed within 6 % slip",
        "Low (Hz)"},
       {"synchronous 1785"},
       {"\"synchronous_rpm\": null", "\"reference_speed_rpm\": 1785", "\"supply_source\": \"given\""}},
      {"SixtyHertzSetIsSynchronous", {2000, 10, 8, 1785}, SupplyChoice::Hz60, 25,
       {"Supply: 60 Hz, synchronous 1800 rpm (as set)"},
       {"reference speed"},
       {"\"synchronous_rpm\": 1800", "\"reference_speed_rpm\": null"}},
      {"FiftyHertzFromTheMotorSpeed", {2000, 10, 8, 1485}, SupplyChoice::Automatic, 25,
       {"Supply: 50 Hz, synchronous 1500 rpm (from the motor speed)"},
       {},
       {"\"synchronous_rpm\": 1500", "\"reference_speed_rpm\": null"}},
      // No supply: the Hz columns go rather than stand empty.
      {"UnknownSupplyHasNoHzColumns", {2474.6, 18.564, 12, 1900, "Single", 0, false}, SupplyChoice::Automatic, 25,
       {"Supply: unknown (no Hz columns)", "Fan high (rpm) In quote"},
       {"(Hz)"},
       {"\"supply_hz\": null", "\"synchronous_rpm\": null", "\"reference_speed_rpm\": null"}},
      // Variable 300 to 1785 rpm with a 75 % minimum (1339 rpm): the 1X band
      // 900-1100 is below the minimum, so no skip band; the minimum is the
      // higher floor, and the words name it.
      {"BelowTheMinimumIsNoSkipBand", {800, 10, 8, 1785, "Variable", 300}, SupplyChoice::Automatic, 75,
       {"below the minimum drive speed (1339 rpm); passed at every start", "Minimum drive speed: 1339 rpm"},
       {"skip band for the drive; below the minimum drive speed", "below the drive's range"},
       {"\"flags\": [\"below-minimum-drive-speed\", \"passed-at-every-start\"]"}},
      // Variable 982 to 1792 rpm, minimum 25 % (448 rpm): the range starts
      // higher, so that is the floor the words name. 647.2 x 10 / 8 = 809:
      // the 1X band 728-890 lies between the two floors (below the range
      // only), the 2X band 364-445 below both.
      {"RangeStartingAboveTheMinimumIsTheFloor", {647.2, 10, 8, 1792, "Variable", 982}, SupplyChoice::Automatic, 25,
       {"Minimum drive speed: 448 rpm", "Motor speed: variable, 982 to 1792 rpm",
        "below the drive's range (982 rpm); passed at every start"},
       {"below the minimum drive speed", "skip band"},
       {"\"flags\": [\"below-drive-range\", \"passed-at-every-start\"]",
        "\"flags\": [\"below-minimum-drive-speed\", \"passed-at-every-start\"]"}},
      // The same range with the minimum at 60 % (1075 rpm, above 982): the
      // minimum is the floor again, for both bands.
      {"MinimumAboveTheRangeStartIsTheFloor", {647.2, 10, 8, 1792, "Variable", 982}, SupplyChoice::Automatic, 60,
       {"below the minimum drive speed (1075 rpm); passed at every start"},
       {"below the drive's range", "below-drive-range"},
       {"\"flags\": [\"below-minimum-drive-speed\", \"passed-at-every-start\"]"}},
      // A two-speed job from a file whose low speed (1800) lies above its
      // motor speed (1500): 1440 x 10 / 8 = 1800, the 1X band 1620-1980 holds
      // the other speed and is not above the top speed.
      {"LowSpeedAboveTheMotorSpeed", {1440, 10, 8, 1500, "Two Speed", 1800}, SupplyChoice::Automatic, 25,
       {"holds the low speed", "Motor speed: two speed, 1500 / 1800 rpm"},
       {"above the top speed"},
       {"\"low-speed-conflict\"]"}},
      // No critical speed and no blade count: no bands, and no scan stands
      // for a result (it was made against a critical speed of 0).
      {"ContactFactoryWithoutBlades", {0, 10, 0, 1785}, SupplyChoice::Automatic, 25,
       {"Critical speed: C.F. = Contact Factory",
        "Blades: not given; the critical speed is not known, so no lockout bands and no blade scan apply"},
       {"bands of 2 to 12 blades", "blade scan against", "no issue", "7(1X)", "Lockout bands"},
       {"\"blade_scan\": null", "\"blade_scan_tube\": null", "\"bands\": []", "\"contact_factory\": true"}},
      // 1785 rpm on a 1800 rpm critical speed.
      {"RunsInsideTheCriticalSpeedBand", {1800, 10, 8, 1785}, SupplyChoice::Automatic, 25,
       {"Runs inside the critical-speed band: the shaft turns within +/- 10 % of its critical speed (1620 to 1980 rpm)"},
       {},
       {"\"flags\": [\"runs-inside-critical-band\"]"}},
      // 1900 rpm inside the 2X band 1723-2106, which the quote's note does
      // not list (the lockout speed 3828 is above the running speed).
      {"RunsInsideALockoutBand", {2474.6, 18.564, 12, 1900, "Single", 0, false}, SupplyChoice::Automatic, 25,
       {"Runs inside the 2X lockout band: 1723 to 2106 rpm holds the running speed of 1900 rpm, which the "
        "quote's lockout note does not list"},
       {"critical-speed band"},
       {"\"running-speed-conflict\", \"unlisted-in-quote\""}},
      // The low speed 1276 rpm inside the 3X band of the same shaft.
      {"LowSpeedInsideALockoutBand", {2474.6, 18.564, 12, 1900, "Two Speed", 1276, false}, SupplyChoice::Automatic,
       25,
       {"Runs inside the 3X lockout band: 1148 to 1404 rpm holds the low speed of 1276 rpm",
        "Runs inside the 2X lockout band: 1723 to 2106 rpm holds the running speed of 1900 rpm"},
       {},
       {"\"low-speed-conflict\""}},
      // Without a blade count: the bands of 8 (3X), 11 and 12 blades (2X)
      // would hold 1900 rpm.
      {"WithoutBladesTheCountsThatWouldHoldIt", {2474.6, 18.564, 0, 1900, "Single", 0, false},
       SupplyChoice::Automatic, 25,
       {"Without a blade count: a lockout band of 8, 11 and 12 blades would hold the running speed of 1900 rpm"},
       {"Runs inside the"},
       {}},
      {"ClearOfTheCriticalSpeedBand", {2000, 10, 8, 1785}, SupplyChoice::Automatic, 25,
       {},
       {"critical-speed band", "lockout band", differ},
       {"\"flags\": []", "\"ten_percent_rules_differ\": false"}},
      // 1X blade pass 1428 cpm. Critical 1578: 1.105 x the blade pass
      // frequency (the run's test: clear), while the 1X band 1775-2170 holds
      // 1785 rpm.
      {"TestClearBandHolds", {1578, 10, 8, 1785}, SupplyChoice::Automatic, 25,
       {differ + ": the run's test is +/- 10 % around the 1X blade pass frequency (1285 to 1571 cpm), and the "
                 "critical speed (1578.0 cpm) is clear of it; the 1X band is +/- 10 % around the lockout speed "
                 "(1775 to 2170 rpm), and the running speed (1785 rpm) lies inside it."},
       {"of the lockout speed around the running speed"},
       {"\"ten_percent_rules_differ\": true"}},
      // Critical 1292: 0.905 x (the test: inside); the 1X band 1454-1777 is clear of 1785.
      {"TestInsideBandClear", {1292, 10, 8, 1785}, SupplyChoice::Automatic, 25,
       {differ, "the critical speed (1292.0 cpm) lies inside it",
        "(1454 to 1777 rpm), and the running speed (1785 rpm) is clear of it."},
       {},
       {"\"ten_percent_rules_differ\": true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisSettings settings;
    settings.supply = c.supply;
    settings.minDriveSpeedPercent = c.minPercent;
    const SpeedAnalysis a = analyse(c.job, settings);
    const std::string report = AnalysisReport(a, kPeriodLocale);
    for (const auto& text : c.said) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    for (const auto& text : c.notSaid) EXPECT_EQ(report.find(text), std::string::npos) << text << "\n" << report;
    const std::string json = AnalysisJson(a);
    for (const auto& text : c.json) EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
  }
}

TEST(AnalysisOutputs, JsonAndSvgUsePeriodsAndHoldTheBands) {
  const SpeedAnalysis a = analyse({2474.6, 18.564, 12, 1900, "Single", 0, false});
  const std::string json = AnalysisJson(a);
  for (const char* key : {"\"critical_speed_rpm\": 2474.6", "\"motor_speed_rpm\": 1900", "\"supply_hz\": null",
                          "\"margins\": {", "\"harmonic\": 2", "\"low_hz\": null", "\"listed_in_quote\": false",
                          "\"flags\": [\"running-speed-conflict\", \"unlisted-in-quote\", \"passed-at-every-start\"]"}) {
    EXPECT_NE(json.find(key), std::string::npos) << key;
  }
  const std::string svg = ChartSvg(DescribeChart(a));
  EXPECT_NE(svg.find("2X: 1723-2106"), std::string::npos);
  // Every comma of the SVG is inside an rgb() colour.
  for (size_t at = svg.find(','); at != std::string::npos; at = svg.find(',', at + 1)) {
    EXPECT_NE(svg.rfind("rgb(", at), std::string::npos);
    EXPECT_LT(at - svg.rfind("rgb(", at), 12u);
  }
}

TEST(AnalysisOutputs, TableCellsFollowTheDecimalMarker) {
  const SpeedAnalysis a = analyse({2000, 10, 8, 1785});
  const AnalysisTable comma = BandTable(a, LocaleMarkers{",", "."});
  ASSERT_EQ(comma.rows.size(), 3u);
  EXPECT_EQ(comma.rows[1], (std::vector<std::string>{"2X", "8", "1250", "1125", "1375", "112,5", "137,5", "37,5",
                                                     "45,8", "yes", "passed at every start"}));
  const std::string report = AnalysisReport(a, kPeriodLocale);
  EXPECT_NE(report.find("Quote's lockout note: 1250 & 833 RPM"), std::string::npos);
  EXPECT_NE(report.find("Supply: 60 Hz, synchronous 1800 rpm"), std::string::npos);
}

// The analysis of a real run lists exactly the speeds the quote's note lists.
TEST(AnalysisRun, ListedSpeedsMatchTheQuoteNote) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  for (const double dbse : {60.0, 100.0, 140.0}) {
    for (const int blades : {3, 6, 8, 12}) {
      SCOPED_TRACE(dbse + blades / 100.0);
      Session session;
      SelectionState state;
      FillTubeTables(state);
      session.MotorHP = 100;
      session.MotorSpeed = 1785;
      session.ServiceFactor = 2;
      session.DBSE = dbse;
      session.FanBlades = static_cast<int16_t>(blades);
      session.Ratio = 9.5;
      session.FanSpeed = session.MotorSpeed / session.Ratio;
      session.SpeedType = "Single";
      state.SkipOutput = true;
      RunSelection(session, state, services, "1", "2");
      CompleteQuote(session, state);
      const SpeedAnalysis a = AnalyseSpeeds(session, state, {});
      ASSERT_EQ(a.bands.size(), 3u);
      EXPECT_EQ(a.bands[0].speedRpm, state.LockoutSpeed);  // to the bit
      std::string note;
      for (const auto& n : state.Notes) {
        if (n.find("lock out the speed(s)") != std::string::npos) note = n.substr(n.find(':') + 1);
      }
      if (a.quoteNote.empty()) {
        EXPECT_EQ(note, "");
      } else {
        // The quote ends the list with two spaces after RPM.
        EXPECT_EQ(note, a.quoteNote + "  ");
      }
    }
  }
}

}  // namespace
}  // namespace korvash
