// korvash-sheet.so: the steps of korvash-cli that fill a selection sheet (see
// cli/modules.h). Only korvash_sheet_module is exported.

#include "cli/modules.h"

#include <filesystem>
#include <vector>

#include "cli/commands.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/quote_launch.h"
#include "korvash_version.h"
#include "register/register_sheet.h"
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
bool writeQuoteSheet(const std::string& folderText, const std::string& quoteBytes, const SpeedAnalysis& analysis,
                     const LocaleMarkers& markers) {
  const fs::path folder(folderText);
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

constexpr SheetModule kModule{kModuleInterface, build::kVersionText, writeQuoteSheet, RunSheetCommand,
                              FillStoredSheet};

}  // namespace
}  // namespace korvash::cli

extern "C" __attribute__((visibility("default"))) const korvash::cli::SheetModule* korvash_sheet_module() {
  return &korvash::cli::kModule;
}
