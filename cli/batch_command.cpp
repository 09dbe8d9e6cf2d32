#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/front/batch.h"
#include "core/front/job_start.h"

namespace korvash::cli {
namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

// Why a path cannot be read as a case file, or nothing when it can.
std::optional<std::string> openInput(const std::string& path, std::ifstream& in) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return systemReason(EISDIR);
  errno = 0;
  in.open(path, std::ios::binary);
  if (!in) return systemReason(errno != 0 ? errno : EIO);
  return std::nullopt;
}

}  // namespace

int RunBatchCommand(const std::string& inputPath, const std::string& outputPath) {
  ConsoleServices services(ExecutableFolder(), stderr, stdout);
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);

  std::ifstream in;
  const auto inputProblem = openInput(inputPath, in);
  if (inputProblem) {
    // As the harness does: the message, then an output file for the cases
    // read so far, which are none.
    services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
  }

  errno = 0;
  std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (inputProblem) Complain("cannot read " + inputPath + ": " + *inputProblem);
    Complain("cannot write " + outputPath + ": " + systemReason(errno != 0 ? errno : EIO));
    return kExitFileFailure;
  }
  if (inputProblem) {
    Complain("cannot read " + inputPath + ": " + *inputProblem);
    return kExitFileFailure;
  }

  const BatchSummary summary = RunBatch(in, out, session, state, services, session.CustPO, session.PhoneNo);
  out.close();
  int status = kExitOk;
  if (summary.readFailed) {
    Complain("cannot read " + inputPath + ": " + summary.readFailure);
    status = kExitFileFailure;
  }
  if (!out) {
    Complain("cannot write " + outputPath + ": the output could not be written whole");
    status = kExitFileFailure;
  }
  return status;
}

}  // namespace korvash::cli
