/*
 * Checks a finished selection run and its outputs. Codes and notes are tested against fixed sets,
 * and every figure must be finite with the weight rows adding up to their totals. The quote FDF
 * file is checked line by line and again as read back by the sheet reader, batch designations are
 * checked against known prefixes, sizes and letters, and a session file is written and parsed
 * back. Each check collects its problems as sentences rather than stopping at the first, except
 * where a malformed file leaves nothing further to test. FirstDifference serves the session round
 * trip by naming the first changed field.
 */
#include "tests/sweep/job_checks.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "core/files/session_file.h"
#include "core/job/field_limits.h"
#include "sheet/fdf_reader.h"

namespace korvash::sweep {
namespace {

// Needs only operator== of the field type, so fields without operator!= compare too.
template <class T>
bool differs(const T& a, const T& b) {
  return !(a == b);
}

// The six series codes a job may carry; modelPrefixOf maps 99 to "C.F." and the others to TQ
// prefixes.
bool isSeries(int16_t code) {
  return code == 52 || code == 60 || code == 67 || code == 73 || code == 83 || code == 99;
}

// Tube indexes 1 to 11, or 99; 0 and 12 both fail.
bool isTube(int16_t index) { return (index >= 1 && index <= 11) || index == 99; }

// Series 52 gives "TQ52 " with a trailing space, while series 99 gives "C.F." with none, the same
// spellings the batch line check accepts.
std::string modelPrefixOf(int16_t series) {
  return series == 99 ? "C.F." : "TQ" + std::to_string(series) + " ";
}

// Reports the field by name only; NaN and both infinities all count as not finite.
void checkFinite(Problems& problems, const char* name, double value) {
  if (!std::isfinite(value)) problems.push_back(std::string(name) + " is not finite");
}

// Rounding differs between adding the rows in table order and the totals'
// own order; anything beyond that is a wrong figure.
bool sumsTo(double sum, double total, double scale) {
  // The tolerance is 1e-9 times the largest of 1, the total and the sum of absolute cells, so rows
  // whose large entries cancel get room: cells 1e6, -1e6 and 5 give a scale near 2e6 and allow
  // about 0.002.
  return std::fabs(sum - total) <= 1e-9 * std::max({1.0, std::fabs(total), scale});
}

void checkWeightRow(Problems& problems, const WeightTableData& table, size_t row, double total, const char* name) {
  // The scale sums absolute values, so it is never smaller than the magnitude of the sum.
  double sum = 0;
  double scale = 0;
  for (const double cell : table[row]) {
    sum += cell;
    scale += std::fabs(cell);
  }
  // The message always prints with period markers, whatever locale the job uses.
  if (!sumsTo(sum, total, scale)) {
    problems.push_back(std::string("weight table row ") + std::to_string(row) + " adds up to " +
                       RoundTripText(sum, kPeriodLocale) + ", not " + name + " " + RoundTripText(total, kPeriodLocale));
  }
}

// Lowers ASCII letters only; every byte outside A to Z, including UTF-8 bytes, stays as it is.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// Any ASCII digit anywhere counts, so "abc1" holds a number.
bool holdsDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty when the file cannot be opened; splitCrlf accepts that as zero lines and the header check
// then reports it.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines ended by CRLF; false when a CR or LF stands anywhere else.
bool splitCrlf(const std::string& bytes, std::vector<std::string>& lines) {
  // Appends to lines; empty input gives no lines and true, and a final line without CRLF gives
  // false, as "a\r\nb" does at b.
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return false;
    std::string line = bytes.substr(start, end - start);
    // A stray CR before the pair is caught here: for "a\r\r\n" find stops at the later pair and
    // the line "a\r" holds a CR.
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return true;
}

}  // namespace

// Compares fields in the fixed order below and returns the first differing name, spelled by the
// macro's stringizing; only the listed fields are compared.
std::string FirstDifference(const Session& a, const Session& b) {
#define KORVASH_COMPARE(field) \
  if (differs(a.field, b.field)) return #field
  KORVASH_COMPARE(VersionText);
  KORVASH_COMPARE(CommaDecimal);
  KORVASH_COMPARE(MotorHP);
  KORVASH_COMPARE(MotorSpeed);
  KORVASH_COMPARE(DBSE);
  KORVASH_COMPARE(SpeedRangeLow);
  KORVASH_COMPARE(MotorBore);
  KORVASH_COMPARE(DriveBore);
  KORVASH_COMPARE(FanBlades);
  KORVASH_COMPARE(NoStarts);
  KORVASH_COMPARE(MotorDataDone);
  KORVASH_COMPARE(DSDataDone);
  KORVASH_COMPARE(FanSpeed);
  KORVASH_COMPARE(Ratio);
  KORVASH_COMPARE(MotorKW);
  KORVASH_COMPARE(MotorSpeedText);
  KORVASH_COMPARE(DriveKW);
  KORVASH_COMPARE(CustName);
  KORVASH_COMPARE(CustPO);
  KORVASH_COMPARE(Quantity);
  KORVASH_COMPARE(MotorPowerUnits);
  KORVASH_COMPARE(MotorBoreUnits);
  KORVASH_COMPARE(DBSEUnits);
  KORVASH_COMPARE(DriveBoreUnits);
  KORVASH_COMPARE(Reversing);
  KORVASH_COMPARE(TwoSpeed);
  KORVASH_COMPARE(PhoneNo);
  KORVASH_COMPARE(Location);
  KORVASH_COMPARE(RFQ);
  KORVASH_COMPARE(ServiceFactor);
  KORVASH_COMPARE(SpeedType);
  KORVASH_COMPARE(TubeIndex);
  KORVASH_COMPARE(SeriesCode);
  KORVASH_COMPARE(InitialSeries);
  KORVASH_COMPARE(InitialTubeIndex);
  KORVASH_COMPARE(CustomMotorShaft);
  KORVASH_COMPARE(SFForced);
  KORVASH_COMPARE(CustomDriveShaft);
  KORVASH_COMPARE(UserDataChecked);
  KORVASH_COMPARE(MotorShaftText);
  KORVASH_COMPARE(DriveShaftText);
  KORVASH_COMPARE(WeightTable);
  KORVASH_COMPARE(SessionFile);
  KORVASH_COMPARE(PromptText);
  KORVASH_COMPARE(ManualMode);
  KORVASH_COMPARE(ModulusOverride);
#undef KORVASH_COMPARE
  // Empty means every listed field is equal.
  return {};
}

Problems FigureProblems(const Session& s, const SelectionState& st) {
  Problems problems;
#define KORVASH_FINITE(record, field) checkFinite(problems, #field, record.field)
  KORVASH_FINITE(s, MotorHP);
  KORVASH_FINITE(s, MotorSpeed);
  KORVASH_FINITE(s, DBSE);
  KORVASH_FINITE(s, SpeedRangeLow);
  KORVASH_FINITE(s, MotorBore);
  KORVASH_FINITE(s, DriveBore);
  KORVASH_FINITE(s, FanSpeed);
  KORVASH_FINITE(s, Ratio);
  KORVASH_FINITE(s, ServiceFactor);
  KORVASH_FINITE(s, ModulusOverride);
  KORVASH_FINITE(st, MotorTorque);
  KORVASH_FINITE(st, CritSpeed);
  KORVASH_FINITE(st, BladePassFreq);
  KORVASH_FINITE(st, TubeOD);
  KORVASH_FINITE(st, LockoutSpeed);
  KORVASH_FINITE(st, RatedTorque);
  KORVASH_FINITE(st, CalcSF);
  KORVASH_FINITE(st, HubOD);
  KORVASH_FINITE(st, OverallLength);
  KORVASH_FINITE(st, TubeLength);
  KORVASH_FINITE(st, SpacerLength);
  KORVASH_FINITE(st, FlexDiscWeight);
  KORVASH_FINITE(st, CompHubWeight);
  KORVASH_FINITE(st, DriveHubWeight);
  KORVASH_FINITE(st, MotorHubWeight);
  KORVASH_FINITE(st, HardwareWeight);
  KORVASH_FINITE(st, SpacersWeight);
  KORVASH_FINITE(st, FlexDiscWR2);
  KORVASH_FINITE(st, CompHubWR2);
  KORVASH_FINITE(st, DriveHubWR2);
  KORVASH_FINITE(st, MotorHubWR2);
  KORVASH_FINITE(st, HardwareWR2);
  KORVASH_FINITE(st, SpacersWR2);
  KORVASH_FINITE(st, TotalWeight);
  KORVASH_FINITE(st, TotalWR2);
#undef KORVASH_FINITE
  // Index 0 of the tube tables is skipped, since tube entries start at 1 as the valid tube indexes
  // do.
  for (size_t i = 1; i < st.TubeModulus.size(); ++i) {
    checkFinite(problems, "TubeModulus", st.TubeModulus[i]);
    checkFinite(problems, "TubeWeight", st.TubeWeight[i]);
    checkFinite(problems, "TubeInertia", st.TubeInertia[i]);
  }
  for (const auto& row : s.WeightTable) {
    for (const double cell : row) checkFinite(problems, "WeightTable", cell);
  }
  // Row 0 of the weight table must add up to TotalWeight and row 1 to TotalWR2.
  checkWeightRow(problems, s.WeightTable, 0, st.TotalWeight, "TotalWeight");
  checkWeightRow(problems, s.WeightTable, 1, st.TotalWR2, "TotalWR2");
  return problems;
}

Problems CodeProblems(const Session& s, const SelectionState& st) {
  Problems problems;
  // Each code is checked on its own, so one job can list several problems.
  if (!isSeries(s.SeriesCode)) problems.push_back("SeriesCode " + std::to_string(s.SeriesCode));
  if (!isSeries(s.InitialSeries)) problems.push_back("InitialSeries " + std::to_string(s.InitialSeries));
  if (!isTube(s.TubeIndex)) problems.push_back("TubeIndex " + std::to_string(s.TubeIndex));
  if (!isTube(s.InitialTubeIndex)) problems.push_back("InitialTubeIndex " + std::to_string(s.InitialTubeIndex));
  // Tube 99 is allowed only with series 99; series 99 with another tube is not reported here.
  if (s.TubeIndex == 99 && s.SeriesCode != 99) {
    problems.push_back("TubeIndex 99 with SeriesCode " + std::to_string(s.SeriesCode));
  }
  if (s.InitialTubeIndex == 99 && s.InitialSeries != 99) {
    problems.push_back("InitialTubeIndex 99 with InitialSeries " + std::to_string(s.InitialSeries));
  }
  // CritType must be 0, 1 or 4.
  if (st.CritType != 0 && st.CritType != 1 && st.CritType != 4) {
    problems.push_back("CritType " + std::to_string(st.CritType));
  }
  if (st.TubeMaterialCode != 0 && st.TubeMaterialCode != 1 && st.TubeMaterialCode != 99) {
    problems.push_back("TubeMaterialCode " + std::to_string(st.TubeMaterialCode));
  }
  // The prefix is checked only for a valid series, so an invalid series is reported once, above.
  if (isSeries(s.SeriesCode) && st.ModelPrefix != modelPrefixOf(s.SeriesCode)) {
    problems.push_back("ModelPrefix \"" + st.ModelPrefix + "\" for series " + std::to_string(s.SeriesCode));
  }

  // Notes fill their places in order: "n.  text", no gap before a later note.
  bool gap = false;
  // The gap flag stays set once an empty place is seen, so every later filled place is reported:
  // notes "1.  a", "", "3.  c" report note 3 as following an empty place, though "3.  c" carries
  // the right number.
  for (size_t i = 0; i < st.Notes.size(); ++i) {
    const std::string& note = st.Notes[i];
    if (note.empty()) {
      gap = true;
      continue;
    }
    if (gap) problems.push_back("note " + std::to_string(i + 1) + " follows an empty place");
    // rfind at position 0 tests the prefix: place 2 must start with "2.  " with two spaces, so "2.
    // x" fails.
    if (note.rfind(std::to_string(i + 1) + ".  ", 0) != 0) {
      problems.push_back("note place " + std::to_string(i + 1) + " holds \"" + note + "\"");
    }
  }
  return problems;
}

// Code problems come first, then figure problems, in one list.
Problems RunProblems(const Session& session, const SelectionState& state) {
  Problems problems = CodeProblems(session, state);
  for (auto& p : FigureProblems(session, state)) problems.push_back(std::move(p));
  return problems;
}

bool FiguresWithinReason(const Session& s) {
  // The loop caps magnitudes at 1e6; the return then requires Ratio, FanSpeed, MotorSpeed and DBSE
  // to be at least 1e-6 and ModulusOverride at most 1e12, so zero or negative values of those four
  // fail.
  constexpr double kMost = 1e6;
  constexpr double kLeast = 1e-6;
  for (const double v : {s.MotorHP, s.MotorSpeed, s.DBSE, s.SpeedRangeLow, s.MotorBore, s.DriveBore, s.FanSpeed,
                         s.Ratio, s.ServiceFactor}) {
    // Written negated so that NaN also fails, since every comparison with NaN is false.
    if (!(std::fabs(v) <= kMost)) return false;
  }
  // A modulus override is some ten million psi.
  return s.Ratio >= kLeast && s.FanSpeed >= kLeast && s.MotorSpeed >= kLeast && s.DBSE >= kLeast &&
         s.ModulusOverride <= kMost * kMost;
}

Problems QuoteProblems(const std::string& path, const Session& session, bool figures) {
  Problems problems;
  const std::string bytes = readAll(path);
  std::vector<std::string> lines;
  // A file that fails the line split is reported once and not examined further, since the line
  // counts below depend on it.
  if (!splitCrlf(bytes, lines)) {
    problems.push_back("a line of the quote file does not end with CR LF, or a CR or LF stands inside a line");
    return problems;
  }
  static const std::vector<std::string> kHead = {"%FDF-1.2", "1 0 obj", "<</FDF <</Fields", "["};
  static const std::vector<std::string> kTail = {"]",         "/F (KORVASH.pdf)", ">>",   ">> endobj",
                                                 "trailer",   "<</Root 1 0 R>>",  "%%EOF"};
  // The size test comes first so the tail comparison never reaches before the start of lines;
  // exactly eleven lines pass with no field lines.
  if (lines.size() < kHead.size() + kTail.size() || !std::equal(kHead.begin(), kHead.end(), lines.begin()) ||
      !std::equal(kTail.begin(), kTail.end(), lines.end() - static_cast<long>(kTail.size()))) {
    problems.push_back("the quote file lacks its header or trailer lines");
    return problems;
  }
  // Every line between header and trailer counts as a field line, so a line holding two fields, or
  // a field split over two lines, shows up as a count mismatch below.
  const size_t fieldLines = lines.size() - kHead.size() - kTail.size();

  FdfDocument document;
  std::string error;
  // The reader opens the file again from its path rather than using the bytes read above.
  if (!ReadFdfFile(path, document, error)) {
    problems.push_back("the quote file cannot be read back: " + error);
    return problems;
  }
  if (document.form != "KORVASH.pdf") problems.push_back("the quote names the form \"" + document.form + "\"");
  if (document.fields.size() != fieldLines) {
    problems.push_back("the quote has " + std::to_string(fieldLines) + " field lines but reads back as " +
                       std::to_string(document.fields.size()) + " fields");
  }

  // Figures that are always printed as numbers: an empty one is a number the
  // formatter could not write (not finite).
  static const std::set<std::string> kFigures = {
      "ServiceFactor", "BladePass",  "FanSpeed",  "CalcSF",          "txtTubeLength", "txtSpacerLength",
      "txtOVRLength",  "DBSE",       "DBSEnoUnits", "txtHubOD",      "txtTubeOD",     "MaxTQ",
      "PeakTQ",        "Weight",     "WR2",       "MotorSpeed",      "txtDSSize",     "txtQuantity"};
  static const std::set<std::string> kTyped = {"Date",     "txtCustName",   "txtCustLocation", "CustPhone",
                                               "txtCustPO", "DBSEUnits",    "PowerUnits",      "SpeedType",
                                               "txtGearHubKW", "txtMotorHubKW", "GearShaftUnits", "MotorShaftUnits",
                                               "Version",  "txtDate"};
  for (const FdfField& field : document.fields) {
    // With figures, every field outside kTyped is searched for nan or inf in any case, so a figure
    // reading "-INF" or "NaN" is reported; typed fields are left out of this search.
    if (figures && kTyped.count(field.name) == 0) {
      const std::string text = lowered(field.value);
      if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) {
        problems.push_back("field " + field.name + " reads \"" + field.value + "\"");
      }
    }
    bool needsNumber = kFigures.count(field.name) != 0;
    // CriticalSpeed is not in kFigures; it needs a number unless it reads exactly C.F.
    if (field.name == "CriticalSpeed") needsNumber = field.value != "C.F.";
    // MotorHP is excused only in HP below 0.5: 0.25 HP needs no digit, while 0.25 in any other
    // unit must hold one.
    if (field.name == "MotorHP") needsNumber = session.MotorPowerUnits != "HP" || session.MotorHP >= 0.5;
    // Without figures, only the file's structure and field count are checked.
    if (figures && needsNumber && !holdsDigit(field.value)) {
      problems.push_back("field " + field.name + " holds no number: \"" + field.value + "\"");
    }
  }
  return problems;
}

