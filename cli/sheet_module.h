#pragma once
// The steps of korvash-cli that fill a selection sheet live in a library of
// their own, korvash-sheet.so, loaded only by the commands that fill one
// (quote, sheet, register sheet): the PDF library and its TLS and font
// dependencies cost every other command (batch, analysis, the register's
// listing, --version) most of their start-up.
//
// The library comes from a fixed place beside the program, never from a
// search path: beside korvash-cli when the form lies beside it (a build tree,
// a portable copy), else <prefix>/lib/korvash beside <prefix>/bin. The
// executable and the library are built together and exchange C++ types, so
// the library also carries the version it was built for.

#include <string>

#include "core/analysis/speed_analysis.h"
#include "core/files/whole_file.h"
#include "core/text/numbers.h"
#include "register/quote_register.h"

namespace korvash::cli {

inline constexpr const char* kSheetModuleFileName = "korvash-sheet.so";
// The folder below <prefix>/lib that holds the library when installed.
inline constexpr const char* kSheetModuleFolder = "korvash";
// Raised whenever SheetModule changes.
inline constexpr int kSheetModuleInterface = 1;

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

// The library's path for korvash-cli in executableFolder (formBesideExecutable
// as core/files/locations.h finds it).
std::string SheetModulePath(const std::string& executableFolder, bool formBesideExecutable);

// The library, loaded at the first call; nothing, once the user has been
// told why, when it is missing or does not belong to this program.
const SheetModule* LoadSheetModule();

}  // namespace korvash::cli

// The library's one exported symbol.
extern "C" const korvash::cli::SheetModule* korvash_sheet_module();
inline constexpr const char* kSheetModuleSymbol = "korvash_sheet_module";
