/*
 * Tests the 32-line session file. SessionText writes a Session as CRLF lines, ParseSession reads
 * text into a copy of a given Session or fills a SessionReadError with the failing line and its
 * reason, and SaveSession and OpenSession add the file system and report failures as
 * ScriptedServices messages. sampleLines holds the sample job's text split into lines, so most
 * cases replace one line and parse again. The parameterised suites pair PrintTo with a name
 * generator so each case is reported by its name, and each test that touches disk uses its own
 * TempFolder.
 */
#include "core/files/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/job/field_limits.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// Every line gets a CRLF, the last one included, as in the text SessionText writes.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A job with every saved field set to a value of its own.
Session sampleJob() {
  // Each saved field gets a value of its own, so a field read from the wrong line shows up.
  // Inexact values such as 100 / 25.4 check that numbers are written at full precision.
  Session s;
  s.CustName = "Acme Cooling";
  s.Location = "Tulsa, OK";
  s.PhoneNo = "918-555-0100";
  s.CustPO = "PO 4411";
  s.RFQ = false;
  s.Quantity = 2;
  s.ServiceFactor = 2.5;
  s.MotorHP = 134.1;
  s.MotorPowerUnits = "HP";
  s.SpeedType = "Two Speed";
  s.SpeedRangeLow = 890;
  s.MotorSpeed = 1780;
  s.Reversing = false;
  s.MotorKW = "1/4 x 1/8 in";
  s.MotorBoreUnits = "mm";
  s.CustomMotorShaft = true;
  // Written as " 3.937007874015748", as the next test expects.
  s.MotorBore = 100 / 25.4;
  s.NoStarts = 12;
  s.MotorShaftText = "100 mm";
  s.DBSE = 2540 / 25.4 + 0.1;
  s.DBSEUnits = "in";
  s.DriveKW = "";
  s.DriveBoreUnits = "in";
  s.FanBlades = 8;
  s.FanSpeed = 1780 / 11.5;
  s.Ratio = 11.5;
  s.CustomDriveShaft = false;
  s.DriveBore = 2.125;
  s.DriveShaftText = "2.125 in";
  s.MotorDataDone = true;
  s.DSDataDone = true;
  s.TwoSpeed = true;
  return s;
}

// Compares only the fields the file holds. Fields outside it, such as SeriesCode and TubeIndex,
// are checked one by one where they matter.
void expectSavedFieldsEqual(const Session& a, const Session& b) {
  EXPECT_EQ(a.CustName, b.CustName);
  EXPECT_EQ(a.Location, b.Location);
  EXPECT_EQ(a.PhoneNo, b.PhoneNo);
  EXPECT_EQ(a.CustPO, b.CustPO);
  EXPECT_EQ(a.RFQ, b.RFQ);
  EXPECT_EQ(a.Quantity, b.Quantity);
  EXPECT_EQ(a.ServiceFactor, b.ServiceFactor);
  EXPECT_EQ(a.MotorHP, b.MotorHP);
  EXPECT_EQ(a.MotorPowerUnits, b.MotorPowerUnits);
  EXPECT_EQ(a.SpeedType, b.SpeedType);
  EXPECT_EQ(a.SpeedRangeLow, b.SpeedRangeLow);
  EXPECT_EQ(a.MotorSpeed, b.MotorSpeed);
  EXPECT_EQ(a.Reversing, b.Reversing);
  EXPECT_EQ(a.MotorKW, b.MotorKW);
  EXPECT_EQ(a.MotorBoreUnits, b.MotorBoreUnits);
  EXPECT_EQ(a.CustomMotorShaft, b.CustomMotorShaft);
  EXPECT_EQ(a.MotorBore, b.MotorBore);
  EXPECT_EQ(a.NoStarts, b.NoStarts);
  EXPECT_EQ(a.MotorShaftText, b.MotorShaftText);
  EXPECT_EQ(a.DBSE, b.DBSE);
  EXPECT_EQ(a.DBSEUnits, b.DBSEUnits);
  EXPECT_EQ(a.DriveKW, b.DriveKW);
  EXPECT_EQ(a.DriveBoreUnits, b.DriveBoreUnits);
  EXPECT_EQ(a.FanBlades, b.FanBlades);
  EXPECT_EQ(a.FanSpeed, b.FanSpeed);
  EXPECT_EQ(a.Ratio, b.Ratio);
  EXPECT_EQ(a.CustomDriveShaft, b.CustomDriveShaft);
  EXPECT_EQ(a.DriveBore, b.DriveBore);
  EXPECT_EQ(a.DriveShaftText, b.DriveShaftText);
  EXPECT_EQ(a.MotorDataDone, b.MotorDataDone);
  EXPECT_EQ(a.DSDataDone, b.DSDataDone);
  EXPECT_EQ(a.TwoSpeed, b.TwoSpeed);
}

