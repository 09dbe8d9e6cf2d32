#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/analysis/speed_analysis.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "core/front/job_start.h"
#include "sheet/analysis_page.h"
#include "sheet/sheet_filler.h"

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;

// The form beside the data file, as the data file names it, and the sheet
// filled from both, so the quote can be read without a viewer that imports
// form data. The form comes from where the build or the installation keeps it.
// The sheet of the program's own run gets the speed analysis as its third
// page, added in the same pass.
bool writeSheet(const fs::path& folder, const SpeedAnalysis& analysis, const LocaleMarkers& markers) {
  std::string problem;
  if (!RefreshFormCopy(FormSourceFolder(GatherPlaceFacts(ExecutableFolder())), folder.string(), problem)) {
    Complain(problem);
    return false;
  }
  std::vector<std::string> unknownFields;
  const fs::path sheet = folder / kFilledSheetName;
  const SheetPageAdder addAnalysis = [&](QPDF& pdf, std::string& error) {
    if (AddAnalysisPage(pdf, analysis, markers, error)) return true;
    error = "cannot add the speed analysis: " + error;
    return false;
  };
  if (FillSheet((folder / kQuoteFileName).string(), sheet.string(), problem, &unknownFields, PathKind::ProgramName,
                PathKind::ProgramName, {}, addAnalysis) != FillStatus::Filled) {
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
  RecordQuoteInRegister(session, state, (fs::path(outputFolder) / kQuoteFileName).string());
  return writeSheet(outputFolder, AnalyseSpeeds(session, state, {}), services.localeMarkers()) ? kExitOk
                                                                                              : kExitFileFailure;
}

}  // namespace korvash::cli
