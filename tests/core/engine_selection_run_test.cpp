/*
 * Runs whole selections through RunSelection and SelectDriveshaft on a Run fixture. The fixture
 * owns a temporary folder, scripted services rooted in it, a standard job and a SelectionState
 * whose tube tables are filled and whose output is skipped. The scripted services stand in for the
 * user interface: they record messages, opened documents, manual windows and weight views, and
 * replay scripted manual picks and yes/no answers in order. Tests cover validation on the click,
 * the automatic sizing figures, blade pass handling, limits, codes typed into the PO and phone
 * fields, and the manual selection loop.
 */
#include "core/engine/selection_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/manual_selection.h"
#include "core/engine/notes.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// The same text backs both the power and the tube limit; only the title and icon tell them apart.
constexpr const char* kContactUs = "Contact Tervane Gear Company directly for this application.";
// Prefix of the scan note; findings are appended as "count(1X)" entries separated by a comma and a
// space.
constexpr const char* kScanNote = "The following number of fan blades will cause a blade pass frequency issue: ";

// 100 hp at 1785 rpm over 100 in: series 67 with tube 3, which passes with 8
// blades at 8:1.
Session standardJob() {
  // Both done flags are set so SelectDriveshaft passes validation. FanSpeed works out to 1785 / 8
  // = 223.125.
  Session session;
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2.0;
  session.DBSE = 100;
  session.FanBlades = 8;
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorBoreUnits = "in";
  session.DBSEUnits = "in";
  session.MotorDataDone = true;
  session.DSDataDone = true;
  return session;
}

// 10 hp at 1180 rpm over 130 in: series 52; tube 1 is too close to the motor
// speed (1069 rpm), tube 3 (1369 rpm) passes and raises the series to 60.
Session slowJob() {
  // FanSpeed is set by hand to 1180 / 5 = 236 to match the new speed and ratio.
  Session session = standardJob();
  session.MotorHP = 10;
  session.MotorSpeed = 1180;
  session.DBSE = 130;
  session.Ratio = 5;
  session.FanSpeed = 236;
  return session;
}

class Run : public ::testing::Test {
 protected:
  // folder is declared before services, so it is constructed first and its path is ready when
  // services is built.
  Run() : services(folder.str()) {
    FillTubeTables(state);
    // Skipping output keeps run() from writing files or opening documents. SelectDriveshaft is
    // expected to clear this flag.
    state.SkipOutput = true;
  }

  // The default PO and phone texts hold none of the hidden codes.
  void run(const std::string& po = "4711", const std::string& phone = "555 0100") {
    RunSelection(session, state, services, po, phone);
  }

  std::vector<std::string> messageTitles() const {
    std::vector<std::string> titles;
    for (const auto& m : services.messages) titles.push_back(m.title);
    return titles;
  }

  // An ASSERT failure here returns only from this helper; the caller's later checks still run.
  void expectOnlyMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title) const {
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, text);
    EXPECT_EQ(services.messages[0].buttons, buttons);
    EXPECT_EQ(services.messages[0].icon, icon);
    EXPECT_EQ(services.messages[0].title, title);
  }

  test::TempFolder folder;
  ScriptedServices services;
  Session session = standardJob();
  SelectionState state;
};

// ---- The "Select Driveshaft" click and incomplete data ---------------------

