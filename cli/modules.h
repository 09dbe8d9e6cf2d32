#pragma once
// korvash-cli's libraries loaded on demand. The PDF library (with its TLS and
// font libraries) and SQLite cost a command more start-up than all of the
// rest of the program, so only the commands that use them load them:
//   korvash-sheet.so     fills selection sheets: quote's sheet, sheet,
//                        register sheet;
//   korvash-register.so  the quote register: quote's record, register.
// batch, analysis, --help and --version load neither.
//
// A library comes from a fixed place beside the program, never from a search
// path: beside korvash-cli when the form lies beside it (a build tree, a
// portable copy), else <prefix>/lib/korvash beside <prefix>/bin. The program
// and its libraries are built together and exchange C++ types, so each
// library carries the version it was built for, and one of another version
// is refused.

#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/files/whole_file.h"
#include "core/job/session.h"
#include "core/text/numbers.h"
#include "register/quote_register.h"

namespace korvash::cli {

inline constexpr const char* kSheetModuleFileName = "korvash-sheet.so";
inline constexpr const char* kRegisterModuleFileName = "korvash-register.so";
// The folder below <prefix>/lib that holds the libraries when installed.
inline constexpr const char* kModuleFolder = "korvash";
// Raised whenever a table below changes.
inline constexpr int kModuleInterface = 2;

struct SheetModule {
  int interface;
  const char* version;  // the program version the library was built for
  // `quote`'s sheet: the form copied into the folder, filled from the quote's
  // bytes, with the speed analysis as its third page. false once told why.
  bool (*writeQuoteSheet)(const std::string& folder, const std::string& quoteBytes, const SpeedAnalysis& analysis,
                          const LocaleMarkers& markers);
  // `sheet FILE.fdf [OUT.pdf]`; its exit code.
  int (*runSheetCommand)(const std::string& fdfPath, const std::string& outputPath);
  // `register sheet`: register/register_sheet.h's FillStoredSheet.
  bool (*fillStoredSheet)(const StoredQuote& quote, const std::string& formPath, const std::string& outputPath,
                          PathKind outputKind, const LocaleMarkers& markers, std::string& error);
};

struct RegisterModule {
  int interface;
  const char* version;
  // The recording step after a quote's form data file is written, into the
  // register at registerPath (empty: the program's own). A register that
  // cannot be written is told once and never changes the quote's exit code.
  void (*recordQuote)(const std::string& registerPath, const Session& session, const SelectionState& state,
                      const std::string& fdfBytes);
  // `register list|show|sheet|session|export|delete|backup|restore`; its
  // exit code.
  int (*runRegisterCommand)(const std::vector<std::string>& args);
};

// A library's path for korvash-cli in executableFolder (formBesideExecutable
// as core/files/locations.h finds it).
std::string ModulePath(const std::string& executableFolder, bool formBesideExecutable, const std::string& fileName);

// The library, loaded at the first call; nothing, once the user has been
// told why, when it is missing or does not belong to this program.
const SheetModule* LoadSheetModule();
const RegisterModule* LoadRegisterModule();

}  // namespace korvash::cli

// Each library's one exported symbol.
extern "C" const korvash::cli::SheetModule* korvash_sheet_module();
extern "C" const korvash::cli::RegisterModule* korvash_register_module();
