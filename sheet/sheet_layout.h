#pragma once
// The selection sheet "KORVASH.pdf" as data: every rule, caption, outline of
// the dimension print and every field rectangle of both pages. The build-time
// generator paints the items and turns the field boxes into form fields; the
// tests compare the field names with those the quote writer emits. Keeping
// drawing and fields in one table is what keeps a caption and its box aligned.
//
// Units are PostScript points on a US Letter page (612 x 792), measured from
// the page's top-left corner with y growing downwards, as a painter sees it.

#include <string>
#include <vector>

namespace korvash::sheet {

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;
inline constexpr double kMargin = 36;
inline constexpr int kPageCount = 2;

// Resource names of the form's two fonts. Every field's default appearance
// names the field font, embedded and simple (one byte a character: the kind
// every tool that draws a field's value itself can use), which holds
// Windows-1252 and the letters of Polish, Czech and Hungarian (see
// sheet/value_font.h); the filled sheet draws its values with the embedded
// Unicode font so that names in any script show as written, and a filled
// value beyond the field font names the Unicode font.
inline constexpr const char* kFieldFontResource = "/KvLatin";
inline constexpr const char* kUnicodeFontResource = "/KvSans";
// The field font of the forms before the field font: the standard
// Helvetica, not embedded, in Windows ANSI encoding.
inline constexpr const char* kStandardFieldFontResource = "/Helv";

struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

enum class Align { Left, Center, Right };

// One widget of a text field. A value shown in several places is one field
// with one widget per place, so every copy shows the same text.
struct FieldBox {
  std::string name;
  int page = 0;  // 0 the Selection Sheet, 1 the Dimension Print
  Rect rect;
  double fontSize = 9;
  Align align = Align::Left;
  bool multiline = false;
  bool framed = true;  // drawn with a thin box; false where a drawing line frames it
  // Not shown: a field the quote fills that no place of the sheet prints, kept
  // so that the form names every field of the quote. Its rectangle is empty
  // and its appearance too, whatever its value.
  bool hidden = false;
  // A field the filler sets rather than the quote (the page numbers): read
  // only, showing defaultValue in the blank form.
  bool readOnly = false;
  std::string defaultValue;
};

// The page-number fields of the first two pages: the filler sets them to the
// number of pages of the document it writes; the blank form reads as a
// two-page sheet.
inline constexpr const char* kSheetPageField = "SheetPage1";
inline constexpr const char* kDrawingPageField = "SheetPage2";
std::string SheetPageText(int page, int pages);    // "Sheet 1 of 3"
std::string DrawingPageText(int page, int pages);  // "2 OF 3"

enum class Weight { Regular, Bold };

struct Caption {
  int page = 0;
  double x = 0;  // anchor; see align
  double y = 0;  // baseline
  std::string text;
  double size = 8;
  Weight weight = Weight::Regular;
  Align align = Align::Left;
  bool light = false;  // grey, for hints beside a value
};

enum class Stroke { Solid, Thin, Faint, Hidden, Centre };

struct Line {
  int page = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Stroke stroke = Stroke::Solid;
};

enum class Fill { None, Band, Steel, Composite, Disc, Black, White };

// A closed outline: rectangles, hub profiles, arrowheads.
struct Shape {
  int page = 0;
  std::vector<double> points;  // x0, y0, x1, y1, ...
  Fill fill = Fill::None;
  bool outlined = true;
};

struct SheetLayout {
  std::vector<FieldBox> fields;
  std::vector<Caption> captions;
  std::vector<Line> lines;
  std::vector<Shape> shapes;
};

// The one layout of the selection sheet, built once.
const SheetLayout& SelectionSheetLayout();

// Names of the form's fields, each once, sorted.
std::vector<std::string> SheetFieldNames(const SheetLayout& layout);

// What a field is, in words, for its tooltip (/TU): screen readers and form
// tools show this in place of the field's name. Empty for a name the sheet
// does not have.
std::string FieldDescription(const std::string& name);

}  // namespace korvash::sheet