// Shows the line rules. A non-negative number is written after one space and a negative one with
// none ("-5.5"), flags are written as True or False, and an empty text stays an empty line. In a
// text, a CRLF, a lone LF and a lone CR each become one space.
TEST(SessionFileText, WritesThe32LinesInTheirOrderAndKinds) {
  Session s = sampleJob();
  s.CustName = "";
  s.Location = "Line one\r\nline two\nthree\rfour";
  s.SpeedRangeLow = -5.5;
  EXPECT_EQ(SessionText(s, kPeriodLocale),
            crlf({"", "Line one line two three four", "918-555-0100", "PO 4411", "False", " 2", " 2.5", " 134.1", "HP",
                  "Two Speed", "-5.5", " 1780", "False", "1/4 x 1/8 in", "mm", "True", " 3.937007874015748", " 12",
                  "100 mm", " 100.1", "in", "", "in", " 8", " 154.7826086956522", " 11.5", "False", " 2.125",
                  "2.125 in", "True", "True", "True"}));
}

TEST(SessionFileText, CommaLocaleWritesCommaMarkers) {
  const std::string text = SessionText(sampleJob(), kCommaLocale);
  // The neighbouring lines are part of the search, so the comma form has to sit at the right place
  // in the file.
  EXPECT_NE(text.find("\r\n 2,5\r\n 134,1\r\nHP\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n 3,937007874015748\r\n"), std::string::npos) << text;
}

struct RoundTripCase {
  const char* name;
  LocaleMarkers markers;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class SessionRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Each case saves and opens through services that use that case's markers, with flags flipped and
// the highest Quantity, FanBlades and text length the table of limits allows.
TEST_P(SessionRoundTrip, RestoresEverySavedFieldExactly) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  services.markers = GetParam().markers;
  Session saved = sampleJob();
  saved.RFQ = true;
  saved.Reversing = true;
  saved.MotorHP = 0.1 + 0.2;  // a value whose 15-digit form reads back differently
  saved.MotorBore = 1e-7;      // the exponent form
  saved.Quantity = 32767;       // the edges the table of limits allows
  saved.FanBlades = 49;
  saved.CustName = std::string(kLongestText, 'x');

  // Given "job" with no extension, the save writes job.dsd, the path opened below.
  ASSERT_TRUE(SaveSession(saved, folder.file("job").string(), services));
  Session opened;
  opened.SeriesCode = 67;  // fields outside the file keep their values
  opened.TubeIndex = 4;
  opened.SFForced = true;
  opened.ModulusOverride = 1e7;
  ASSERT_TRUE(OpenSession(opened, folder.file("job.dsd").string(), services));

  expectSavedFieldsEqual(opened, saved);
  EXPECT_EQ(opened.SeriesCode, 67);
  EXPECT_EQ(opened.TubeIndex, 4);
  EXPECT_TRUE(opened.SFForced);
  EXPECT_EQ(opened.ModulusOverride, 1e7);
  EXPECT_TRUE(services.messages.empty());
}

