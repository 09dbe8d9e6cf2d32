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
  const std::string input = ShowPath(inputPath);
  const std::string output = ShowPath(outputPath);
  // "batch X X" runs the cases of X into X: the output replaces the input
  // only once every case has run.
  const bool outputIsInput = SameFile(inputPath, outputPath);

  // The read phase: the whole case file is read and checked, its messages
  // shown, before the output is touched; the file stays open for the run.
  FileReadBuffer inputFile;
  std::istream in(&inputFile);
  std::string inputProblem;
  const bool opened = inputFile.open(inputPath, PathKind::UserChosen, inputProblem);
  BatchSummary plan;
  if (opened) {
    plan = CheckCases(in, services, std::nullopt);
  } else {
    // As the harness does: the message, then an output file for the cases
    // read, which are none.
    services.showMessage(kBatchReadFailure, Buttons::Ok, Icon::None);
  }
  // Results of the cases read so far would replace the very file that could
  // not be read whole, losing the cases after the failure: X stays as it is.
  if (outputIsInput && plan.readFailed) {
    Complain("cannot read " + input + ": " + plan.readFailure + "; no results were written, and " + output +
             " is left as it was");
    return kExitFileFailure;
  }

  // The run phase, into a temporary file beside the output that replaces it
  // at the end: "batch X X" leaves the results in X.
  WholeFileWriter outputFile;
  std::string outputProblem;
  if (!outputFile.open(outputPath, PathKind::UserChosen, outputProblem)) {
    if (!opened) Complain("cannot read " + input + ": " + inputProblem);
    Complain("cannot write " + output + ": " + outputProblem);
    return kExitFileFailure;
  }
  std::ostream out(&outputFile);
  BatchSummary summary = plan;
  if (opened) summary = RunCases(in, out, plan, session, state, services, session.CustPO, session.PhoneNo);
  out.flush();
  if (outputIsInput && summary.readFailed) {
    outputFile.discard();
    Complain("cannot read " + input + ": " + summary.readFailure + "; no results were written, and " + output +
             " is left as it was");
    return kExitFileFailure;
  }
  // The writer keeps the first failure of the run (a full disk, a size
  // limit); commit reports it.
  const bool written = outputFile.commit(outputProblem);
  int status = kExitOk;
  if (!opened) {
    Complain("cannot read " + input + ": " + inputProblem);
    status = kExitFileFailure;
  } else if (summary.readFailed) {
    Complain("cannot read " + input + ": " + summary.readFailure);
    status = kExitFileFailure;
  }
  if (!written) {
    Complain("cannot write " + output + ": " + outputProblem + "; the file is left as it was");
    status = kExitFileFailure;
  }
  return status;
}

}  // namespace korvash::cli
