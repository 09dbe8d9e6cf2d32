// Case files of the batch harness are written by hand or by spreadsheets. Any
// bytes: the reader and the runs must not crash or hang, and the output must
// hold exactly one line per case read, each a model designation or the reason
// the case could not be run. The job left by the last case must pass the job
// checks. A byte-order mark before the first line changes nothing.
//
// Input: one byte choosing the locale, the hidden-mode texts and whether the
// desktop's case limit applies, then the file.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/files/whole_file.h"
#include "core/front/batch.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/sample_jobs.h"
#include "tests/sweep/job_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  using fuzz::Check;
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  ScriptedServices services(fuzz::ScratchFolder());
  services.markers = (mode & 1) != 0 ? kCommaLocale : kPeriodLocale;
  const std::string po = (mode & 2) != 0 ? "12345ZPLQW" : ((mode & 4) != 0 ? "Dunmarq" : "PO-1");
  const std::string phone = (mode & 8) != 0 ? "BolvarK10200000" : "555-0100";
  const std::optional<long> limit = (mode & 16) != 0 ? std::optional<long>(kDesktopCaseRows) : std::nullopt;

  auto [session, state] = test::FreshJob();

  std::istringstream in(text);
  std::ostringstream out;
  const BatchSummary summary = RunBatch(in, out, session, state, services, po, phone, limit);

  // A byte-order mark before the first line changes nothing.
  if (text.rfind(kByteOrderMark, 0) == 0) {
    ScriptedServices unmarkedServices(fuzz::ScratchFolder());
    unmarkedServices.markers = services.markers;
    auto [unmarkedSession, unmarkedState] = test::FreshJob();
    std::istringstream unmarkedIn(text.substr(kByteOrderMark.size()));
    std::ostringstream unmarkedOut;
    RunBatch(unmarkedIn, unmarkedOut, unmarkedSession, unmarkedState, unmarkedServices, po, phone, limit);
    Check(unmarkedOut.str() == out.str(), "the byte-order mark changed the results");
  }

  // One CRLF line per case, nothing else.
  const std::string output = out.str();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = output.find("\r\n", start);
    Check(end != std::string::npos, "an output line without CR LF");
    lines.push_back(output.substr(start, end - start));
    Check(lines.back().find_first_of("\r\n") == std::string::npos, "a CR or LF inside an output line");
    start = end + 2;
  }
  Check(static_cast<long>(lines.size()) == summary.cases,
        std::to_string(lines.size()) + " output lines for " + std::to_string(summary.cases) + " cases");
  Check(summary.invalidCases <= summary.cases, "more invalid cases than cases");
  if (limit) Check(summary.cases <= *limit, "more cases run than the desktop's table holds");
  long invalid = 0;
  for (const auto& line : lines) {
    if (line.rfind("Invalid case: cell ", 0) == 0) {
      ++invalid;
      continue;
    }
    for (const auto& problem : sweep::BatchLineProblems(line)) fuzz::Fail(problem);
  }
  Check(invalid == summary.invalidCases, "the invalid lines do not match the count of invalid cases");
  if (summary.readFailed) Check(!summary.readFailure.empty(), "a read failure without its reason");

  if (summary.cases > summary.invalidCases) {
    for (const auto& problem : sweep::CodeProblems(session, state)) fuzz::Fail("after the last run: " + problem);
    if (sweep::FiguresWithinReason(session)) {
      for (const auto& problem : sweep::FigureProblems(session, state)) fuzz::Fail("after the last run: " + problem);
    }
  }
  return 0;
}