// The generator names the cases Period and Comma.
INSTANTIATE_TEST_SUITE_P(Locales, SessionRoundTrip,
                         ::testing::Values(RoundTripCase{"Period", kPeriodLocale},
                                           RoundTripCase{"Comma", kCommaLocale}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SavePathCase {
  const char* name;
  const char* chosen;
  const char* path;
};

void PrintTo(const SavePathCase& c, std::ostream* os) { *os << c.name; }

class SessionSavePathRule : public ::testing::TestWithParam<SavePathCase> {};

// Only a lowercase ".dsd" ending is kept. ".DSD" or any other ending gets ".dsd" added, and a name
// that is just ".dsd" stays as it is.
TEST_P(SessionSavePathRule, AddsTheExtensionUnlessItIsThereInLowerCase) {
  EXPECT_EQ(SessionSavePath(GetParam().chosen), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionSavePathRule,
                         ::testing::Values(SavePathCase{"BareName", "/jobs/job", "/jobs/job.dsd"},
                                           SavePathCase{"WithExtension", "/jobs/job.dsd", "/jobs/job.dsd"},
                                           SavePathCase{"UpperCaseExtension", "/jobs/job.DSD", "/jobs/job.DSD.dsd"},
                                           SavePathCase{"OtherExtension", "/jobs/job.txt", "/jobs/job.txt.dsd"},
                                           SavePathCase{"OnlyTheExtension", ".dsd", ".dsd"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines of the sample file, to be spoilt one at a time.
std::vector<std::string> sampleLines() {
  const std::string text = SessionText(sampleJob(), kPeriodLocale);
  std::vector<std::string> lines;
  // Each line ends at a CRLF, and the text ends with one, so no empty line is added at the end.
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

struct ReadCase {
  const char* name;
  int line;                 // line to replace; 0 for none
  const char* replacement;  // its new text
  bool valid;
  const char* reasonPart;   // part of the message when invalid
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SessionRead : public ::testing::TestWithParam<ReadCase> {};

// The previous CustName shows that ParseSession starts from a given job. On a refusal, the error
// must name the replaced line and its reason must hold reasonPart.
TEST_P(SessionRead, ConvertsEachLineOrChangesNothing) {
  const auto& c = GetParam();
  auto lines = sampleLines();
  if (c.line > 0) lines[static_cast<size_t>(c.line - 1)] = c.replacement;
  SessionReadError error;
  Session before;
  before.CustName = "previous";
  const auto result = ParseSession(crlf(lines), before, kPeriodLocale, error);
  ASSERT_EQ(result.has_value(), c.valid) << error.reason;
  if (!c.valid) {
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << error.reason;
  }
}

// " 40000" fails because it exceeds the 16-bit range of the quantity. The reversing line takes
// exactly True or False, matched by case, or else a number, while the custom-shaft line takes any
// text. " 8.5" opens on the fan-blade line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionRead,
    ::testing::Values(ReadCase{"Unchanged", 0, "", true, ""},
                      ReadCase{"QuantityNotANumber", 6, "abc", false, "line 6: \"abc\" is not a number"},
                      ReadCase{"QuantityBeyond16Bits", 6, " 40000", false, "line 6: \" 40000\" is out of range"},
                      ReadCase{"EmptyReal", 7, "", false, "line 7"},
                      ReadCase{"CommaOnAPeriodMachine", 8, " 134,1", false, "line 8"},
                      ReadCase{"ReversingNeitherFlagNorNumber", 13, "Maybe", false,
                               "line 13: \"Maybe\" is neither True, False nor a number"},
                      ReadCase{"ReversingLowerCaseIsNotAFlag", 13, "true", false, "line 13"},
                      ReadCase{"ReversingAsNumber", 13, " -1", true, ""},
                      ReadCase{"OtherFlagAnyText", 16, "yes", true, ""},
                      ReadCase{"FanBladesHalfRoundsToEven", 24, " 8.5", true, ""},
                      ReadCase{"TextMayBeAnything", 1, " 12, (x) \\ y", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
  const char* name;
  int line;
  const char* text;
  bool expected;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class SessionFlags : public ::testing::TestWithParam<FlagCase> {};

// The reversing line is true for True or for any non-zero number (" -1", ".5") and false for False
// or " 0". The custom-shaft line is true only for the exact text True, so "-1" and "true" read
// false.
TEST_P(SessionFlags, ReadsTheFlagAsItsLineRuleSays) {
  const auto& c = GetParam();
  auto lines = sampleLines();
  lines[static_cast<size_t>(c.line - 1)] = c.text;
  SessionReadError error;
  const auto result = ParseSession(crlf(lines), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(result) << error.reason;
  // Each case sets only one of the two lines, so this picks the field that case is about.
  EXPECT_EQ(c.line == 13 ? result->Reversing : result->CustomMotorShaft, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionFlags,
                         ::testing::Values(FlagCase{"ReversingTrue", 13, "True", true},
                                           FlagCase{"ReversingFalse", 13, "False", false},
                                           FlagCase{"ReversingMinusOne", 13, " -1", true},
                                           FlagCase{"ReversingZero", 13, " 0", false},
                                           FlagCase{"ReversingFraction", 13, ".5", true},
                                           FlagCase{"CustomShaftTrue", 16, "True", true},
                                           FlagCase{"CustomShaftMinusOne", 16, "-1", false},
                                           FlagCase{"CustomShaftLowerCase", 16, "true", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lone line feeds end lines as CRLFs do, and anything after the 32nd line is not read.
TEST(SessionReadText, IgnoresWhatFollowsLine32AndAcceptsBareLineFeeds) {
  std::string text;
  for (const auto& line : sampleLines()) text += line + "\n";
  text += "not a session line\r\nmore\r\n";
  SessionReadError error;
  const auto result = ParseSession(text, Session{}, kPeriodLocale, error);
  ASSERT_TRUE(result) << error.reason;
  expectSavedFieldsEqual(*result, sampleJob());
}

TEST(SessionReadText, LastLineWithoutLineEndCounts) {
  std::string text = crlf(sampleLines());
  // Drops the final CRLF, so the last line, TwoSpeed, ends at the end of the text.
  text.erase(text.size() - 2);
  SessionReadError error;
  const auto result = ParseSession(text, Session{}, kPeriodLocale, error);
  ASSERT_TRUE(result) << error.reason;
  EXPECT_TRUE(result->TwoSpeed);
}

// These bytes are not valid UTF-8, so the line is read as Windows-1252 and comes back as the UTF-8
// text expected below.
TEST(SessionReadText, LegacyWindows1252TextBecomesUtf8) {
  auto lines = sampleLines();
  lines[0] = "M\xFCller \x80";
  SessionReadError error;
  const auto result = ParseSession(crlf(lines), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(result) << error.reason;
  EXPECT_EQ(result->CustName, "M\u00FCller \u20AC");
}

// A lone CR inside a line reads as a space even where that makes a leading space (" mm"). Writing
// the job and reading it again gives the same fields, so the result is stable.
TEST(SessionReadText, CarriageReturnInsideATextLineReadsAsTheSpaceTheWriterWrites) {
  auto lines = sampleLines();
  lines[0] = "Acme\rCooling";
  // Index 20 is the 21st line, which the field list of sampleJob holds as DBSEUnits.
  lines[20] = "\rmm";  // DBSEUnits
  SessionReadError error;
  const auto first = ParseSession(crlf(lines), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(first) << error.reason;
  EXPECT_EQ(first->CustName, "Acme Cooling");
  EXPECT_EQ(first->DBSEUnits, " mm");
  // Saved and opened again, the job is the one first read.
  const auto again = ParseSession(SessionText(*first, kPeriodLocale), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(again) << error.reason;
  expectSavedFieldsEqual(*again, *first);
}

// ---- The table of limits ----------------------------------------------------

struct LimitCase {
  const char* name;
  int line;
  const char* inside;   // the edge the table still allows
  const char* outside;  // just beyond it
  const char* allowed;  // what the message says the line allows
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SessionLimits : public ::testing::TestWithParam<LimitCase> {};

// The refusal message has a fixed form: the line number, the quoted text and what the line allows.
TEST_P(SessionLimits, EachLineOpensJustInsideAndIsRefusedJustOutside) {
  const auto& c = GetParam();
  auto lines = sampleLines();
  lines[static_cast<size_t>(c.line - 1)] = c.inside;
  SessionReadError error;
  ASSERT_TRUE(ParseSession(crlf(lines), Session{}, kPeriodLocale, error)) << error.reason;

  lines[static_cast<size_t>(c.line - 1)] = c.outside;
  EXPECT_FALSE(ParseSession(crlf(lines), Session{}, kPeriodLocale, error));
  EXPECT_EQ(error.line, c.line);
  const std::string expected = "line " + std::to_string(c.line) + ": \"" + c.outside +
                               "\" is refused; the line allows " + c.allowed;
  EXPECT_EQ(error.reason, expected);
}

// A line with a floor allows 0 or a value from its floor up, so values between 0 and the floor are
// refused (1e-300, 0.999, 0.5). Fan blades are rounded half to even before the check: 49.4 becomes
// 49 and opens, 49.5 becomes 50 and is refused, and -0.5 rounds to 0 and opens.
INSTANTIATE_TEST_SUITE_P(
    Lines, SessionLimits,
    ::testing::Values(
        LimitCase{"Quantity", 6, " 0", "-1", "a whole number from 0 to 32767"},
        LimitCase{"ServiceFactorTop", 7, " 100", " 100.00000000000001", "a number from 0 to 100"},
        LimitCase{"ServiceFactorZero", 7, " 0", "-1", "a number from 0 to 100"},
        LimitCase{"MotorHP", 8, " 100000", " 100000.00000000001", "0, or a number from 0.1 to 100000 hp"},
        LimitCase{"MotorHPBelowItsFloor", 8, " 0.1", " 0.09999999999999999", "0, or a number from 0.1 to 100000 hp"},
        // Once written as a 305-character calculated service factor.
        LimitCase{"MotorHPTiny", 8, " 0", " 1e-300", "0, or a number from 0.1 to 100000 hp"},
        LimitCase{"SpeedRangeLow", 11, " 100000", " 100001", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"LowSpeedBelowItsFloor", 11, " 1", " 0.999", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"MotorSpeed", 12, " 100000", " 1e308", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"MotorSpeedNegative", 12, " 0", "-0.001", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"MotorSpeedDenormal", 12, " 1", " 4.9e-324", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"MotorBore", 17, " 40", " 40.000000000000007", "a number from 0 to 40 in"},
        LimitCase{"NoStarts", 18, " 32767", "-1", "a whole number from 0 to 32767"},
        LimitCase{"DBSE", 20, " 10000", " 10000.000000000002", "0, or a number from 1 to 10000 in"},
        LimitCase{"DBSEBelowItsFloor", 20, " 1", " 0.9999999999999999", "0, or a number from 1 to 10000 in"},
        // Once an infinite critical speed.
        LimitCase{"DBSETiny", 20, " 0", " 1e-300", "0, or a number from 1 to 10000 in"},
        LimitCase{"FanBladesTop", 24, " 49", " 50", "a whole number from 0 to 49"},
        LimitCase{"FanBladesBottom", 24, " 0", "-32768", "a whole number from 0 to 49"},
        // Rounded half to even, then checked: 49.4 opens as 49, 49.5 is 50.
        LimitCase{"FanBladesRoundedBeforeTheCheck", 24, " 49.4", " 49.5", "a whole number from 0 to 49"},
        LimitCase{"FanBladesHalfBelowZero", 24, "-0.5", "-0.5000000000000001", "a whole number from 0 to 49"},
        LimitCase{"FanSpeed", 25, " 100000", " 100000.1", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"FanSpeedBelowItsFloor", 25, " 0", " 0.5", "0, or a number from 1 to 100000 rpm"},
        LimitCase{"RatioCeiling", 26, " 1000", " 1e308", "0, or a number from 0.1 to 1000"},
        LimitCase{"RatioFloor", 26, " 0.1", " 1e-300", "0, or a number from 0.1 to 1000"},
        LimitCase{"RatioNegative", 26, " 0", "-1", "0, or a number from 0.1 to 1000"},
        LimitCase{"DriveBore", 28, " 40", " 1e308", "a number from 0 to 40 in"}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers the conversion reads but that are no finite value are refused too.
TEST(SessionLimits, NumbersBeyondTheDoubleRangeAreRefused) {
  // Index 19 is the DBSE line, and 1e309 is beyond the largest double.
  auto lines = sampleLines();
  lines[19] = " 1e309";
  SessionReadError error;
  EXPECT_FALSE(ParseSession(crlf(lines), Session{}, kPeriodLocale, error));
  EXPECT_EQ(error.line, 20);
}

TEST(SessionLimits, TextsOfAtMostAThousandCharactersOpen) {
  // These are the text lines. Each one takes 1000 characters of two bytes each, 2000 bytes in all,
  // and refuses 1001 characters.
  for (const int line : {1, 2, 3, 4, 9, 10, 14, 15, 19, 21, 22, 23, 29}) {
    auto lines = sampleLines();
    // Two-byte characters: the limit counts characters, not bytes.
    std::string text;
    for (int i = 0; i < kLongestText; ++i) text += "\xC3\xBC";
    lines[static_cast<size_t>(line - 1)] = text;
    SessionReadError error;
    EXPECT_TRUE(ParseSession(crlf(lines), Session{}, kPeriodLocale, error)) << line << ": " << error.reason;
    lines[static_cast<size_t>(line - 1)] = text + "x";
    EXPECT_FALSE(ParseSession(crlf(lines), Session{}, kPeriodLocale, error)) << line;
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.reason, "line " + std::to_string(line) +
                                ": a text of 1001 characters is refused; the line allows a text of at most 1000 "
                                "characters");
  }
}

// Index 6 is the service-factor line. OpenSession leaves the job's saved fields as they were and
// shows one message naming the path, the line, the value and what the line allows.
TEST(SessionLimits, ARefusedValueLeavesTheJobAndNamesLineValueAndAllowed) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  auto lines = sampleLines();
  lines[6] = "-1";
  test::writeFile(folder.file("minus.dsd"), crlf(lines));
  Session job = sampleJob();
  job.CustName = "Before";
  const Session before = job;
  EXPECT_FALSE(OpenSession(job, folder.file("minus.dsd").string(), services));
  expectSavedFieldsEqual(job, before);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "The session file " + folder.file("minus.dsd").string() +
                                           " could not be opened: line 7: \"-1\" is refused; the line allows a "
                                           "number from 0 to 100. The current job is unchanged.");
}

// Files the windows wrote before the table existed, kept as they were.
TEST(SessionFixtures, FilesWrittenBeforeTheLimitsStillOpen) {
  // Each fixture is read with the markers of the machine that wrote it, and its customer name and
  // motor speed are checked.
  struct Fixture {
    const char* file;
    LocaleMarkers markers;
    const char* custName;
    double motorSpeed;
  };
  const Fixture fixtures[] = {
      {"inch_single_speed.dsd", kPeriodLocale, "Harlan Cooling Systems", 1785},
      {"metric_two_speed_rfq.dsd", kPeriodLocale, "Nordvik Kyl AB", 1480},
      {"comma_locale_variable_speed.dsd", kCommaLocale, "K\xC3\xBChlturm S\xC3\xBC" "d GmbH", 1185},
      {"fresh_job.dsd", kPeriodLocale, "", 0},
  };
  for (const auto& f : fixtures) {
    // KORVASH_SOURCE_DIR comes from the build and points at the source tree, so the test does not
    // depend on the working folder.
    const std::filesystem::path path = std::filesystem::path(KORVASH_SOURCE_DIR "/tests/fixtures/sessions") / f.file;
    // Opened in binary mode so the CRLF bytes reach ParseSession and the byte comparison below as
    // they are.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    SessionReadError error;
    const auto job = ParseSession(bytes.str(), Session{}, f.markers, error);
    ASSERT_TRUE(job) << f.file << ": " << error.reason;
    EXPECT_EQ(job->CustName, f.custName) << f.file;
    EXPECT_EQ(job->MotorSpeed, f.motorSpeed) << f.file;
    // Written again, the job gives the same file.
    EXPECT_EQ(SessionText(*job, f.markers), bytes.str()) << f.file;
  }
}

struct OpenFailureCase {
  const char* name;
  // Prepares the folder and gives the path to open.
  std::string (*prepare)(const test::TempFolder&);
  const char* reasonPart;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class SessionOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// Every failure leaves the job unchanged and shows one warning under the open title, starting with
// the path.
TEST_P(SessionOpenFailure, ChangesNothingAndSaysWhichFileAndLine) {
  const auto& c = GetParam();
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  const std::string path = c.prepare(folder);
  Session job;
  job.CustName = "Before";
  job.Location = "Here";
  job.Quantity = 3;
  const Session before = job;

  EXPECT_FALSE(OpenSession(job, path, services));

  expectSavedFieldsEqual(job, before);
  ASSERT_EQ(services.messages.size(), 1u);
  const auto& message = services.messages[0];
  EXPECT_EQ(message.title, "Open Previous Session");
  EXPECT_EQ(message.icon, Icon::Warning);
  EXPECT_NE(message.text.find("The session file " + path + " could not be opened: "), std::string::npos)
      << message.text;
  EXPECT_NE(message.text.find(c.reasonPart), std::string::npos) << message.text;
}

// A short file reports how many lines it held, and an empty file counts 0. System errors carry the
// system's own text. Non-regular files, links to them included, are refused before any reading, as
// are files over 1 MB and lines over 64 KB. A bad line is quoted cut short, with its control bytes
// escaped and "..." added.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionOpenFailure,
    ::testing::Values(
        OpenFailureCase{"Truncated",
                        [](const test::TempFolder& f) {
                          auto lines = sampleLines();
                          lines.resize(20);
                          test::writeFile(f.file("short.dsd"), crlf(lines));
                          return f.file("short.dsd").string();
                        },
                        "the file ends after line 20 of 32"},
        OpenFailureCase{"BadLine6",
                        [](const test::TempFolder& f) {
                          auto lines = sampleLines();
                          lines[5] = "abc";
                          test::writeFile(f.file("bad6.dsd"), crlf(lines));
                          return f.file("bad6.dsd").string();
                        },
                        "line 6: \"abc\" is not a number"},
        OpenFailureCase{"BadLine13",
                        [](const test::TempFolder& f) {
                          auto lines = sampleLines();
                          lines[12] = "Yes";
                          test::writeFile(f.file("bad13.dsd"), crlf(lines));
                          return f.file("bad13.dsd").string();
                        },
                        "line 13: \"Yes\" is neither True, False nor a number"},
        OpenFailureCase{"Empty",
                        [](const test::TempFolder& f) {
                          test::writeFile(f.file("empty.dsd"), "");
                          return f.file("empty.dsd").string();
                        },
                        "the file ends after line 0 of 32"},
        OpenFailureCase{"Missing", [](const test::TempFolder& f) { return f.file("none.dsd").string(); },
                        "No such file or directory"},
        OpenFailureCase{"Folder",
                        [](const test::TempFolder& f) {
                          std::filesystem::create_directory(f.file("folder.dsd"));
                          return f.file("folder.dsd").string();
                        },
                        "Is a directory"},
        // A FIFO would block the open for good; a device would be read for
        // ever: both are refused at once.
        OpenFailureCase{"Fifo",
                        [](const test::TempFolder& f) {
                          ::mkfifo(f.file("pipe.dsd").c_str(), 0600);
                          return f.file("pipe.dsd").string();
                        },
                        "could not be opened: it is not a regular file."},
        OpenFailureCase{"EndlessDevice", [](const test::TempFolder&) { return std::string("/dev/zero"); },
                        "could not be opened: it is not a regular file."},
        OpenFailureCase{"LinkToAnEndlessDevice",
                        [](const test::TempFolder& f) {
                          std::filesystem::create_symlink("/dev/zero", f.file("zero.dsd"));
                          return f.file("zero.dsd").string();
                        },
                        "could not be opened: it is not a regular file."},
        OpenFailureCase{"LargerThanOneMegabyte",
                        [](const test::TempFolder& f) {
                          // A valid job followed by more than a session ever holds.
                          test::writeFile(f.file("big.dsd"), crlf(sampleLines()) + std::string(1 << 20, '~'));
                          return f.file("big.dsd").string();
                        },
                        "could not be opened: it is larger than 1 MB."},
        OpenFailureCase{"LineLongerThan64KB",
                        [](const test::TempFolder& f) {
                          auto lines = sampleLines();
                          // One byte more than 64 KB.
                          lines[0] = std::string((64 << 10) + 1, 'N');
                          test::writeFile(f.file("long.dsd"), crlf(lines));
                          return f.file("long.dsd").string();
                        },
                        "could not be opened: line 1 is longer than 64 KB."},
        // 80 characters of the line, its control bytes escaped.
        OpenFailureCase{"BadLineQuotedShortAndEscaped",
                        [](const test::TempFolder& f) {
                          auto lines = sampleLines();
                          // An escape sequence, a tab and a 50000-character tail, so the quote
                          // must be both escaped and cut.
                          lines[12] = "Yes\x1B[2J\t" + std::string(50000, 'z');
                          test::writeFile(f.file("bad.dsd"), crlf(lines));
                          return f.file("bad.dsd").string();
                        },
                        "line 13: \"Yes\\x1B[2J\\t" 
                        "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" is "
                        "neither True, False nor a number. The current job is unchanged."}),
    [](const auto& info) { return std::string(info.param.name); });

struct SaveFailureCase {
  const char* name;
  // Prepares the folder and gives the path to save to.
  std::string (*prepare)(const test::TempFolder&);
  const char* reasonPart;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class SessionSaveFailure : public ::testing::TestWithParam<SaveFailureCase> {};

// The file the failing saves must leave as it is.
const std::string kOldFile = "an earlier job\r\n";

// A failed save must leave job.dsd with its old text and no dot-named file in the folder. The
// message names the path SessionSavePath gives for the chosen name.
TEST_P(SessionSaveFailure, ReportsAndLeavesTheOldFileIntact) {
  const auto& c = GetParam();
  test::TempFolder folder;
  test::writeFile(folder.file("job.dsd"), kOldFile);
  ScriptedServices services(folder.str());
  const std::string chosen = c.prepare(folder);

  EXPECT_FALSE(SaveSession(sampleJob(), chosen, services));

  EXPECT_EQ(test::readFile(folder.file("job.dsd")), kOldFile);
  // No temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].title, "Save Current Session");
  EXPECT_NE(services.messages[0].text.find("The session file " + SessionSavePath(chosen) + " could not be saved: "),
            std::string::npos)
      << services.messages[0].text;
  EXPECT_NE(services.messages[0].text.find(c.reasonPart), std::string::npos) << services.messages[0].text;
}

// In ParentIsAFile, job.dsd is a regular file, so no file can be made under it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionSaveFailure,
    ::testing::Values(
        SaveFailureCase{"TargetIsALinkToADevice",
                        [](const test::TempFolder& f) {
                          std::filesystem::create_symlink("/dev/null", f.file("other.dsd"));
                          return f.file("other.dsd").string();
                        },
                        "it is not a regular file"},
        SaveFailureCase{"TargetIsAFolder",
                        [](const test::TempFolder& f) {
                          std::filesystem::create_directory(f.file("other.dsd"));
                          return f.file("other.dsd").string();
                        },
                        "Is a directory"},
        SaveFailureCase{"ParentIsAFile",
                        [](const test::TempFolder& f) { return f.file("job.dsd").string() + "/inner"; },
                        "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionSave, ReplacesALongerFileWhole) {
  test::TempFolder folder;
  test::writeFile(folder.file("job.dsd"), std::string(5000, '~'));
  ScriptedServices services(folder.str());
  ASSERT_TRUE(SaveSession(sampleJob(), folder.file("job.dsd").string(), services));
  EXPECT_EQ(test::readFile(folder.file("job.dsd")), SessionText(sampleJob(), kPeriodLocale));
  EXPECT_FALSE(std::filesystem::exists(folder.file("job.dsd.tmp")));
}

// The fixed name the save once wrote beside the target: a link planted there
// is neither written through nor used, and two saves share no name.
TEST(SessionSave, LinkAtTheOldTemporaryNameIsNeverWrittenThrough) {
  // The link at job.dsd.tmp is still there and its target still holds "precious", while job.dsd
  // gets the full text.
  test::TempFolder folder;
  test::writeFile(folder.file("victim"), "precious");
  std::filesystem::create_symlink(folder.file("victim"), folder.file("job.dsd.tmp"));
  ScriptedServices services(folder.str());
  ASSERT_TRUE(SaveSession(sampleJob(), folder.file("job").string(), services));
  EXPECT_EQ(test::readFile(folder.file("victim")), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("job.dsd.tmp")));
  EXPECT_EQ(test::readFile(folder.file("job.dsd")), SessionText(sampleJob(), kPeriodLocale));
}

// A session the user keeps behind a link of their own is saved into the file
// the link names; the link and the file's permission bits stay.
TEST(SessionSave, SavesThroughTheUsersLinkAndKeepsPermissionBits) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder.file("jobs"));
  test::writeFile(folder.file("jobs/job.dsd"), kOldFile);
  ::chmod(folder.file("jobs/job.dsd").c_str(), 0600);
  // The link's target is relative, so it resolves from the temporary folder to jobs/job.dsd.
  std::filesystem::create_symlink("jobs/job.dsd", folder.file("job.dsd"));
  ScriptedServices services(folder.str());

  ASSERT_TRUE(SaveSession(sampleJob(), folder.file("job.dsd").string(), services));

  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("job.dsd")));
  EXPECT_EQ(test::readFile(folder.file("jobs/job.dsd")), SessionText(sampleJob(), kPeriodLocale));
  struct stat info {};
  ::stat(folder.file("jobs/job.dsd").c_str(), &info);
  // Only the permission bits are compared, so the file-type bits in st_mode do not matter.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}


// A job saved on one desktop opens on the other, whichever marker each uses;
// the writer never groups digits.
TEST(SessionBetweenDesktops, AFileOpensAlikeOnAPeriodAndACommaMachine) {
  Session job = sampleJob();
  job.MotorHP = 12345.25;  // a number a grouping locale would group
  // Each writer's text is read on both machines. SessionFileMarkers must find the writer's marker
  // from the text alone.
  for (const LocaleMarkers& writer : {kPeriodLocale, kCommaLocale}) {
    const std::string text = SessionText(job, writer);
    const std::string otherMarker = writer.decimal == "." ? "," : ".";
    // A group separator would appear as the other marker between 12 and 345.
    EXPECT_EQ(text.find("12" + otherMarker + "345"), std::string::npos) << "no group separator: " << text;
    EXPECT_NE(text.find(" 12345" + writer.decimal + "25\r\n"), std::string::npos) << text;
    for (const LocaleMarkers& reader : {kPeriodLocale, kCommaLocale}) {
      SCOPED_TRACE("written with " + writer.decimal + ", read with " + reader.decimal);
      EXPECT_EQ(SessionFileMarkers(text, reader).decimal, writer.decimal);
      SessionReadError error;
      const auto opened = ParseSession(text, Session{}, reader, error);
      ASSERT_TRUE(opened) << error.reason;
      expectSavedFieldsEqual(*opened, job);
    }
  }
}

struct MarkerCase {
  const char* name;
  std::vector<std::pair<int, const char*>> lines;  // line, its text
  LocaleMarkers machine;
  std::optional<double> motorHP;  // line 8 as read; nothing: the file is refused
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class SessionMarkers : public ::testing::TestWithParam<MarkerCase> {};

// A file of whole numbers but for one hand-edited " 1,785": the comma is its
// only marker, so it is the decimal marker, on either machine. Only a file
// holding both kinds falls back on the machine's own rules.
TEST_P(SessionMarkers, OneKindOfMarkerIsTheDecimalMarker) {
  const auto& c = GetParam();
  auto lines = sampleLines();
  // Whole numbers everywhere first: the edited lines decide the markers.
  for (const int n : {7, 8, 11, 12, 17, 20, 25, 26, 28}) lines[static_cast<size_t>(n - 1)] = " 2";
  for (const auto& [line, text] : c.lines) lines[static_cast<size_t>(line - 1)] = text;
  SessionReadError error;
  const auto opened = ParseSession(crlf(lines), Session{}, c.machine, error);
  ASSERT_EQ(opened.has_value(), c.motorHP.has_value()) << error.reason;
  if (opened) {
    EXPECT_EQ(opened->MotorHP, *c.motorHP);
  }
}

// Where only one kind of marker appears, it is the decimal marker. Where both appear, the
// machine's marker is the decimal marker and the other is taken as grouping: " 1,785" on a period
// machine reads 1785. Both kinds in one number are refused, and markers in text lines are not
// counted.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionMarkers,
    ::testing::Values(
        MarkerCase{"HandEditedCommaOnAPeriodMachine", {{8, " 1,785"}}, kPeriodLocale, 1.785},
        MarkerCase{"HandEditedCommaOnACommaMachine", {{8, " 1,785"}}, kCommaLocale, 1.785},
        MarkerCase{"PeriodOnACommaMachine", {{8, " 1.785"}}, kCommaLocale, 1.785},
        MarkerCase{"WholeNumbersOnly", {{8, " 1785"}}, kCommaLocale, 1785},
        MarkerCase{"BothKindsPeriodMachineGroups", {{8, " 1,785"}, {7, " 2.5"}}, kPeriodLocale, 1785},
        MarkerCase{"BothKindsCommaMachineGroups", {{8, " 1.785"}, {7, " 2,5"}}, kCommaLocale, 1785},
        MarkerCase{"BothKindsInOneLineIsRefused", {{8, " 1,785.5"}}, kCommaLocale, std::nullopt},
        MarkerCase{"TextLinesDoNotCount", {{8, " 1,785"}, {1, "Acme 1.5 Inc."}, {19, "2.125 in"}}, kPeriodLocale,
                   1.785}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte-order mark is skipped at the very start. The file is read on a comma machine, since its
// period markers decide how it reads.
TEST(SessionByteOrderMark, IsSkippedBeforeTheFirstLine) {
  const std::string text = SessionText(sampleJob(), kPeriodLocale);
  SessionReadError error;
  const auto opened = ParseSession("\xEF\xBB\xBF" + text, Session{}, kCommaLocale, error);
  ASSERT_TRUE(opened) << error.reason;
  expectSavedFieldsEqual(*opened, sampleJob());
  EXPECT_EQ(opened->CustName, sampleJob().CustName);
  // Only at the very start: a mark before line 2 is part of the location.
  auto lines = sampleLines();
  lines[1] = "\xEF\xBB\xBF" + lines[1];
  const auto marked = ParseSession(crlf(lines), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(marked) << error.reason;
  EXPECT_EQ(marked->Location, lines[1]);
}

}  // namespace
}  // namespace korvash
