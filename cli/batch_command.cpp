#include <cstdio>
#include <istream>
#include <ostream>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/files/whole_file.h"
#include "core/front/batch.h"
#include "core/front/job_start.h"

namespace korvash::cli {

int RunBatchCommand(const std::string& inputPath, const std::string& outputPath) {
  ConsoleServices services(ExecutableFolder(), stderr, stdout);
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);

  // The read phase: the whole case file is read and checked, its messages
  // shown, before the output is touched; the file stays open for the run.
  FileReadBuffer input;
  std::istream in(&input);
  std::string inputProblem;
  const bool opened = input.open(inputPath, PathKind::UserChosen, inputProblem);
  BatchSummary plan;
  if (opened) {
    plan = CheckCases(in, services, std::nullopt);
  } else {
    // As the harness does: the message, then an output file for the cases
    // read, which are none.
    services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
  }

  // The run phase, into a temporary file beside the output that replaces it
  // at the end: "batch X X" leaves the results in X.
  WholeFileWriter output;
  std::string outputProblem;
  if (!output.open(outputPath, PathKind::UserChosen, outputProblem)) {
    if (!opened) Complain("cannot read " + inputPath + ": " + inputProblem);
    Complain("cannot write " + outputPath + ": " + outputProblem);
    return kExitFileFailure;
  }
  std::ostream out(&output);
  BatchSummary summary = plan;
  if (opened) summary = RunCases(in, out, plan, session, state, services, session.CustPO, session.PhoneNo);
  out.flush();
  const bool written = static_cast<bool>(out) && output.commit(outputProblem);
  int status = kExitOk;
  if (!opened) {
    Complain("cannot read " + inputPath + ": " + inputProblem);
    status = kExitFileFailure;
  } else if (summary.readFailed) {
    Complain("cannot read " + inputPath + ": " + summary.readFailure);
    status = kExitFileFailure;
  }
  if (!written) {
    Complain("cannot write " + outputPath + ": the output could not be written whole" +
             (outputProblem.empty() ? std::string() : " (" + outputProblem + ")"));
    status = kExitFileFailure;
  }
  return status;
}

}  // namespace korvash::cli
