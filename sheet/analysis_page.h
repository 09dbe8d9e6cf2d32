#pragma once
// The "Speed Analysis" page of the selection sheet: the interference chart,
// the margins and the band table of the program's own run, appended as a
// third page to a filled sheet. A sheet filled from someone else's form data
// file has no run behind it and keeps its two pages.

#include <string>
#include <utility>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/text/numbers.h"

class QPDF;

namespace korvash {

inline constexpr const char* kAnalysisPageTitle = "Speed Analysis";

// Adds the page (or pages, when the band table continues) at the end of an open sheet (the filler's document before it
// is written). Texts use the decimal marker given, like the rest of the
// sheet. false + error text on failure; the document is then as it was.
bool AddAnalysisPage(QPDF& pdf, const SpeedAnalysis& analysis, const LocaleMarkers& markers, std::string& error);

// The same for a sheet already written: read, the page added, written back
// whole (a reader sees the two-page or the three-page sheet, never a part). Texts use the decimal marker
// given, like the rest of the sheet. false + error text on failure; the sheet
// is then left as it was.
bool AppendAnalysisPage(const std::string& sheetPath, const SpeedAnalysis& analysis, const LocaleMarkers& markers,
                        std::string& error);

// The job's particulars at the head of every analysis page, as the first
// page shows them (read from the sheet's filled fields). The first added
// page prints each whole, wrapped inside its column, so that a value the
// first pages cut is on the sheet in full; the pages after it repeat them on
// one line each.
struct SheetHeader {
  std::string customer;
  std::string location;
  std::string po;
  std::string model;
  std::string date;
  std::string phone;
  // Further values the first pages cut, as "what it is" and the value, printed
  // whole below the particulars.
  std::vector<std::pair<std::string, std::string>> more;
};
SheetHeader ReadSheetHeader(QPDF& pdf);

// Whether the header prints the value of the field whole (the customer's
// name, location, phone and order number, the model and the date).
bool HeaderPrintsWhole(const std::string& field);

inline constexpr const char* kValuesPageTitle = "Selection Sheet (values in full)";

// Adds one page (or more) at the end of an open sheet that prints the job's
// particulars whole and the further values given (field name, whole value):
// for a sheet whose first pages cut a value and that gets no analysis page.
// false + error text on failure; the document is then as it was.
bool AddValuesPage(QPDF& pdf, const std::vector<std::pair<std::string, std::string>>& values, std::string& error);

// The pages' content streams alone, drawn with the font resource /KvSans
// when font is given, else with /Helv (a standard font): one page, or more
// when the band table continues. pagesBefore: the pages of the document
// before them, for "Sheet N of M".
class SheetFont;
std::vector<std::string> AnalysisPageContents(const SpeedAnalysis& analysis, const LocaleMarkers& markers,
                                              const SheetFont* font, const SheetHeader& header, int pagesBefore);
// The first of them, after the sheet's two pages; for the benchmark.
std::string AnalysisPageContent(const SpeedAnalysis& analysis, const LocaleMarkers& markers, const SheetFont* font);

}  // namespace korvash
