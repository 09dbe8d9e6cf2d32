#include "core/front/batch.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/engine/sizing.h"
#include "core/entry/numeric_entry.h"

namespace korvash {
namespace {

constexpr std::array<const char*, 6> kColumns = {"motor power", "motor speed", "span",
                                                 "fan blades",  "fan speed",   "service factor"};
constexpr size_t kBladesCell = 3;

std::string systemReason(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

std::string cellReason(size_t cell, const std::string& what) {
  return "cell " + std::to_string(cell) + " (" + kColumns[cell] + ") " + what;
}

}  // namespace

CaseReader::CaseReader(std::istream& in, Services& services) : in_(in), services_(services) {}

void CaseReader::fail(std::string reason) {
  failed_ = true;
  failure_ = std::move(reason);
  services_.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
}

std::optional<BatchCase> CaseReader::next() {
  while (!failed_) {
    if (!std::getline(in_, line_)) {
      if (in_.bad()) fail("the file could not be read after line " + std::to_string(lineNumber_));
      return std::nullopt;
    }
    ++lineNumber_;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (!CheckNumber(line_.substr(0, 1), false, services_)) continue;

    BatchCase batchCase;
    batchCase.line = lineNumber_;
    batchCase.cells.reserve(kMaxCaseCells);
    size_t start = 0;
    for (size_t comma = line_.find(','); comma != std::string::npos; comma = line_.find(',', start)) {
      if (batchCase.cells.size() == kMaxCaseCells) {
        fail("line " + std::to_string(lineNumber_) + " has more than " + std::to_string(kMaxCaseCells) + " cells");
        break;
      }
      batchCase.cells.emplace_back(line_, start, comma - start);
      start = comma + 1;
    }
    return batchCase;
  }
  return std::nullopt;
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
  // and span: none of them may be 0 or below.
  for (const size_t cell : {0u, 1u, 2u, 4u}) {
    if (!(values[cell] > 0)) return cellReason(cell, "is not above 0");
  }
  const auto blades = ToInt16(values[kBladesCell]);
  if (!blades) return cellReason(kBladesCell, "is out of range");

  session.MotorHP = values[0];
  session.MotorSpeed = values[1];
  session.DBSE = values[2];
  session.FanBlades = *blades;
  session.FanSpeed = values[4];
  session.Ratio = session.MotorSpeed / session.FanSpeed;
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

BatchSummary RunBatch(std::istream& in, std::ostream& out, Session& session, SelectionState& state,
                      Services& services, const std::string& poText, const std::string& phoneText,
                      std::optional<long> caseLimit) {
  state.SkipOutput = true;
  const LocaleMarkers markers = services.localeMarkers();
  CaseReader reader(in, services);
  BatchSummary summary;
  while (out) {
    if (caseLimit && summary.cases >= *caseLimit) {
      summary.limitReached = reader.next().has_value();
      break;
    }
    const auto batchCase = reader.next();
    if (!batchCase) break;
    ++summary.cases;
    if (const auto reason = ApplyCase(*batchCase, session, markers)) {
      ++summary.invalidCases;
      out << "Invalid case: " << *reason << "\r\n";
      continue;
    }
    RunSelection(session, state, services, poText, phoneText);
    out << CaseResultLine(session, state) << "\r\n";
  }
  summary.readFailed = reader.failed();
  summary.readFailure = reader.failure();
  return summary;
}

BatchSummary RunProgramTesting(Session& session, SelectionState& state, Services& services,
                               const std::string& poText, const std::string& phoneText) {
  const std::string inputPath = programFile(services, kBatchInputName);
  const std::string outputPath = programFile(services, kBatchOutputName);
  std::ifstream in;
  std::error_code ignored;
  if (!std::filesystem::is_directory(inputPath, ignored)) in.open(inputPath, std::ios::binary);
  BatchSummary summary;
  const bool opened = in.is_open() && in.good();
  if (!opened) {
    services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
    summary.readFailed = true;
    summary.readFailure = "the file could not be opened";
  }

  errno = 0;
  std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    services.showMessage("The file " + outputPath + " could not be written: " + systemReason(errno) + ".",
                         Buttons::Ok, Icon::Warning);
    return summary;
  }
  if (!opened) return summary;

  summary = RunBatch(in, out, session, state, services, poText, phoneText, kDesktopCaseRows);
  out.close();
  if (!out) {
    services.showMessage("The file " + outputPath + " could not be written whole.", Buttons::Ok, Icon::Warning);
  }
  if (summary.limitReached) {
    services.showMessage("Only the first " + std::to_string(kDesktopCaseRows) + " cases of " + inputPath +
                             " were run.",
                         Buttons::Ok, Icon::Information);
  }
  return summary;
}

}  // namespace korvash
