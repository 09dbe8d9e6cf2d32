#pragma once
// The desktop program's sheet library, korvash-desktop-sheet.so: opening a
// quote or a sheet on the desktop and filling the selection sheet, with the
// PDF library and what it brings (TLS, number and text libraries). Those cost
// the start-up a tenth of its time and four megabytes, for a step the first
// window never takes, so the program loads the library the first time it
// opens a document or fills a sheet.
//
// The library comes from fixed places, never from a search path: beside the
// executable (a build tree, a portable copy), else <prefix>/lib/korvash
// beside <prefix>/bin. Whoever may write beside the executable may replace the
// executable too, so looking there first trusts no one new. The program and
// the library are built together and exchange C++ types, so the library
// carries the version it was built for, and one of another version is
// refused.

#include <functional>
#include <string>

#include "core/analysis/speed_analysis.h"
#include "core/files/whole_file.h"
#include "core/text/numbers.h"
#include "register/quote_register.h"

namespace korvash {

inline constexpr const char* kDesktopSheetLibraryName = "korvash-desktop-sheet.so";
// Raised whenever the table below changes.
inline constexpr int kDesktopSheetInterface = 1;

struct DesktopSheetLibrary {
  int interface;
  const char* version;  // the program version the library was built for
  // desktop_open.h's OpenDocumentOnDesktop. A sheet the filler makes for a
  // form data file gets the speed analysis page of what analysis returns
  // (asked only then, and only when set); a page that cannot be drawn leaves
  // the two pages of the quote.
  int (*openDocument)(const std::string& path, const std::function<SpeedAnalysis()>& analysis,
                      const LocaleMarkers& markers, const std::string& formData);
  // register/register_sheet.h's FillStoredSheet.
  bool (*fillStoredSheet)(const StoredQuote& quote, const std::string& formPath, const std::string& outputPath,
                          PathKind outputKind, const LocaleMarkers& markers, std::string& error);
};

// Where a program in executableFolder finds the library: the first of the
// two places that holds a file of its name (the installed place when
// neither does).
std::string DesktopSheetLibraryPath(const std::string& executableFolder);

// The library, loaded at the first call that finds it and kept until the
// program ends; nothing, with the reason in problem (naming the library),
// when it is missing or belongs to another version. A later call tries
// again.
const DesktopSheetLibrary* LoadDesktopSheetLibrary(std::string& problem);

}  // namespace korvash

// The library's one exported symbol.
extern "C" const korvash::DesktopSheetLibrary* korvash_desktop_sheet_library();