struct ClickCase {
  const char* name;
  bool motorDone;
  bool driveDone;
  int16_t blades;
  // Optional. It breaks one value after the done flags are set, so a flag can claim data that the
  // values contradict.
  void (*spoil)(Session&);
  const char* text;  // "" when the run goes ahead
  Icon icon;
  const char* title;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class SelectClick : public Run, public ::testing::WithParamInterface<ClickCase> {};

constexpr const char* kBoth = "Enter Motor Data and Gear Drive & Fan Data Before Proceeding";
constexpr const char* kDrive = "Enter Gear Drive & Fan Data Before Proceeding";
constexpr const char* kMotor = "Enter Motor Data Before Proceeding";
constexpr const char* kBlades = "Number of fan blades was not entered.... TBD";

// The rows show that a missing blade count is reported before everything else
// (SpanZeroNoBladeCount). A zero, negative or NaN value counts as not done even with its flag set,
// and both sides unusable, by flag or by value, give the combined message.
TEST_P(SelectClick, RunsOnlyOnCompleteUsableData) {
  const auto& c = GetParam();
  session.MotorDataDone = c.motorDone;
  session.DSDataDone = c.driveDone;
  session.FanBlades = c.blades;
  if (c.spoil != nullptr) c.spoil(session);
  // The PO ends in the manual code, so the run that goes ahead shows the code trimmed and one
  // manual window, while a refused run leaves the text whole.
  session.CustPO = "12345ZPLQW";
  SelectDriveshaft(session, state, services, "12345ZPLQW", "");
  // SelectDriveshaft clears SkipOutput even when it stops at validation.
  EXPECT_FALSE(state.SkipOutput);
  const std::string text = c.text;
  if (text.empty()) {
    // 67 is the series the standard job sizes to.
    EXPECT_EQ(session.SeriesCode, 67);
    EXPECT_EQ(session.CustPO, "12345");
    EXPECT_EQ(services.manualWindows.size(), 1u);
  } else {
    expectOnlyMessage(text, Buttons::Ok, c.icon, c.title);
    EXPECT_EQ(session.SeriesCode, 0);  // nothing ran
    EXPECT_EQ(session.CustPO, "12345ZPLQW");
    EXPECT_FALSE(session.ManualMode);
    EXPECT_TRUE(services.manualWindows.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectClick,
    ::testing::Values(
        ClickCase{"BothDone", true, true, 8, nullptr, "", Icon::None, ""},
        ClickCase{"NeitherDone", false, false, 8, nullptr, kBoth, Icon::Warning, "Incomplete Data"},
        ClickCase{"NoBladeCount", true, false, 0, nullptr, kBlades, Icon::Information, "Need Number of Fan Blades"},
        ClickCase{"DriveMissing", true, false, 8, nullptr, kDrive, Icon::Warning, "Incomplete Data"},
        ClickCase{"MotorMissing", false, true, 8, nullptr, kMotor, Icon::Warning, "Incomplete Data"},
        // Done flags from a session file that its values contradict.
        ClickCase{"MotorSpeedZero", true, true, 8, [](Session& s) { s.MotorSpeed = 0; }, kMotor, Icon::Warning,
                  "Incomplete Data"},
        ClickCase{"MotorPowerNegative", true, true, 8, [](Session& s) { s.MotorHP = -5; }, kMotor, Icon::Warning,
                  "Incomplete Data"},
        ClickCase{"MotorSpeedNotANumber", true, true, 8,
                  [](Session& s) { s.MotorSpeed = std::numeric_limits<double>::quiet_NaN(); }, kMotor,
                  Icon::Warning, "Incomplete Data"},
        ClickCase{"SpanZero", true, true, 8, [](Session& s) { s.DBSE = 0; }, kDrive, Icon::Warning,
                  "Incomplete Data"},
        ClickCase{"RatioZero", true, true, 8, [](Session& s) { s.Ratio = 0; }, kDrive, Icon::Warning,
                  "Incomplete Data"},
        ClickCase{"FanSpeedZero", true, true, 8, [](Session& s) { s.FanSpeed = 0; }, kDrive, Icon::Warning,
                  "Incomplete Data"},
        ClickCase{"SpanZeroNoBladeCount", true, true, 0, [](Session& s) { s.DBSE = 0; }, kBlades,
                  Icon::Information, "Need Number of Fan Blades"},
        ClickCase{"BothSidesUnusable", true, true, 8,
                  [](Session& s) {
                    s.MotorHP = 0;
                    s.Ratio = 0;
                  },
                  kBoth, Icon::Warning, "Incomplete Data"},
        ClickCase{"UnusableButFlagFalse", false, true, 8, [](Session& s) { s.DBSE = 0; }, kBoth, Icon::Warning,
                  "Incomplete Data"}),
    [](const auto& info) { return std::string(info.param.name); });

// With both flags set and usable values there is nothing to report.
TEST_F(Run, ReportIncompleteDataWithBothFlagsSetSaysNothing) {
  ReportIncompleteData(session, services);
  EXPECT_TRUE(services.messages.empty());
}

// Each spoiled value makes RunSelection itself do nothing: the session, the notes, the material
// code and the tube tables keep their marked values, and RunSelection shows no message of its own.
TEST_F(Run, UnusableValuesRunNothingAtAll) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    // NaN and infinity are passed in as arguments because only lambdas without captures convert to
    // a plain function pointer.
    void (*spoil)(Session&, double, double);
  };
  const Case cases[] = {
      {"MotorSpeedZero", [](Session& s, double, double) { s.MotorSpeed = 0; }},
      {"MotorSpeedInfinite", [](Session& s, double, double i) { s.MotorSpeed = i; }},
      {"MotorPowerNaN", [](Session& s, double n, double) { s.MotorHP = n; }},
      {"SpanNegative", [](Session& s, double, double) { s.DBSE = -1; }},
      {"RatioZero", [](Session& s, double, double) { s.Ratio = 0; }},
      {"FanSpeedZero", [](Session& s, double, double) { s.FanSpeed = 0; }},
  };
  for (const auto& c : cases) {
    Session job = standardJob();
    c.spoil(job, nan, inf);
    job.CustPO = "12345ZPLQW";
    const Session before = job;
    SelectionState s;
    FillTubeTables(s);
    // A note, a material code and the catalogue modulus of tube 3 act as markers that any partial
    // run would disturb.
    WriteNotes(s, "kept");
    s.TubeMaterialCode = 1;
    RunSelection(job, s, services, "12345ZPLQW", "BolvarK0");
    EXPECT_EQ(job.SeriesCode, 0) << c.name;
    EXPECT_EQ(job.CustPO, before.CustPO) << c.name;
    // The isnan branch is there because NaN never compares equal to itself.
    EXPECT_EQ(job.FanSpeed == before.FanSpeed || std::isnan(before.FanSpeed), true) << c.name;
    EXPECT_EQ(s.Notes[0], "1.  kept") << c.name;
    EXPECT_EQ(s.TubeMaterialCode, 1) << c.name;
    EXPECT_EQ(s.TubeModulus[3], 10300000) << c.name;
  }
  EXPECT_TRUE(services.messages.empty());
  EXPECT_TRUE(services.manualWindows.empty());
}

// Every double a run writes, for the finiteness sweep.
std::vector<double> runFigures(const Session& s, const SelectionState& st) {
  std::vector<double> figures{s.FanSpeed,         st.MotorTorque,    st.CritSpeed,     st.BladePassFreq,
                              st.TubeOD,          st.LockoutSpeed,   st.RatedTorque,   st.CalcSF,
                              st.HubOD,           st.OverallLength,  st.TubeLength,    st.SpacerLength,
                              st.FlexDiscWeight,  st.CompHubWeight,  st.DriveHubWeight, st.MotorHubWeight,
                              st.HardwareWeight,  st.SpacersWeight,  st.FlexDiscWR2,   st.CompHubWR2,
                              st.DriveHubWR2,     st.MotorHubWR2,    st.HardwareWR2,   st.SpacersWR2,
                              st.TotalWeight,     st.TotalWR2};
  for (const auto& row : s.WeightTable) figures.insert(figures.end(), row.begin(), row.end());
  return figures;
}

// 5 speeds × 4 spans × 3 powers × 2 blade counts × 2 phone texts give 240 runs. The phone with the
// modulus code and a value of zero drives the critical speed to 0, and the longest spans and
// largest power reach the limits; no figure may come out infinite or NaN in any of them.
TEST_F(Run, NoFigureIsEverInfiniteOrNotANumber) {
  int runs = 0;
  for (const double speed : {900.0, 1180.0, 1485.0, 1785.0, 3600.0}) {
    for (const double span : {20.0, 100.0, 240.0, 400.0}) {
      for (const double hp : {1.0, 100.0, 1000.0}) {
        for (const int16_t blades : {int16_t{0}, int16_t{8}}) {
          for (const char* phone : {"", "BolvarK0"}) {
            Session job = standardJob();
            job.MotorSpeed = speed;
            job.DBSE = span;
            job.MotorHP = hp;
            job.FanBlades = blades;
            // A bore is set so the hub check also runs in every case.
            job.MotorBore = 2.5;
            SelectionState s;
            FillTubeTables(s);
            s.SkipOutput = true;
            RunSelection(job, s, services, "", phone);
            ++runs;
            for (const double figure : runFigures(job, s)) {
              // ASSERT stops at the first bad figure and prints the inputs of that run.
              ASSERT_TRUE(std::isfinite(figure)) << speed << " rpm, " << span << " in, " << hp << " hp, "
                                                 << blades << " blades, phone " << phone;
            }
            ASSERT_NE(job.SeriesCode, 0);
          }
        }
      }
    }
  }
  // Counting the runs catches a loop that was silently skipped.
  EXPECT_EQ(runs, 240);
}

// ---- The automatic run ---------------------------------------------------

TEST_F(Run, TypicalJobFigures) {
  session.FanSpeed = 999;  // recomputed from speed and ratio
  // Preset to 1 so the expected reset to 0 is visible.
  state.TubeMaterialCode = 1;
  run();
  EXPECT_EQ(session.SeriesCode, 67);
  EXPECT_EQ(session.TubeIndex, 3);
  EXPECT_EQ(session.InitialSeries, 67);
  EXPECT_EQ(session.InitialTubeIndex, 3);
  EXPECT_DOUBLE_EQ(session.FanSpeed, 223.125);
  // 8 blades × 223.125 rpm = 1785 per minute.
  EXPECT_DOUBLE_EQ(state.BladePassFreq, 1785);
  // Matches 63025 × 100 hp / 1785 rpm, the torque in lb-in.
  EXPECT_NEAR(state.MotorTorque, 3530.7563, 1e-4);
  EXPECT_NEAR(state.CritSpeed, 2314.2, 0.05);
  EXPECT_EQ(state.TubeOD, 2.75);
  EXPECT_TRUE(state.CritPass);
  EXPECT_TRUE(state.LockoutNeeded);  // kept: the user did not ask for no lockout
  EXPECT_EQ(state.RatedTorque, 5250);
  // 2 × 5250 / 3530.7563 = 2.97387, the same rule as in the service factor test.
  EXPECT_NEAR(state.CalcSF, 2.97387, 1e-5);
  EXPECT_EQ(state.ModelPrefix, "TQ67 ");
  EXPECT_GT(state.TotalWeight, 0);
  EXPECT_EQ(state.TubeMaterialCode, 0);
  EXPECT_FALSE(session.ManualMode);
  EXPECT_EQ(session.ModulusOverride, 0);
  // A clean run leaves five empty notes.
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  EXPECT_TRUE(services.messages.empty());
  // A weight view opens only when the weights code is typed.
  EXPECT_TRUE(services.weightViews.empty());
}

TEST_F(Run, BladePassInteractionEnlargesTheTubeWithANote) {
  struct Case {
    const char* name;
    LocaleMarkers markers;
    const char* diameter;
  };
  // The note prints the original tube diameter with the locale's decimal marker, so the comma
  // locale expects "2,75".
  for (const Case& c : {Case{"Period", kPeriodLocale, "2.75"}, Case{"Comma", kCommaLocale, "2,75"}}) {
    session = standardJob();
    session.FanBlades = 10;
    session.Ratio = 7.7;  // blade pass 2318 per minute, on tube 3's 2314 rpm
    services.markers = c.markers;
    run();
    EXPECT_EQ(session.InitialTubeIndex, 3) << c.name;
    // The tube is raised from 3 to 4 in the same series, and the note records the starting
    // diameter of 2.75 in.
    EXPECT_EQ(session.TubeIndex, 4) << c.name;
    EXPECT_EQ(session.SeriesCode, 67) << c.name;
    EXPECT_EQ(state.TubeOD, 4.25) << c.name;
    EXPECT_NEAR(state.CritSpeed, 3019.2, 0.05) << c.name;
    EXPECT_NEAR(state.LockoutSpeed, 2324.78, 0.01) << c.name;
    EXPECT_EQ(state.Notes[0], std::string("1.  Driveshaft tube size was increased from ") + c.diameter +
                                  " in. and material changed to hybrid due to critical speed coinciding with 1X "
                                  "blade pass frequency.")
        << c.name;
    // A count of 2 means exactly one note was written.
    EXPECT_EQ(state.NoteCount, 2) << c.name;
  }
}

TEST_F(Run, BladePassScanReportsEachCountOnce) {
  session.FanBlades = 0;
  session.Ratio = 7;  // fan at 255 rpm: 9 and 10 blades fall on tube 3's 2314 rpm
  run();
  // The run gives one message per blade count found, in rising order.
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(services.messages[0].text, "A fan with 9 blades will have a 1X blade pass frequency issue.");
  EXPECT_EQ(services.messages[1].text, "A fan with 10 blades will have a 1X blade pass frequency issue.");
  for (const auto& m : services.messages) {
    EXPECT_EQ(m.title, "Blade Pass Issue");
    EXPECT_EQ(m.icon, Icon::Information);
    EXPECT_EQ(m.buttons, Buttons::Ok);
  }
  EXPECT_EQ(state.Notes[0], std::string("1.  ") + kScanNote + "9(1X), 10(1X)");
  EXPECT_EQ(state.BladeIssueList, "9(1X), 10(1X)");
  EXPECT_DOUBLE_EQ(state.BladePassFreq, 12 * 255.0);  // the quote carries 12 blades
  EXPECT_EQ(session.TubeIndex, 3);
}

TEST_F(Run, BladePassScanWithoutFindingsStillWritesItsNote) {
  session.FanBlades = 0;
  // 1785 rpm on the fan puts every blade count's pass frequency far above the critical speed.
  session.Ratio = 1;  // every blade pass frequency far above the critical speed
  run();
  EXPECT_TRUE(services.messages.empty());
  // The scan note is written even when the list of findings is empty.
  EXPECT_EQ(state.Notes[0], std::string("1.  ") + kScanNote);
  EXPECT_EQ(state.NoteCount, 2);
}

TEST_F(Run, MotorSpeedFailureHidesEveryBladeCount) {
  session = slowJob();
  session.FanBlades = 0;
  run();
  EXPECT_TRUE(services.messages.empty());
  // The scan runs once, on tube 1; the enlargement forced by the motor speed
  // leaves no note of its own.
  EXPECT_EQ(state.Notes, (std::vector<std::string>{std::string("1.  ") + kScanNote, "", "", "", ""}));
  EXPECT_EQ(session.TubeIndex, 3);
  EXPECT_EQ(session.SeriesCode, 60);
  // As in the other scan, the figure is quoted for 12 blades: 12 × 236.
  EXPECT_DOUBLE_EQ(state.BladePassFreq, 12 * 236.0);
}

TEST_F(Run, NoLockoutEnlargesUpToTheLargestTubeThenGivesUp) {
  // With no lockout allowed, the run keeps enlarging until no tube is left, ending with series and
  // tube 99 and a Tube Limit message.
  session.Ratio = 1;  // every tube has a lockout speed below the running speed
  session.FanSpeed = 1785;
  state.NoLockout = true;
  run();
  EXPECT_EQ(session.TubeIndex, 99);
  EXPECT_EQ(session.SeriesCode, 99);
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  expectOnlyMessage(kContactUs, Buttons::Ok, Icon::Warning, "Tube Limit");

  // The same job without the request keeps tube 3 and its lockout speeds.
  services.messages.clear();
  session = standardJob();
  session.Ratio = 1;
  session.FanSpeed = 1785;
  state.NoLockout = false;
  run();
  EXPECT_EQ(session.TubeIndex, 3);
  EXPECT_TRUE(state.LockoutNeeded);
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(Run, EveryTubeTooCloseToTheMotorSpeedKeepsTheLastTubesFigures) {
  session.MotorSpeed = 1180;  // torque rule: series 73, tube 4
  session.DBSE = 300;         // even tube 11 stays below 1.15 x 1180 rpm
  session.FanSpeed = 147.5;
  run();
  EXPECT_EQ(session.InitialSeries, 73);
  EXPECT_EQ(session.InitialTubeIndex, 4);
  EXPECT_EQ(session.TubeIndex, 99);
  EXPECT_EQ(session.SeriesCode, 99);
  EXPECT_EQ(state.TubeOD, 11.5);  // not reset to 99 for the missing tube
  EXPECT_NEAR(state.CritSpeed, 1107.5, 0.05);
  // 4 is the motor-speed interaction, the same value that MSInteractionNotes maps to the
  // motor-speed note.
  EXPECT_EQ(state.CritType, 4);
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  expectOnlyMessage(kContactUs, Buttons::Ok, Icon::Warning, "Tube Limit");
}

// A power limit has no icon and keeps the tube, while a tube limit warns and sets the tube to 99.
// When both are reached only the tube limit is shown. Every limit ends with the "C.F." prefix and
// no weight.
TEST_F(Run, LimitMessages) {
  struct Case {
    const char* name;
    double hp;
    double span;
    Icon icon;
    const char* title;
    int16_t tube;
  };
  const Case cases[] = {
      {"PowerBeyondLargestSeries", 400, 100, Icon::None, "Power Limit", 3},
      {"SpanBeyondLargestTube", 100, 221, Icon::Warning, "Tube Limit", 99},
      {"BothBeyondShowsTubeLimitOnly", 400, 221, Icon::Warning, "Tube Limit", 99},
  };
  for (const auto& c : cases) {
    // The fixture's services are shared across cases, so the messages are cleared each time.
    services.messages.clear();
    session = standardJob();
    session.MotorHP = c.hp;
    session.DBSE = c.span;
    run();
    ASSERT_EQ(services.messages.size(), 1u) << c.name;
    EXPECT_EQ(services.messages[0].text, kContactUs) << c.name;
    EXPECT_EQ(services.messages[0].title, c.title) << c.name;
    EXPECT_EQ(services.messages[0].icon, c.icon) << c.name;
    EXPECT_EQ(session.SeriesCode, 99) << c.name;
    EXPECT_EQ(session.TubeIndex, c.tube) << c.name;
    EXPECT_EQ(state.ModelPrefix, "C.F.") << c.name;
    EXPECT_EQ(state.TotalWeight, 0) << c.name;
  }
}

// The fixture skips output, so the temporary folder must stay empty.
TEST_F(Run, SkippedOutputWritesAndOpensNothing) {
  run();
  EXPECT_TRUE(services.messages.empty());
  EXPECT_TRUE(services.openedDocuments.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

constexpr const char* kPrintHint =
    "Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote";

// SelectDriveshaft clears SkipOutput, writes the quote file in the program folder, opens it and
// shows the print hint. PrintHintShown then suppresses the hint, while a second click still opens
// the document again.
TEST_F(Run, SelectDriveshaftQuotesAndGivesThePrintHintOnce) {
  const std::string quote = programFile(services, "KORVASH.fdf");
  SelectDriveshaft(session, state, services, "4711", "");
  EXPECT_TRUE(std::filesystem::is_regular_file(quote));
  expectOnlyMessage(kPrintHint, Buttons::Ok, Icon::None, "KORVASH");
  EXPECT_EQ(services.openedDocuments, std::vector<std::string>{quote});
  EXPECT_TRUE(state.PrintHintShown);

  SelectDriveshaft(session, state, services, "4711", "");
  EXPECT_EQ(services.messages.size(), 1u);  // no second hint
  EXPECT_EQ(services.openedDocuments.size(), 2u);
}

// A limit stops the run before any quote is written, opened or hinted at.
TEST_F(Run, LimitEndsTheRunWithoutAQuote) {
  session.DBSE = 221;
  SelectDriveshaft(session, state, services, "4711", "");
  EXPECT_EQ(messageTitles(), std::vector<std::string>{"Tube Limit"});
  EXPECT_TRUE(services.openedDocuments.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  EXPECT_FALSE(state.PrintHintShown);
}

// ---- Hidden modes --------------------------------------------------------

struct ModeCase {
  const char* name;
  const char* po;
  const char* phone;
  bool comma;
  bool manual;
  const char* custPO;  // after the run; the field text before it
  bool weights;
  double modulus;       // ModulusOverride after the run
  // -1 means the override must not reach the tables; the test then checks tube 5's catalogue value
  // instead.
  double tubeModulus;   // TubeModulus of tube 5 after the run
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class HiddenModes : public Run, public ::testing::WithParamInterface<ModeCase> {};

// Each code is accepted only as typed here or in all lower case. The manual code must end the PO
// and is stripped from it. The weights code must fill the field, either on its own or after that
// stripping. The modulus code must start the phone text and takes a grouped number in the locale's
// marker, with an optional space, from 0 up to 1e8; anything else leaves the phone text as an
// ordinary number.
TEST_P(HiddenModes, CodesInTwoSpellingsOnly) {
  const auto& c = GetParam();
  session.CustPO = c.po;  // the job follows the PO box while it is typed
  session.PhoneNo = c.phone;
  services.markers = c.comma ? kCommaLocale : kPeriodLocale;
  run(c.po, c.phone);
  EXPECT_EQ(session.PhoneNo, c.phone);  // a code or not, the phone text stays as typed
  EXPECT_EQ(session.ManualMode, c.manual);
  EXPECT_EQ(services.manualWindows.size(), c.manual ? 1u : 0u);
  EXPECT_EQ(session.CustPO, c.custPO);
  EXPECT_EQ(services.weightViews.size(), c.weights ? 1u : 0u);
  EXPECT_EQ(session.ModulusOverride, c.modulus);
  if (c.tubeModulus >= 0) {
    // The tube tables are read at indices 1 to 11, and every tube is expected to take the
    // override.
    for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(state.TubeModulus[i], c.tubeModulus) << i;
  } else {
    EXPECT_EQ(state.TubeModulus[5], 11200000);  // the catalogue's
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenModes,
    ::testing::Values(ModeCase{"ManualUpper", "12345ZPLQW", "", false, true, "12345", false, 0, -1},
                      ModeCase{"ManualLower", "12345zplqw", "", false, true, "12345", false, 0, -1},
                      ModeCase{"ManualMixedCase", "12345Zplqw", "", false, false, "12345Zplqw", false, 0, -1},
                      ModeCase{"ManualCodeAlone", "ZPLQW", "", false, true, "", false, 0, -1},
                      ModeCase{"ManualCodeNotAtEnd", "ZPLQW1", "", false, false, "ZPLQW1", false, 0, -1},
                      ModeCase{"ShortPO", "PLQW", "", false, false, "PLQW", false, 0, -1},
                      ModeCase{"WeightsUpper", "Dunmarq", "", false, false, "Dunmarq", true, 0, -1},
                      ModeCase{"WeightsLower", "dunmarq", "", false, false, "dunmarq", true, 0, -1},
                      ModeCase{"WeightsMixedCase", "DUNMARQ", "", false, false, "DUNMARQ", false, 0, -1},
                      ModeCase{"WeightsWholeFieldOnly", "Dunmarq1", "", false, false, "Dunmarq1", false, 0, -1},
                      ModeCase{"ManualThenWeights", "DunmarqZPLQW", "", false, true, "Dunmarq", true, 0, -1},
                      ModeCase{"ModulusUpper", "1", "BolvarK10200000", false, false, "1", false, 10200000, 10200000},
                      ModeCase{"ModulusLower", "1", "bolvark10200000", false, false, "1", false, 10200000, 10200000},
                      ModeCase{"ModulusMixedCase", "1", "BOLVARK10200000", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusGrouped", "1", "BolvarK10,200,000", false, false, "1", false, 10200000,
                               10200000},
                      ModeCase{"ModulusCommaLocale", "1", "BolvarK10.200.000,5", true, false, "1", false,
                               10200000.5, 10200000.5},
                      ModeCase{"ModulusSpaceAfterCode", "1", "BolvarK 9000000", false, false, "1", false, 9000000,
                               9000000},
                      ModeCase{"ModulusNotANumber", "1", "BolvarKabc", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusMissing", "1", "BolvarK", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusNegative", "1", "BolvarK-5", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusWrongMarker", "1", "BolvarK1,5", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusZeroApplies", "1", "BolvarK0", false, false, "1", false, 0, 0},
                      // Above 100,000,000 psi the text is a phone number, not a code.
                      ModeCase{"ModulusAtTheCeiling", "1", "BolvarK100000000", false, false, "1", false, 1e8, 1e8},
                      ModeCase{"ModulusAboveTheCeiling", "1", "BolvarK100000001", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusHuge", "1", "BolvarK1e300", false, false, "1", false, 0, -1},
                      ModeCase{"ModulusCodeNotAtStart", "1", "555BolvarK1", false, false, "1", false, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The override written into the tables survives a later run without the code, even though
// ModulusOverride returns to 0, until FillTubeTables reloads the catalogue. The critical speed
// scales with the square root of the modulus, hence 2314.2 × √(10.2 / 10.3).
TEST_F(Run, ModulusOverrideStaysInTheTablesUntilTheyAreFilledAgain) {
  run("1", "BolvarK10200000");
  EXPECT_NEAR(state.CritSpeed, 2314.2 * std::sqrt(10200000.0 / 10300000.0), 0.05);
  run("1", "555 0100");
  EXPECT_EQ(session.ModulusOverride, 0);
  EXPECT_EQ(state.TubeModulus[4], 10200000);
  FillTubeTables(state);
  EXPECT_EQ(state.TubeModulus[4], 7110000);
}

// A modulus of zero leaves the critical speed at 0 and the tube unchanged.
TEST_F(Run, ModulusOfZeroGivesNoCriticalSpeed) {
  run("1", "BolvarK0");
  EXPECT_EQ(state.CritSpeed, 0);
  EXPECT_EQ(session.TubeIndex, 3);  // a standard speed is not checked against the motor
}

// The weights view must open before any limit message. The callback records how many messages
// exist at that moment; it starts at 99 so that a view which never opens also fails.
TEST_F(Run, WeightsViewComesBeforeTheLimitMessage) {
  struct Case {
    const char* name;
    double hp;
    double span;
    size_t messages;
  };
  const Case cases[] = {{"Quotable", 100, 100, 0}, {"TubeLimit", 100, 221, 1}, {"PowerLimit", 400, 100, 1}};
  for (const auto& c : cases) {
    // Fresh services per case keep earlier messages and views out of the counts.
    ScriptedServices local(folder.str());
    size_t messagesBeforeView = 99;
    local.onWeights = [&](const WeightTableData&) { messagesBeforeView = local.messages.size(); };
    session = standardJob();
    session.MotorHP = c.hp;
    session.DBSE = c.span;
    session.CustPO = "Dunmarq";
    RunSelection(session, state, local, "Dunmarq", "");
    ASSERT_EQ(local.weightViews.size(), 1u) << c.name;
    EXPECT_EQ(local.weightViews[0], session.WeightTable) << c.name;
    EXPECT_EQ(messagesBeforeView, 0u) << c.name;
    EXPECT_EQ(local.messages.size(), c.messages) << c.name;
  }
}

// ---- Manual selection loop -----------------------------------------------

constexpr const char* kQuestionStart = "The model you have chosen has a frequency interaction issue.\r";
// The question is the start text, a detail line and this ending, joined by carriage returns.
constexpr const char* kQuestionEnd = "Would you like to choose a different model?";

// Pick 0 has a critical speed of 1069 rpm against a motor speed of 1180 rpm: (1069 − 1180) / 1180
// ≈ −9.4%. The window shows the sizing choice (52, tube 1) and the automatic one (60, tube 3).
// Answering No keeps the pick and writes the user-chosen interaction note.
TEST_F(Run, ManualPickTooCloseToMotorSpeedKeptOnNo) {
  session = slowJob();
  services.manualPicks = {0};  // TQ52 275M: 1069 rpm against 1180 rpm
  services.answers = {kAnswerNo};
  // The PO ends in the manual code, which opens the manual window.
  run("PO7ZPLQW");
  const auto& window = services.manualWindows.at(0);
  EXPECT_EQ(window.InitialSeries, 52);
  EXPECT_EQ(window.InitialTubeIndex, 1);
  EXPECT_EQ(window.SeriesCode, 60);  // the automatic choice, TQ60 275X
  EXPECT_EQ(window.TubeIndex, 3);
  expectOnlyMessage(std::string(kQuestionStart) + "Within -9.4% of Motor Speed.\r" + kQuestionEnd, Buttons::YesNo,
                    Icon::None, "Frequency Issue");
  EXPECT_EQ(session.SeriesCode, 52);
  EXPECT_EQ(session.TubeIndex, 1);
  EXPECT_EQ(state.QuestionAnswer, kAnswerNo);
  EXPECT_EQ(state.NoteText, "Within -9.4% of Motor Speed.");
  EXPECT_EQ(state.Notes[0], "1.  Driveshaft selected by user has a natural frequency interaction with motor speed.");
  EXPECT_EQ(state.NoteCount, 2);
  EXPECT_EQ(state.ModelPrefix, "TQ52 ");
}

// Yes reopens the window with the rejected pick still in place. The second pick raises no
// question, so only one message is shown, and the answer and notes end cleared.
TEST_F(Run, ManualPickOfferedAgainOnYes) {
  session = slowJob();
  services.manualPicks = {0, 27};
  services.answers = {kAnswerYes};
  run("PO7ZPLQW");
  EXPECT_EQ(services.manualWindows.size(), 2u);
  EXPECT_EQ(services.manualWindows[1].SeriesCode, 52);  // the rejected pick is still in place
  EXPECT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(session.SeriesCode, 83);
  EXPECT_EQ(session.TubeIndex, 11);
  EXPECT_EQ(state.QuestionAnswer, 0);
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  EXPECT_EQ(state.ModelPrefix, "TQ83 ");
}

TEST_F(Run, ManualPickOnTheBladePassFrequency) {
  session.FanBlades = 10;
  session.Ratio = 7.7;  // automatic run moves to tube 4
  services.manualPicks = {9};  // TQ67 275X: 2314 rpm against 2318 per minute
  services.answers = {kAnswerNo};
  services.markers = kCommaLocale;
  run("zplqw");
  // 2314.2 against 2318.2 is about −0.17%, shown with the comma marker and no leading zero as
  // "-,2%". This detail line is followed by two carriage returns.
  expectOnlyMessage(std::string(kQuestionStart) + "Within -,2% of 1X Blade Pass Frequency.\r\r" + kQuestionEnd,
                    Buttons::YesNo, Icon::None, "Frequency Issue");
  EXPECT_EQ(session.TubeIndex, 3);
  EXPECT_EQ(state.Notes[0],
            "1.  Driveshaft selected by user has a natural frequency interaction with blade pass frequency (1X).");
}

// No pick is scripted, so the window closes without a choice. The automatic model stays, and even
// the scan note it wrote is cleared.
TEST_F(Run, ManualWindowClosedKeepsTheAutomaticModelAndDropsItsNotes) {
  session.FanBlades = 0;  // the automatic run writes the scan note
  session.Ratio = 1;
  run("ZPLQW");
  EXPECT_EQ(services.manualWindows.size(), 1u);
  EXPECT_EQ(session.SeriesCode, 67);
  EXPECT_EQ(session.TubeIndex, 3);
  EXPECT_EQ(state.QuestionAnswer, 0);
  EXPECT_EQ(state.Notes, std::vector<std::string>(5));
  EXPECT_TRUE(services.messages.empty());
}

// When sizing finds no tube, the initial codes are 99, so every button is enabled. The picked
// model is then quoted normally, with no limit message.
TEST_F(Run, ManualPickBeyondTheSpanTableIsQuotedLikeAnyOther) {
  session.DBSE = 221;  // sizing finds no tube
  services.manualPicks = {27};
  run("ZPLQW");
  const auto& window = services.manualWindows.at(0);
  EXPECT_EQ(window.InitialSeries, 99);
  EXPECT_EQ(window.InitialTubeIndex, 99);
  const auto enabled = ManualChoicesEnabled(window);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), true), kManualChoiceCount);
  EXPECT_EQ(session.SeriesCode, 83);
  EXPECT_EQ(session.TubeIndex, 11);
  EXPECT_NEAR(state.CritSpeed, 2040.87, 0.01);
  EXPECT_TRUE(services.messages.empty());  // no limit message: the pick replaced both codes
  EXPECT_EQ(state.ModelPrefix, "TQ83 ");
  EXPECT_GT(state.TotalWeight, 0);
}

// Manual mode persists while the field still ends in the code: each run trims the PO again and
// opens another window.
TEST_F(Run, ManualModeStaysWhileTheFieldKeepsTheCode) {
  session.CustPO = "12345ZPLQW";
  run("12345ZPLQW");
  EXPECT_EQ(session.CustPO, "12345");
  run("12345ZPLQW");  // the box still holds the code
  EXPECT_TRUE(session.ManualMode);
  EXPECT_EQ(session.CustPO, "12345");
  EXPECT_EQ(services.manualWindows.size(), 2u);
}

}  // namespace
}  // namespace korvash
