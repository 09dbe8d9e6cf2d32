/*
 * Tests the batch front end against scripted services that record messages, manual windows and
 * opened documents. CaseReader turns a case file's lines into cell lists, ApplyCase checks one
 * case's cells and copies them into a Session, RunBatch reads every case first and then runs each
 * one, writing one line per case, and RunProgramTesting does the same with files in the services'
 * folder. Each run starts from the job that FreshJob gives, and messages are compared by text or
 * title in the order they were shown.
 */
#include "core/front/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"
#include "tests/support/sample_jobs.h"

namespace korvash {
namespace {

using Cells = std::vector<std::string>;

// One reading case: the raw input, the cell lists the reader should give back in order, and how
// many comma hints it should show.
struct ReadCase {
  const char* name;
  const char* input;
  std::vector<Cells> cases;
  int commaHints;  // "Please use a . instead of a ," messages
};

// GoogleTest prints a parameter with this overload, so a failing case is named rather than dumped
// byte by byte.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CaseFileReading : public ::testing::TestWithParam<ReadCase> {};

// The reader works only from the stream, so the services get a folder that is not expected to
// exist; only their messages matter here.
TEST_P(CaseFileReading, TakesCaseLinesAndCutsCellsAtCommas) {
  const auto& c = GetParam();
  std::istringstream in(c.input);
  ScriptedServices services("/nonexistent");
  CaseReader reader(in, services);
  std::vector<Cells> cases;
  while (auto next = reader.next()) cases.push_back(next->cells);
  // A reader that merely skips bad lines must not report a failure, and every message it shows
  // must be the comma hint.
  EXPECT_EQ(cases, c.cases);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(static_cast<int>(services.messages.size()), c.commaHints);
  for (const auto& message : services.messages) EXPECT_EQ(message.text, "Please use a . instead of a ,");
}

// A case line starts with a digit or '+', so headings, '-', '.', a space, a letter or an empty
// line are skipped. A cell ends at a comma, so text after the last comma is dropped:
// "100,1780,120,8,200,2" gives five cells, not six. Spaces and empty cells are kept as they stand.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseFileReading,
    ::testing::Values(
        ReadCase{"HeadingAndTwoCases", "HP,RPM,DBSE,Blades,Fan,SF,\r\n100,1780,120,8,200,2,\r\n50,1480,60,6,148,2.5,\r\n",
                 {{"100", "1780", "120", "8", "200", "2"}, {"50", "1480", "60", "6", "148", "2.5"}}, 0},
        ReadCase{"WithoutTheLastComma", "100,1780,120,8,200,2\r\n", {{"100", "1780", "120", "8", "200"}}, 0},
        ReadCase{"PlusStartsACase", "+100,1780,\r\n", {{"+100", "1780"}}, 0},
        ReadCase{"SkippedStarts", "-100,1,\r\n.5,1,\r\n\r\n 100,1,\r\nx,1,\r\n", {}, 0},
        ReadCase{"LeadingCommaShowsTheHint", ",100,1780,\r\n7,\r\n", {{"7"}}, 1},
        ReadCase{"SpacesAndEmptyCellsKept", "1, 2 ,,3,\r\n", {{"1", " 2 ", "", "3"}}, 0},
        ReadCase{"EightCellsAreAllowed", "1,2,3,4,5,6,7,8,\r\n", {{"1", "2", "3", "4", "5", "6", "7", "8"}}, 0},
        ReadCase{"BareLineFeedsAndNoFinalLineEnd", "1,2,\n3,4,", {{"1", "2"}, {"3", "4"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseFileReading, NinthCellEndsTheInputAfterItsCase) {
  std::istringstream in("1,2,\r\n1,2,3,4,5,6,7,8,9,10,\r\n5,6,\r\n");
  ScriptedServices services("/nonexistent");
  CaseReader reader(in, services);
  std::vector<Cells> cases;
  while (auto next = reader.next()) cases.push_back(next->cells);
  EXPECT_EQ(cases, (std::vector<Cells>{{"1", "2"}, {"1", "2", "3", "4", "5", "6", "7", "8"}}));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.failure(), "line 2 has more than 8 cells");
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "There was an error in reading/writing the files.  Files will close");
  EXPECT_EQ(services.messages[0].title, kProgramTitle);
  EXPECT_EQ(services.messages[0].icon, Icon::None);
}

// One ApplyCase case: the cells and the refusal reason expected.
struct ApplyCaseRow {
  const char* name;
  Cells cells;
  const char* reason;  // empty when the case can be run
};

void PrintTo(const ApplyCaseRow& c, std::ostream* os) { *os << c.name; }

class CaseValues : public ::testing::TestWithParam<ApplyCaseRow> {};

// The session starts with a power of 1 and a service factor of 9, so a refused case is seen to
// leave these two fields as they were.
TEST_P(CaseValues, SetsTheJobOrNamesTheCell) {
  const auto& c = GetParam();
  Session session;
  session.MotorHP = 1;
  session.ServiceFactor = 9;
  const Session before = session;
  const auto reason = ApplyCase(BatchCase{1, c.cells}, session, kPeriodLocale);
  // An accepted case gives no reason, and value_or turns that into the empty string the row
  // expects.
  EXPECT_EQ(reason.value_or(""), c.reason);
  if (reason) {
    EXPECT_EQ(session.MotorHP, before.MotorHP);
    EXPECT_EQ(session.ServiceFactor, before.ServiceFactor);
  }
}

// Cells are counted from 0: power, motor speed, span, blades, fan speed, service factor, and cells
// past the sixth are ignored. The ratio is motor speed over fan speed: 1780 / 1.5 = 1186.7 is
// above 1000, and 1780 / 17801 = 0.09999 is below 0.1. The reason quotes the cell trimmed, " 1.5 "
// as "1.5". Blades round half to even before the 0 to 49 check: 49.4 to 49, -0.5 to 0, 49.5 to 50
// and -0.6 to -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseValues,
    ::testing::Values(
        ApplyCaseRow{"Valid", {"100", "1780", "120", "8", "200", "2"}, ""},
        ApplyCaseRow{"ExtraCellsIgnored", {"100", "1780", "120", "8", "200", "2", "note", "x"}, ""},
        ApplyCaseRow{"ZeroBladesAllowed", {"100", "1780", "120", "0", "200", "2"}, ""},
        ApplyCaseRow{"ServiceFactorMissing", {"100", "1780", "120", "8", "200"}, "cell 5 (service factor) is missing"},
        ApplyCaseRow{"SpanNotANumber", {"100", "1780", "12O", "8", "200", "2"}, "cell 2 (span) is not a number"},
        ApplyCaseRow{"EmptyPower", {"", "1780", "120", "8", "200", "2"}, "cell 0 (motor power) is not a number"},
        ApplyCaseRow{"ZeroMotorSpeed", {"100", "0", "120", "8", "200", "2"}, "cell 1 (motor speed) is not above 0"},
        ApplyCaseRow{"NegativeFanSpeed", {"100", "1780", "120", "8", "-5", "2"}, "cell 4 (fan speed) is not above 0"},
        ApplyCaseRow{"ZeroSpan", {"100", "1780", "0", "8", "200", "2"}, "cell 2 (span) is not above 0"},
        ApplyCaseRow{"BladesBeyond16Bits", {"100", "1780", "120", "40000", "200", "2"},
                     "cell 3 (fan blades) is out of range: a whole number from 0 to 49"},
        // The blade count is rounded (half to even) and then checked, as a
        // session file's line is.
        ApplyCaseRow{"BladesRoundingDownToTheTop", {"100", "1780", "120", "49.4", "200", "2"}, ""},
        ApplyCaseRow{"BladesRoundingUpToZero", {"100", "1780", "120", "-0.5", "200", "2"}, ""},
        ApplyCaseRow{"BladesRoundingToFifty", {"100", "1780", "120", "49.5", "200", "2"},
                     "cell 3 (fan blades) is out of range: a whole number from 0 to 49"},
        ApplyCaseRow{"BladesRoundingToMinusOne", {"100", "1780", "120", "-0.6", "200", "2"},
                     "cell 3 (fan blades) is out of range: a whole number from 0 to 49"},
        ApplyCaseRow{"PowerBelowItsFloor", {"0.09", "1780", "120", "8", "200", "2"},
                     "cell 0 (motor power) is out of range: 0, or a number from 0.1 to 100000 hp"},
        ApplyCaseRow{"PowerTiny", {"1e-300", "1780", "120", "8", "200", "2"},
                     "cell 0 (motor power) is out of range: 0, or a number from 0.1 to 100000 hp"},
        ApplyCaseRow{"PowerAtItsFloor", {"0.1", "1780", "120", "8", "200", "2"}, ""},
        ApplyCaseRow{"SpanBelowItsFloor", {"100", "1780", "0.99", "8", "200", "2"},
                     "cell 2 (span) is out of range: 0, or a number from 1 to 10000 in"},
        ApplyCaseRow{"SpanTiny", {"100", "1780", "1e-300", "8", "200", "2"},
                     "cell 2 (span) is out of range: 0, or a number from 1 to 10000 in"},
        ApplyCaseRow{"SpanAtItsFloor", {"100", "1780", "1", "8", "200", "2"}, ""},
        ApplyCaseRow{"MotorSpeedBelowOneRpm", {"100", "0.5", "120", "8", "200", "2"},
                     "cell 1 (motor speed) is out of range: 0, or a number from 1 to 100000 rpm"},
        ApplyCaseRow{"FanSpeedDenormal", {"100", "1780", "120", "8", "4.9e-324", "2"},
                     "cell 4 (fan speed) is out of range: 0, or a number from 1 to 100000 rpm"},
        ApplyCaseRow{"RatioAboveItsCeiling", {"100", "1780", "120", "8", " 1.5 ", "2"},
                     "cell 4 (fan speed) \"1.5\" gives a motor to fan speed ratio out of range (0, or a number from "
                     "0.1 to 1000)"},
        ApplyCaseRow{"RatioBelowItsFloor", {"100", "1780", "120", "8", "17801", "2"},
                     "cell 4 (fan speed) \"17801\" gives a motor to fan speed ratio out of range (0, or a number "
                     "from 0.1 to 1000)"}),
    [](const auto& info) { return std::string(info.param.name); });

// 1780 / 200 gives the ratio 8.9, and 8.5 blades round to 8. The customer name stays, so only the
// case's own fields are written. Later cases overwrite the blade count in the same session.
TEST(CaseValues, SetsEveryCaseFieldAndTheRatio) {
  Session session;
  session.CustName = "kept";
  ASSERT_FALSE(ApplyCase(BatchCase{1, {" 100 ", "1780", "120.5", "8.5", "200", "2.5"}}, session, kPeriodLocale));
  EXPECT_EQ(session.MotorHP, 100);
  EXPECT_EQ(session.MotorSpeed, 1780);
  EXPECT_EQ(session.DBSE, 120.5);
  EXPECT_EQ(session.FanBlades, 8);  // halves round to even
  EXPECT_EQ(session.FanSpeed, 200);
  EXPECT_DOUBLE_EQ(session.Ratio, 8.9);
  EXPECT_EQ(session.ServiceFactor, 2.5);
  EXPECT_EQ(session.CustName, "kept");
  ASSERT_FALSE(ApplyCase(BatchCase{2, {"100", "1780", "120", "49.4", "200", "2"}}, session, kPeriodLocale));
  EXPECT_EQ(session.FanBlades, 49);
  ASSERT_FALSE(ApplyCase(BatchCase{3, {"100", "1780", "120", "-0.5", "200", "2"}}, session, kPeriodLocale));
  EXPECT_EQ(session.FanBlades, 0);
}

// A job as the program starts it, before any case.
void startJob(Session& session, SelectionState& state) {
  // The session and state are copied whole from the fresh job, so no earlier test's values leak
  // into a run.
  test::SampleJob job = test::FreshJob();
  session = job.session;
  state = job.state;
}

// One RunBatch case: the input, the exact output, and the message titles expected in order.
struct RunRow {
  const char* name;
  const char* input;
  std::string output;
  std::vector<std::string> titles;  // titles of the messages shown, in order
};

void PrintTo(const RunRow& c, std::ostream* os) { *os << c.name; }

class BatchRun : public ::testing::TestWithParam<RunRow> {};

// After any run no document may be opened, output must be skipped, and with no limit given the
// limit is never reported as reached.
TEST_P(BatchRun, WritesOneDesignationPerCase) {
  const auto& c = GetParam();
  Session session;
  SelectionState state;
  startJob(session, state);
  ScriptedServices services("/nonexistent");
  std::istringstream in(c.input);
  std::ostringstream out;
  const BatchSummary summary = RunBatch(in, out, session, state, services, "", "");
  EXPECT_EQ(out.str(), c.output);
  std::vector<std::string> titles;
  for (const auto& message : services.messages) titles.push_back(message.title);
  EXPECT_EQ(titles, c.titles);
  EXPECT_TRUE(services.openedDocuments.empty());
  EXPECT_TRUE(state.SkipOutput);
  EXPECT_FALSE(summary.limitReached);
}

// A refused case writes "Invalid case: " and its reason on its own line, and later cases still
// run. In ReadFailureBeforeTheRuns the nine-cell line still yields its first eight cells, which
// are then refused for a power of 0. In NinthCellRunsTheCasesReadSoFar the nine-cell line's case
// runs and the line after it is never read.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRun,
    ::testing::Values(
        RunRow{"Band1800LongSpanHybrid", "100,1780,80,8,178,2,\r\n", "TQ67 275L\r\n", {}},
        // An editor's byte-order mark before the first case is no part of it.
        RunRow{"ByteOrderMarkBeforeTheFirstCase", "\xEF\xBB\xBF" "100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n",
               "TQ67 275L\r\nTQ67 275M\r\n", {}},
        RunRow{"Band1500SameSpanMedium", "80,1480,80,8,148,2,\r\n", "TQ67 275M\r\n", {}},
        RunRow{"CarbonFiberTubeIsX", "110,1785,70,8,178.5,2,\r\n", "TQ67 275X\r\n", {}},
        RunRow{"NonStandardSpeed", "50,1200,60,8,120,2,\r\n", "TQ60 275-C.F.\r\n", {}},
        RunRow{"PowerBeyondTheLargestSeries", "400,1780,60,8,178,2,\r\n", "C.F.275X\r\n", {"Power Limit"}},
        RunRow{"SpanBeyondTheLargestTube", "100,1780,230,8,178,2,\r\n", "C.F.9900\r\n", {"Tube Limit"}},
        RunRow{"InvalidCaseIsNotRunAndLaterCasesAre",
               "Heading\r\n100,0,80,8,178,2,\r\n100,1780,80,8,178,\r\n100,1780,80,8,178,2,\r\n",
               "Invalid case: cell 1 (motor speed) is not above 0\r\nInvalid case: cell 5 (service factor) is "
               "missing\r\nTQ67 275L\r\n",
               {}},
        // Speeds whose ratio overflows: refused, naming the value, never the
        // previous case's model again (nor an empty line when first).
        RunRow{"OverflowingRatioIsAnInvalidCase",
               "20,1785,60,8,1e-320,2,\r\n100,1780,80,8,178,2,\r\n20,1785,60,8,1e-320,2,\r\n",
               "Invalid case: cell 4 (fan speed) is out of range: 0, or a number from 1 to 100000 rpm\r\n"
               "TQ67 275L\r\n"
               "Invalid case: cell 4 (fan speed) is out of range: 0, or a number from 1 to 100000 rpm\r\n",
               {}},
        // The read phase's messages come before the message of any run.
        RunRow{"CommaHintBeforeTheRuns", "100,1780,230,8,178,2,\r\n,1\r\n", "C.F.9900\r\n",
               {"KORVASH", "Tube Limit"}},
        RunRow{"ReadFailureBeforeTheRuns", "100,1780,230,8,178,2,\r\n0,2,3,4,5,6,7,8,9,\r\n",
               "C.F.9900\r\nInvalid case: cell 0 (motor power) is not above 0\r\n", {"KORVASH", "Tube Limit"}},
        RunRow{"NinthCellRunsTheCasesReadSoFar", "100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,7,8,9,\r\n1,1,1,1,1,1,\r\n",
               "TQ67 275L\r\nTQ67 275M\r\n", {"KORVASH"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument limits the run to two cases, so the third is not read. The session keeps the
// last case's motor speed, and the span units and customer name, which no case sets, carry over.
TEST(BatchRun, FieldsNotInACaseCarryOverAndTheLimitStopsReading) {
  Session session;
  SelectionState state;
  startJob(session, state);
  session.DBSEUnits = "mm";
  session.CustName = "Bix Olmo Fent";
  ScriptedServices services("/nonexistent");
  std::istringstream in("100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n100,1780,80,8,178,2,\r\n");
  std::ostringstream out;
  const BatchSummary summary = RunBatch(in, out, session, state, services, "", "", 2);
  EXPECT_EQ(out.str(), "TQ67 275L\r\nTQ67 275M\r\n");
  EXPECT_EQ(summary.cases, 2);
  EXPECT_TRUE(summary.limitReached);
  EXPECT_EQ(session.MotorSpeed, 1480);
  EXPECT_EQ(session.DBSEUnits, "mm");
  EXPECT_EQ(session.CustName, "Bix Olmo Fent");
}

// A manual code in the purchase-order text opens one manual window per case, and the session's
// purchase order is expected to be "12345".
TEST(BatchRun, ManualCodeInThePoTextOpensTheManualWindowPerCase) {
  Session session;
  SelectionState state;
  startJob(session, state);
  ScriptedServices services("/nonexistent");
  std::istringstream in("100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n");
  std::ostringstream out;
  RunBatch(in, out, session, state, services, "12345ZPLQW", "");
  EXPECT_EQ(services.manualWindows.size(), 2u);
  EXPECT_EQ(session.CustPO, "12345");
  EXPECT_EQ(out.str(), "TQ67 275L\r\nTQ67 275M\r\n");
}


// One RunProgramTesting case: a function that lays out the folder's files before the run, the
// output file's expected contents, and the message texts.
struct ProgramTestingRow {
  const char* name;
  void (*prepare)(const test::TempFolder&);
  std::optional<std::string> output;  // contents of the output file afterwards; nothing: no such file
  std::vector<std::string> messages;  // texts shown, in order; "$" stands for the folder
};

void PrintTo(const ProgramTestingRow& c, std::ostream* os) { *os << c.name; }

class ProgramTesting : public ::testing::TestWithParam<ProgramTestingRow> {};

// The temporary folder's path is replaced by "$" in each message, so the expected texts do not
// depend on where the folder was made; only the first occurrence is replaced.
TEST_P(ProgramTesting, RunsTheProgramFolderFiles) {
  const auto& c = GetParam();
  test::TempFolder folder;
  c.prepare(folder);
  Session session;
  SelectionState state;
  startJob(session, state);
  ScriptedServices services(folder.str());
  RunProgramTesting(session, state, services, "", "");
  // The output must be a regular file exactly when the row gives contents, and a directory at that
  // name counts as no file.
  const auto outputPath = folder.file("Program Testing Output.csv");
  ASSERT_EQ(std::filesystem::is_regular_file(outputPath), c.output.has_value());
  if (c.output) {
    EXPECT_EQ(test::readFile(outputPath), *c.output);
  }
  std::vector<std::string> texts;
  for (const auto& message : services.messages) {
    std::string text = message.text;
    if (const auto at = text.find(folder.str()); at != std::string::npos) text.replace(at, folder.str().size(), "$");
    texts.push_back(text);
  }
  EXPECT_EQ(texts, c.messages);
}

// A heading line and then count identical cases, each of which gives "TQ67 275L".
std::string manyCases(int count) {
  std::string text = "HP,RPM,\r\n";
  for (int i = 0; i < count; ++i) text += "100,1780,80,8,178,2,\r\n";
  return text;
}

// count copies of one line, each ended with CR LF as the output's lines are.
std::string manyLines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

// An input that is missing or is a folder still leaves an empty output file and shows the read
// error. An output name taken by a directory leaves no regular file and shows a message naming the
// path. 301 cases all run; with 302 only the first 301 are run and a message says so.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramTesting,
    ::testing::Values(
        ProgramTestingRow{"TwoCases",
                          [](const test::TempFolder& f) {
                            test::writeFile(f.file("Program Testing.csv"), "HP,\r\n100,1780,80,8,178,2,\r\n"
                                                                           "80,1480,80,8,148,2,\r\n");
                          },
                          "TQ67 275L\r\nTQ67 275M\r\n",
                          {}},
        ProgramTestingRow{"MissingInputLeavesAnEmptyOutput", [](const test::TempFolder&) {}, "",
                          {"There was an error in reading/writing the files.  Files will close"}},
        ProgramTestingRow{"FolderAsInput",
                          [](const test::TempFolder& f) {
                            std::filesystem::create_directory(f.file("Program Testing.csv"));
                          },
                          "",
                          {"There was an error in reading/writing the files.  Files will close"}},
        ProgramTestingRow{"OutputCannotBeCreated",
                          [](const test::TempFolder& f) {
                            test::writeFile(f.file("Program Testing.csv"), manyCases(1));
                            std::filesystem::create_directory(f.file("Program Testing Output.csv"));
                          },
                          std::nullopt,
                          {"The file $/Program Testing Output.csv could not be written: Is a directory."}},
        ProgramTestingRow{"ExactlyTheTableRows",
                          [](const test::TempFolder& f) { test::writeFile(f.file("Program Testing.csv"), manyCases(301)); },
                          manyLines(301, "TQ67 275L"),
                          {}},
        ProgramTestingRow{"MoreCasesThanTableRows",
                          [](const test::TempFolder& f) { test::writeFile(f.file("Program Testing.csv"), manyCases(302)); },
                          manyLines(301, "TQ67 275L"),
                          {"Only the first 301 cases of $/Program Testing.csv were run."}}),
    [](const auto& info) { return std::string(info.param.name); });

// The desktop's test command: the output is created only after the input was
// read, replaced whole at the end, and a link at its name is replaced, never
// written through (not even when it points at the input).
TEST(ProgramTesting, LinkAtTheOutputNameIsReplacedNotWrittenThrough) {
  // Each link target gets a fresh folder: the input file itself, and a separate file whose
  // contents must survive.
  for (const char* linkTarget : {"Program Testing.csv", "victim.csv"}) {
    test::TempFolder folder;
    const std::string cases = "HP,\r\n100,1780,80,8,178,2,\r\n";
    test::writeFile(folder.file("Program Testing.csv"), cases);
    test::writeFile(folder.file("victim.csv"), "precious");
    // The link's target is relative, so it resolves inside the same folder.
    std::filesystem::create_symlink(linkTarget, folder.file("Program Testing Output.csv"));
    Session session;
    SelectionState state;
    startJob(session, state);
    ScriptedServices services(folder.str());

    RunProgramTesting(session, state, services, "", "");

    // The streamed text is built only when the check fails, that is when there is a message, so
    // reading the first one is guarded.
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].text;
    // The link is gone and a regular file stands in its place, while the input and the other file
    // keep their contents.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file("Program Testing Output.csv"))) << linkTarget;
    EXPECT_EQ(test::readFile(folder.file("Program Testing Output.csv")), "TQ67 275L\r\n") << linkTarget;
    EXPECT_EQ(test::readFile(folder.file("Program Testing.csv")), cases) << linkTarget;
    EXPECT_EQ(test::readFile(folder.file("victim.csv")), "precious") << linkTarget;
  }
}

}  // namespace
}  // namespace korvash
