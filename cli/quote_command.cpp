#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/session_file.h"
#include "cli/commands.h"
#include "cli/console_services.h"
#include "cli/fresh_job.h"
#include "engine/selection_run.h"
#include "engine/tube_catalogue.h"

namespace korvash::cli {

int RunQuoteCommand(const std::string& jobPath, const std::string& outputFolder) {
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  if (error) {
    Complain("cannot create " + outputFolder + ": " + error.message());
    return kExitFileFailure;
  }
  // The quote is written into the program folder: here, the output folder.
  ConsoleServices services(outputFolder, stderr, stdout);
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);
  if (!OpenSession(session, jobPath, services)) return kExitFileFailure;

  // What the main window's load does after an open.
  if (session.ServiceFactor == 0) session.ServiceFactor = 2;
  FillTubeTables(state);

  // The PO and phone boxes show the restored texts, so the hidden codes in
  // them apply as they would on the desktop. Copies: the run rewrites CustPO.
  const std::string poText = session.CustPO;
  const std::string phoneText = session.PhoneNo;
  const bool runs = session.MotorDataDone && session.DSDataDone && RunInputsUsable(session);
  SelectDriveshaft(session, state, services, poText, phoneText);
  std::fflush(stdout);
  if (!runs) return kExitFileFailure;
  if (session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries) return kExitLimit;
  if (services.documentsOffered() == 0) return kExitFileFailure;  // the writer has said why
  return kExitOk;
}

}  // namespace korvash::cli
