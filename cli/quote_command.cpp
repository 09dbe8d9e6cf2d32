#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/analysis/speed_analysis.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "core/front/job_start.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;

// The form beside the data file, as the data file names it, and the sheet
// filled from both, so the quote can be read without a viewer that imports
// form data. The form comes from where the build or the installation keeps it.
// The sheet is filled from the bytes of the quote this run wrote, held in
// memory: another run quoting into the same folder at the same time may have
// replaced KORVASH.fdf since, and every page of the sheet must come from this
// job. The sheet of the program's own run gets the speed analysis as its
// third page, added in the same pass.
bool writeSheet(const fs::path& folder, const std::string& quoteBytes, const SpeedAnalysis& analysis,
                const LocaleMarkers& markers) {
  std::string problem;
  const std::string formSource = FormSourceFolder(GatherPlaceFacts(ExecutableFolder()));
  if (!RefreshFormCopy(formSource, folder.string(), problem)) {
    Complain(problem);
    return false;
  }
  const fs::path sheet = folder / kFilledSheetName;
  FdfDocument quote;
  if (!ReadFdfBytes(quoteBytes, (folder / kQuoteFileName).string(), quote, problem)) {
    Complain("cannot write " + ShowPath(sheet.string()) + ": " + problem);
    return false;
  }
  std::vector<std::string> unknownFields;
  const SheetPageAdder addAnalysis = [&](QPDF& pdf, std::string& error) {
    if (AddAnalysisPage(pdf, analysis, markers, error)) return true;
    error = "cannot add the speed analysis: " + error;
    return false;
  };
  // The form as the installation keeps it: the copy just put beside the
  // quote holds the same bytes.
  const std::string form = (fs::path(formSource) / kFormFileName).string();
  const FillStatus status =
      FillSheetFromData(quote, form, sheet.string(), problem, &unknownFields, PathKind::ProgramName, form, addAnalysis);
  // A value the form has no field for would be missing from the sheet.
  for (const auto& name : unknownFields) Complain("the form has no field " + QuoteLine(name) + " for a value of the quote");
  if (status != FillStatus::Filled) {
    // A write failure names the sheet already.
    Complain(status == FillStatus::WriteFailed ? problem : "cannot write " + ShowPath(sheet.string()) + ": " + problem);
    return false;
  }
  return true;
}

}  // namespace

int RunQuoteCommand(const std::string& jobPath, const std::string& outputFolder) {
  // The files the quote writes must not be the job it reads, nor the form
  // (a form copy that is the form itself is the same bytes and is left alone).
  const std::string form = (fs::path(FormSourceFolder(GatherPlaceFacts(ExecutableFolder()))) / kFormFileName).string();
  for (const char* name : {kQuoteFileName, kFormFileName, kFilledSheetName}) {
    const std::string written = (fs::path(outputFolder) / name).string();
    if (OutputIsAnInput(written, {jobPath})) return kExitUsage;
    if (std::string_view(name) != kFormFileName && OutputIsAnInput(written, {form})) return kExitUsage;
  }
  std::error_code error;
  fs::create_directories(outputFolder, error);
  if (error) {
    Complain("cannot create " + ShowPath(outputFolder) + ": " + error.message());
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
  // The print instruction is for a sheet on disk: it is shown here, once the
  // sheet has been written, not by the run.
  state.PrintHintShown = true;
  SelectDriveshaft(session, state, services, texts.po, texts.phone);
  std::fflush(stdout);
  if (!runs) return kExitFileFailure;
  if (session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries) return kExitLimit;
  if (services.documentsOffered() == 0) return kExitFileFailure;  // the writer has said why
  // The records the writer wrote from give the same bytes again (the date
  // included: the console services read it once).
  const std::string quoteBytes = FDFText(session, state, services);
  RecordQuoteInRegister(session, state, quoteBytes);
  if (!writeSheet(outputFolder, quoteBytes, AnalyseSpeeds(session, state, {}), services.localeMarkers()))
    return kExitFileFailure;
  services.showMessage(kPrintHint, Buttons::Ok, Icon::None);
  return kExitOk;
}

}  // namespace korvash::cli
