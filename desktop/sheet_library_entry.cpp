// korvash-desktop-sheet.so (see desktop/sheet_library.h). Only
// korvash_desktop_sheet_library is exported.

#include "desktop/desktop_open.h"
#include "desktop/sheet_library.h"
#include "korvash_version.h"
#include "register/register_sheet.h"
#include "sheet/analysis_page.h"

namespace korvash {
namespace {

int openDocument(const std::string& path, const std::function<SpeedAnalysis()>& analysis,
                 const LocaleMarkers& markers, const std::string& formData) {
  SheetPageAdder addAnalysis;
  if (analysis) {
    // Should the page fail, the two pages of the quote still open.
    addAnalysis = [&](QPDF& sheet, std::string&) {
      std::string ignored;
      AddAnalysisPage(sheet, analysis(), markers, ignored);
      return true;
    };
  }
  return OpenDocumentOnDesktop(path, addAnalysis, formData);
}

constexpr DesktopSheetLibrary kLibrary{kDesktopSheetInterface, build::kVersionText, openDocument, FillStoredSheet};

}  // namespace
}  // namespace korvash

extern "C" __attribute__((visibility("default"))) const korvash::DesktopSheetLibrary* korvash_desktop_sheet_library() {
  return &korvash::kLibrary;
}
