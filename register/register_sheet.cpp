/*
 * Fills a stored quote's selection sheet again: the record's FDF bytes are parsed, its analysis
 * JSON is parsed when it has one, the form is read from formPath and filled, and the sheet is
 * written whole to outputPath. Each step stops at its first failure, returning false with error
 * set.
 */
#include "register/register_sheet.h"

#include <vector>

#include "register/analysis_reader.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"

namespace korvash {

bool FillStoredSheet(const StoredQuote& quote, const std::string& formPath, const std::string& outputPath,
                     PathKind outputKind, const LocaleMarkers& markers, std::string& error) {
  const std::string name = "record " + std::to_string(quote.summary.id);
  FdfDocument data;
  if (!ReadFdfBytes(quote.fdf, name, data, error)) return false;
  SpeedAnalysis analysis;
  // An empty analysisJson means no analysis: nothing is parsed and FillForm gets an empty
  // SheetPageAdder, so no page is added.
  const bool withAnalysis = !quote.analysisJson.empty();
  if (withAnalysis && !ReadAnalysisJson(quote.analysisJson, analysis, error)) return false;
  std::string form;
  if (!ReadWholeFile(formPath, kFormFileLimit, PathKind::UserChosen, form, error)) {
    error = "cannot read the form " + formPath + ": " + error;
    return false;
  }
  const SheetPageAdder addAnalysis = [&](QPDF& pdf, std::string& pageError) {
    if (AddAnalysisPage(pdf, analysis, markers, pageError)) return true;
    pageError = "cannot add the speed analysis: " + pageError;
    return false;
  };
  std::string sheet;
  std::vector<std::string> unknown;
  if (FillForm(data, form, formPath, sheet, error, &unknown, withAnalysis ? addAnalysis : SheetPageAdder{}) !=
      FillStatus::Filled) {
    return false;
  }
  return WriteWholeFile(outputPath, sheet, outputKind, error);
}

}  // namespace korvash
