#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "cli/modules.h"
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
#include "register/sqlite_register.h"  // the register's file name
#include "sheet/sheet_filler.h"  // the sheet's file name

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;

// What `quote` was told about the register (one quote per run).
struct QuoteRegisterOptions {
  bool record = true;
  std::string path;  // --register FILE; empty: the program's own register
};
QuoteRegisterOptions& quoteOptions() {
  static QuoteRegisterOptions options;
  return options;
}

}  // namespace

bool TakeQuoteRegisterOptions(std::vector<std::string>& args) {
  QuoteRegisterOptions& options = quoteOptions();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-register") {
      options.record = false;
    } else if (args[i] == "--register") {
      if (i + 1 >= args.size()) return false;
      options.path = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  return true;
}

int RunQuoteCommand(const std::string& jobPath, const std::string& outputFolder) {
  // The files the quote writes must not be the job it reads, nor the form
  // (a form copy that is the form itself is the same bytes and is left alone).
  const std::string form = (fs::path(FormSourceFolder(GatherPlaceFacts(ExecutableFolder()))) / kFormFileName).string();
  // Nor the register the quote is recorded in.
  std::string registerPath = quoteOptions().path;
  if (quoteOptions().record && registerPath.empty()) {
    const std::string folder = DesktopProgramFolder(GatherPlaceFacts(ExecutableFolder()));
    if (!folder.empty()) registerPath = (fs::path(folder) / kRegisterFileName).string();
  }
  for (const char* name : {kQuoteFileName, kFormFileName, kFilledSheetName}) {
    const std::string written = (fs::path(outputFolder) / name).string();
    if (OutputIsAnInput(written, {jobPath})) return kExitUsage;
    if (std::string_view(name) != kFormFileName && OutputIsAnInput(written, {form})) return kExitUsage;
    if (quoteOptions().record && !registerPath.empty() && OutputIsTheRegister(written, registerPath)) return kExitUsage;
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
  // The register never stops a quote: a register library that cannot be
  // loaded is told, as a register that cannot be written is, and the quote
  // goes on. --no-register loads nothing of the register.
  if (quoteOptions().record) {
    if (const RegisterModule* registers = LoadRegisterModule()) {
      registers->recordQuote(quoteOptions().path, session, state, quoteBytes);
    }
  }
  // The sheet: the form copied beside the quote and filled from it, with the
  // speed analysis as its third page (cli/modules.h).
  const SheetModule* sheets = LoadSheetModule();
  if (sheets == nullptr ||
      !sheets->writeQuoteSheet(outputFolder, quoteBytes, AnalyseSpeeds(session, state, {}), services.localeMarkers()))
    return kExitFileFailure;
  services.showMessage(kPrintHint, Buttons::Ok, Icon::None);
  return kExitOk;
}

}  // namespace korvash::cli
