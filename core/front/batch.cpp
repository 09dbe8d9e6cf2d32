#include "core/front/batch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/engine/sizing.h"
#include "core/entry/numeric_entry.h"
#include "core/files/whole_file.h"
#include "core/job/field_limits.h"

namespace korvash {
namespace {

constexpr std::array<const char*, 6> kColumns = {"motor power", "motor speed", "span",
                                                 "fan blades",  "fan speed",   "service factor"};
constexpr size_t kBladesCell = 3;
// The job line each cell goes into, for its limits.
constexpr std::array<SessionLine, 6> kCellLines = {SessionLine::MotorHP, SessionLine::MotorSpeed, SessionLine::DBSE,
                                                   SessionLine::FanBlades, SessionLine::FanSpeed,
                                                   SessionLine::ServiceFactor};

std::string cellReason(size_t cell, const std::string& what) {
  return "cell " + std::to_string(cell) + " (" + kColumns[cell] + ") " + what;
}

}  // namespace

CaseReader::CaseReader(std::istream& in, Services& services, bool showMessages)
    : in_(in), lines_(in, kTextLineLimit), services_(services), showMessages_(showMessages) {}

void CaseReader::fail(std::string reason) {
  failed_ = true;
  failure_ = std::move(reason);
  if (showMessages_) services_.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
}

std::optional<BatchCase> CaseReader::next() {
  BatchCase batchCase;
  if (!read(&batchCase)) return std::nullopt;
  return batchCase;
}

void CaseReader::failTooManyCells() {
  fail("line " + std::to_string(lineNumber_) + " has more than " + std::to_string(kMaxCaseCells) + " cells");
}

bool CaseReader::next(BatchCase& into) { return read(&into); }

bool CaseReader::skip() { return read(nullptr); }

bool CaseReader::read(BatchCase* into) {
  while (!failed_) {
    bool tooLong = false;
    std::string_view line;
    if (!lines_.next(line, tooLong)) {
      if (in_.bad()) fail("the file could not be read after line " + std::to_string(lineNumber_));
      return false;
    }
    ++lineNumber_;
    // A UTF-8 byte-order mark (an editor's or a spreadsheet's) is no part of
    // the first line.
    if (lineNumber_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
    }
    if (tooLong) {
      fail("line " + std::to_string(lineNumber_) + " is longer than " + LimitText(kTextLineLimit));
      return false;
    }
    // The whole-number check of the first character; its comma hint belongs
    // to the read phase only.
    const bool startsCase = showMessages_ ? CheckNumber(std::string(line.substr(0, 1)), false, services_)
                                          : !line.empty() && ((line[0] >= '0' && line[0] <= '9') || line[0] == '+');
    if (!startsCase) continue;

    // Each comma ends a cell; a ninth is a read failure, after the eight.
    if (!into) {
      if (static_cast<size_t>(std::count(line.begin(), line.end(), ',')) > kMaxCaseCells) failTooManyCells();
      return true;
    }
    into->line = lineNumber_;
    into->cells.clear();
    into->cells.reserve(kMaxCaseCells);
    size_t start = 0;
    for (size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
      if (into->cells.size() == kMaxCaseCells) {
        failTooManyCells();
        break;
      }
      into->cells.emplace_back(line.substr(start, comma - start));
      start = comma + 1;
    }
    return true;
  }
  return false;
}

std::optional<std::string> ApplyCase(const BatchCase& batchCase, Session& session, const LocaleMarkers& markers) {
  std::array<double, kColumns.size()> values{};
  for (size_t cell = 0; cell < kColumns.size(); ++cell) {
    if (cell >= batchCase.cells.size()) return cellReason(cell, "is missing");
    const auto value = LocaleToNumber(batchCase.cells[cell], markers);
    if (!value) return cellReason(cell, "is not a number");
    values[cell] = *value;
  }
  // The run divides by the motor speed and the fan speed, and sizes by power
  // and span: none of them may be 0 or below. Every cell keeps within its
  // line of the table of limits, as a typed value would.
  for (const size_t cell : {0u, 1u, 2u, 4u}) {
    if (!(values[cell] > 0)) return cellReason(cell, "is not above 0");
  }
  // The blade count is kept as a whole number: it is rounded (half to even)
  // first and then checked, as a session file's line is, so that 49.4 runs as
  // 49 blades here as it opens as 49 there.
  std::optional<int16_t> blades;
  for (size_t cell = 0; cell < kColumns.size(); ++cell) {
    const FieldLimit& limit = LimitOf(kCellLines[cell]);
    if (cell == kBladesCell) {
      blades = ToInt16(values[cell]);
      if (!blades || !NumberAllowed(limit, *blades)) return cellReason(cell, "is out of range: " + AllowedText(limit));
      continue;
    }
    if (!NumberAllowed(limit, values[cell])) return cellReason(cell, "is out of range: " + AllowedText(limit));
  }
  // Speeds far apart give a ratio out of its range (1785 over 0.5): the run
  // would refuse the case and leave the previous case's results standing.
  const double ratio = values[1] / values[4];
  if (!NumberAllowed(LimitOf(SessionLine::Ratio), ratio)) {
    std::string value = batchCase.cells[4];
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return cellReason(4, QuoteLine(value) + " gives a motor to fan speed ratio out of range (" +
                             AllowedText(LimitOf(SessionLine::Ratio)) + ")");
  }

  session.MotorHP = values[0];
  session.MotorSpeed = values[1];
  session.DBSE = values[2];
  session.FanBlades = *blades;
  session.FanSpeed = values[4];
  session.Ratio = ratio;
  session.ServiceFactor = values[5];
  return std::nullopt;
}

std::string CaseResultLine(const Session& session, SelectionState& state) {
  // The tube's own material: the run leaves TubeMaterialCode at 0, which
  // would label every carbon fiber tube as hybrid.
  const int16_t material = SetTubeMtl(session.TubeIndex);
  std::string size = WholeText(state.TubeOD * 100);
  if (size == "0") size.clear();
  return state.ModelPrefix + size + sMedLongX(state, session.TubeIndex, session.DBSE, session.MotorSpeed, material);
}

BatchSummary CheckCases(std::istream& in, Services& services, std::optional<long> caseLimit) {
  CaseReader reader(in, services);
  BatchSummary plan;
  while (!caseLimit || plan.cases < *caseLimit) {
    if (!reader.skip()) break;
    ++plan.cases;
  }
  if (caseLimit && plan.cases == *caseLimit) plan.limitReached = reader.skip();
  plan.readFailed = reader.failed();
  plan.readFailure = reader.failure();
  return plan;
}

BatchSummary RunCases(std::istream& in, std::ostream& out, const BatchSummary& plan, Session& session,
                      SelectionState& state, Services& services, const std::string& poText,
                      const std::string& phoneText) {
  state.SkipOutput = true;
  const LocaleMarkers markers = services.localeMarkers();
  BatchSummary summary = plan;
  summary.cases = 0;
  in.clear();
  in.seekg(0);
  CaseReader reader(in, services, false);
  BatchCase batchCase;  // its cells' room kept from case to case
  while (out && summary.cases < plan.cases) {
    if (!reader.next(batchCase)) {
      // The file was cut or changed between the two readings.
      if (!summary.readFailed) services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
      summary.readFailed = true;
      summary.readFailure = "the file changed while it was read";
      break;
    }
    ++summary.cases;
    if (const auto reason = ApplyCase(batchCase, session, markers)) {
      ++summary.invalidCases;
      out << "Invalid case: " << *reason << "\r\n";
      continue;
    }
    RunSelection(session, state, services, poText, phoneText);
    std::string result = CaseResultLine(session, state);
    result += "\r\n";
    out.write(result.data(), static_cast<std::streamsize>(result.size()));
  }
  return summary;
}

BatchSummary RunBatch(std::istream& in, std::ostream& out, Session& session, SelectionState& state,
                      Services& services, const std::string& poText, const std::string& phoneText,
                      std::optional<long> caseLimit) {
  const BatchSummary plan = CheckCases(in, services, caseLimit);
  return RunCases(in, out, plan, session, state, services, poText, phoneText);
}

BatchSummary RunProgramTesting(Session& session, SelectionState& state, Services& services,
                               const std::string& poText, const std::string& phoneText) {
  const std::string inputPath = programFile(services, kBatchInputName);
  const std::string outputPath = programFile(services, kBatchOutputName);

  // The read phase: the whole input is read and checked before the output
  // is touched.
  FileReadBuffer input;
  std::istream in(&input);
  std::string reason;
  const bool opened = input.open(inputPath, PathKind::UserChosen, reason);
  BatchSummary plan;
  if (opened) {
    plan = CheckCases(in, services, kDesktopCaseRows);
  } else {
    services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
    plan.readFailed = true;
    plan.readFailure = "the file could not be opened: " + reason;
  }

  // The run phase, into a temporary file that replaces the output at the end.
  WholeFileWriter output;
  if (!output.open(outputPath, PathKind::ProgramName, reason)) {
    services.showMessage("The file " + ShowPath(outputPath) + " could not be written: " + reason + ".", Buttons::Ok,
                         Icon::Warning);
    return plan;
  }
  std::ostream out(&output);
  BatchSummary summary = plan;
  if (opened) summary = RunCases(in, out, plan, session, state, services, poText, phoneText);
  out.flush();
  // The writer keeps the first failure of the run (a full disk, a size
  // limit); commit reports it.
  if (!output.commit(reason)) {
    services.showMessage("The file " + ShowPath(outputPath) + " could not be written whole: " + reason + ".",
                         Buttons::Ok, Icon::Warning);
  }
  if (summary.limitReached) {
    services.showMessage("Only the first " + std::to_string(kDesktopCaseRows) + " cases of " + ShowPath(inputPath) +
                             " were run.",
                         Buttons::Ok, Icon::Information);
  }
  return summary;
}

}  // namespace korvash
