#pragma once
// The selection sheet filler: does for the quote what a viewer that imports
// form data files would do, so that any PDF viewer shows the filled sheet.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/whole_file.h"
#include "sheet/fdf_reader.h"
#include "sheet/value_font.h"

class QPDF;

namespace korvash {

// Adds pages of the program's own to the filled sheet before it is written
// (the speed analysis of the run). false + error text when it cannot.
using SheetPageAdder = std::function<bool(QPDF& sheet, std::string& error)>;

inline constexpr const char* kFilledSheetName = "KORVASH Selection Sheet.pdf";

enum class FillStatus {
  Filled,
  DataFileMissing,     // no form data file at the path
  DataFileUnreadable,  // not a form data file (or not a regular file, or over 1 MB), or it names no form
  FormMissing,         // the form it names is not beside it
  FormUnreadable,      // the form is not a PDF document, or its field tree is beyond any real form
  WriteFailed,         // the filled sheet could not be written
  FieldsUnknown,       // values name fields the form lacks (only when the caller asks for them): no sheet
};

// The values the fill of this sheet cut on its first pages (field name and
// whole value, in the order of the form data), while the fill adds its pages
// (the page adder's header prints them whole); empty for any other document
// or at any other time.
const std::vector<std::pair<std::string, std::string>>& ValuesCutIn(const QPDF& sheet);

// Sets the page numbers of the first two pages ("Sheet 1 of 3", "2 OF 3") to
// the number of pages the document has; a form without those fields is left
// as it is. Throws what qpdf throws.
void NumberSheetPages(QPDF& sheet);

// The sheet's bytes as the filler writes them: the form's streams copied as
// they are, plain objects, and the small streams stored plainly left so.
// appearancesDrawn: false when qpdf is to fill in the appearances it made
// (a form without the Unicode font), which it does only while compressing.
std::string WriteSheetBytes(QPDF& sheet, bool appearancesDrawn);

// Reads the form data file, finds the form named by its /F beside it, fills every field,
// writes the filled sheet. false + error text on failure. Values naming no field of the form
// are listed in unknownFields (when given) rather than dropped silently.
bool FillSelectionSheet(const std::string& fdfPath, const std::string& outputPdfPath,
                        std::string& error, std::vector<std::string>* unknownFields = nullptr);

// Fills the form given as bytes (formName labels the messages) from data and
// gives the filled sheet as bytes: the step of FillSheet between reading and
// writing. Filled or FormUnreadable (also for a page tree beyond
// sheet/page_tree.h's limits, checked before qpdf walks the pages).
// addPages, when given, adds its pages in the same pass; when it fails the
// sheet is not made (FormUnreadable with its reason). A value too long for
// its box at the smallest size is cut there with an ellipsis; when no page
// added prints it whole, a page of the values in full is added
// (AddValuesPage). A value with a letter
// beyond the form's value font is drawn from the font at valueFontPath
// (sheet/value_font.h); when that cannot be read, no sheet is made either
// (FormUnreadable, the reason naming the font and its package).
FillStatus FillForm(const FdfDocument& data, const std::string& formBytes, const std::string& formName,
                    std::string& sheetBytes, std::string& error, std::vector<std::string>* unknownFields = nullptr,
                    const SheetPageAdder& addPages = {}, const std::string& valueFontPath = kValueFontPath);

// The same, telling which step failed. dataKind says how the form data file
// is read, sheetKind how the sheet is written: at the program's own names a
// link is refused or replaced, never followed. The form beside the data file
// is read without following a link at its name. fallbackForm (when given) is
// the form used when the data file's folder has none of the name it gives, or
// only a link of that name; notice (when given) then says so. When
// unknownFields is given, a value that names no field of the form fails the
// fill (FieldsUnknown) and no sheet is written. Only a filled sheet is
// written; every other outcome leaves the output path as it was.
FillStatus FillSheet(const std::string& fdfPath, const std::string& outputPdfPath, std::string& error,
                     std::vector<std::string>* unknownFields = nullptr, PathKind dataKind = PathKind::ProgramName,
                     PathKind sheetKind = PathKind::ProgramName, const std::string& fallbackForm = {},
                     const SheetPageAdder& addPages = {}, std::string* notice = nullptr);

// The form a form data file at fdfPath names: the bare file name of its /F in
// the data file's folder. Empty when /F names no file.
std::string FormBesideData(const std::string& fdfPath, const FdfDocument& data);

// FillSheet from form data already in memory (a quote just written, so that
// no other process's file can come between): formBeside is the form it
// names (FormBesideData), the rest as FillSheet.
FillStatus FillSheetFromData(const FdfDocument& data, const std::string& formBeside, const std::string& outputPdfPath,
                             std::string& error, std::vector<std::string>* unknownFields = nullptr,
                             PathKind sheetKind = PathKind::ProgramName, const std::string& fallbackForm = {},
                             const SheetPageAdder& addPages = {}, std::string* notice = nullptr);

}  // namespace korvash