Problems BatchLineProblems(const std::string& line) {
  // Model prefix, tube size in hundredths of an inch (9900 for no tube, or
  // nothing), designation letter.
  static const std::vector<std::string> kPrefixes = {"TQ52 ", "TQ60 ", "TQ67 ", "TQ73 ", "TQ83 ", "C.F."};
  static const std::vector<std::string> kSizes = {"275", "425", "600", "800", "950", "1150", "9900", ""};
  static const std::set<std::string> kLetters = {"", "M", "L", "X", "-C.F."};
  // Tries every prefix with every size in order, the empty size last: "TQ52 275M" passes with size
  // 275 and letter M, and "C.F.-C.F." passes with the empty size and letter -C.F.
  for (const auto& prefix : kPrefixes) {
    if (line.rfind(prefix, 0) != 0) continue;
    for (const auto& size : kSizes) {
      if (line.compare(prefix.size(), size.size(), size) != 0) continue;
      if (kLetters.count(line.substr(prefix.size() + size.size())) != 0) return {};
    }
  }
  // One entry, returned only when no combination of prefix, size and letter matches the whole
  // line.
  return {"batch line \"" + line + "\" is not a model designation"};
}

namespace {

// Whether line (1..32) of a session text holds a number that the table of
// limits refuses.
bool LineBeyondLimits(const std::string& text, int line, const LocaleMarkers& markers) {
  // Lines outside 1 to kLimitLines, and lines the table does not mark as numbers, never count as
  // beyond limits.
  if (line < 1 || line > kLimitLines) return false;
  const FieldLimit& limit = LimitOf(static_cast<SessionLine>(line));
  if (limit.kind != LineKind::Number) return false;
  size_t start = 0;
  // Skips line minus one CRLF pairs to reach the wanted line; a text with fewer lines gives false.
  for (int i = 1; i < line; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return false;
    start += 2;
  }
  // With no CRLF after the wanted line, end is npos and substr takes the rest of the text.
  const size_t end = text.find("\r\n", start);
  const auto value = LocaleToNumber(text.substr(start, end - start), markers);
  // A value that does not parse as a number is not beyond limits, so the caller still reports that
  // refusal.
  return value && !NumberAllowed(limit, *value);
}

}  // namespace

Problems SessionFileProblems(const Session& session, const LocaleMarkers& markers) {
  Problems problems;
  // Writes the job with the given locale markers and parses the text back with the same markers.
  const std::string text = SessionText(session, markers);
  SessionReadError error;
  const auto back = ParseSession(text, session, markers, error);
  // A refusal is excused only when the line the reader names holds a number the limit table
  // refuses; any other reason, or a refusal of a line within limits, is a problem.
  if (!back) {
    // The sweep covers every value the windows ever took; a few of those (a
    // fan speed past the speed ceiling from a ratio of 0.01) now lie beyond
    // the table of limits, and then the reader must refuse exactly that line.
    if (!LineBeyondLimits(text, error.line, markers)) {
      problems.push_back("the session file written for the job cannot be read back: " + error.reason);
    }
    return problems;
  }
  // Only the first changed field is named, so after it is corrected a later field may still
  // differ.
  const std::string field = FirstDifference(session, *back);
  if (!field.empty()) problems.push_back("the session file read back changes " + field);
  // Writing the parsed job again must give identical bytes, which catches a value that reads back
  // equal but is written differently.
  if (SessionText(*back, markers) != text) problems.push_back("the session file written again differs");
  return problems;
}

}  // namespace korvash::sweep
