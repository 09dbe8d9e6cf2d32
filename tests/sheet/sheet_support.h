#pragma once
// Helpers shared by the selection sheet tests: where the fixtures and the
// built form are, the text a PDF shows, and the field names of a PDF form.

#include <filesystem>
#include <string>
#include <vector>

#include "sheet/sheet_font.h"

namespace korvash::test {

// A file of tests/fixtures/sheet.
std::filesystem::path SheetFixture(const std::string& name);

// The form the build generated in the program folder.
std::filesystem::path BuiltForm();

// The Unicode font of the built form, as the filler reads it.
const SheetFont& BuiltFormFont();

// The number of pages of a PDF, as qpdf reads it.
int PdfPageCount(const std::filesystem::path& pdf);

// The text of a PDF as pdftotext extracts it (UTF-8); empty on failure.
std::string PdfText(const std::filesystem::path& pdf);

// Runs of white space made one space, none at either end: text extraction
// puts line breaks where the sheet wraps a long value.
std::string Squeeze(const std::string& text);

// What the appearances of a filled sheet hold, checked as a viewer reads them.
struct AppearanceCheck {
  int streams = 0;     // widget appearances that draw a value
  int unicodeDa = 0;   // of them, /DA naming the embedded Unicode font
  double smallest = 0; // the smallest size drawn
  // One line each: an operator that no text appearance uses (a number with a
  // comma reads as one), an operand that is not a number written with a
  // period, a name or a string, a /DA whose size is not the size the
  // appearance draws at, a /DA naming a font the value does not need or
  // lacking the one it needs.
  std::vector<std::string> problems;
};
AppearanceCheck CheckAppearances(const std::filesystem::path& pdf);

// A run of text as the sheet draws it, read by the tests' own extraction:
// the text a text-showing operator draws (its codes mapped through the
// font's ToUnicode map) and the size its glyphs take on the page (the font
// size scaled by the text and graphics matrices).
struct TextRun {
  int page = 0;          // from 1
  std::string field;     // the widget's field for a field's appearance, else empty (page content)
  double size = 0;       // points
  std::string text;      // UTF-8
};
// Every run of the pages' contents and of the widgets' normal appearances.
std::vector<TextRun> TextRuns(const std::filesystem::path& pdf);
// The runs of one page (or of one field there, "" the page's content) joined
// by the separator (the page content Qt writes draws a glyph a run).
std::string RunsText(const std::vector<TextRun>& runs, int page, const std::string& field = "*",
                     const std::string& separator = " ");

// Word boxes of a page as poppler extracts them (pdftotext -bbox), in points
// from the page's top left.
struct WordBox {
  std::string word;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<WordBox> PdfWordBoxes(const std::filesystem::path& pdf, int page);

// Fully qualified names of the form's terminal fields, each once, sorted.
std::vector<std::string> PdfFieldNames(const std::filesystem::path& pdf);

}  // namespace korvash::test
