#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "core/front/job_start.h"
#include "sheet/sheet_filler.h"

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;

// The form beside the data file, as the data file names it, and the sheet
// filled from both, so the quote can be read without a viewer that imports
// form data.
bool writeSheet(const fs::path& folder) {
  const fs::path form = fs::path(ExecutableFolder()) / kFormFileName;
  const fs::path copy = folder / kFormFileName;
  std::error_code error;
  if (!fs::equivalent(form, copy, error)) {
    // Read whole, then written whole: a reader of the copy (another run into
    // the same folder) sees the old form or the new one, never a part, and a
    // link planted at the copy's name is replaced, not written through.
    std::string bytes;
    std::string reason;
    if (!ReadWholeFile(form.string(), kFormFileLimit, PathKind::UserChosen, bytes, reason) ||
        !WriteWholeFile(copy.string(), bytes, PathKind::ProgramName, reason)) {
      Complain("cannot copy the form " + form.string() + " to " + copy.string() + ": " + reason);
      return false;
    }
  }
  std::string problem;
  std::vector<std::string> unknownFields;
  const fs::path sheet = folder / kFilledSheetName;
  if (!FillSelectionSheet((folder / kQuoteFileName).string(), sheet.string(), problem, &unknownFields)) {
    Complain("cannot write " + sheet.string() + ": " + problem);
    return false;
  }
  // A value the form has no field for would be missing from the sheet.
  for (const auto& name : unknownFields) Complain("the form has no field " + name + " for a value of the quote");
  return unknownFields.empty();
}

}  // namespace

int RunQuoteCommand(const std::string& jobPath, const std::string& outputFolder) {
  std::error_code error;
  fs::create_directories(outputFolder, error);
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

  // The PO and phone boxes show the restored texts, so the hidden codes in
  // them apply as they would on the desktop.
  const HiddenCodeTexts texts = PrepareOpenedJob(session, state);
  const bool runs = session.MotorDataDone && session.DSDataDone && RunInputsUsable(session);
  SelectDriveshaft(session, state, services, texts.po, texts.phone);
  std::fflush(stdout);
  if (!runs) return kExitFileFailure;
  if (session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries) return kExitLimit;
  if (services.documentsOffered() == 0) return kExitFileFailure;  // the writer has said why
  return writeSheet(outputFolder) ? kExitOk : kExitFileFailure;
}

}  // namespace korvash::cli
