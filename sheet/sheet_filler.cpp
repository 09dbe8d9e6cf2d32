#include "sheet/sheet_filler.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/files/whole_file.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/field_tree.h"
#include "sheet/page_tree.h"
#include "sheet/flate_stream.h"
#include "sheet/pdf_number.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "sheet/value_font.h"

namespace korvash {
namespace fs = std::filesystem;

namespace {

constexpr int kMultilineFlag = 1 << 12;
constexpr int kHiddenFlag = 1 << 1;

using CutValues = std::vector<std::pair<std::string, std::string>>;

// The values cut by the fills under way on this thread, by document.
thread_local std::map<const QPDF*, CutValues> cutValues;

// Names the values a fill cut while its pages are added.
class CutValuesShown {
 public:
  CutValuesShown(const QPDF& pdf, const CutValues& values) : pdf_(&pdf) { cutValues[pdf_] = values; }
  ~CutValuesShown() { cutValues.erase(pdf_); }
  CutValuesShown(const CutValuesShown&) = delete;
  CutValuesShown& operator=(const CutValuesShown&) = delete;

 private:
  const QPDF* pdf_;
};

// The font size of a default appearance string such as "/Helv 9 Tf 0 g",
// read as PDF writes it (a period before the decimals in every locale).
double FontSizeOf(const std::string& da) {
  const auto tf = da.rfind(" Tf");
  if (tf == std::string::npos || tf == 0) return 0;
  auto start = da.rfind(' ', tf - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return ParsePdfNumber(std::string_view(da).substr(start, tf - start)).value_or(0);
}

// The default appearance a viewer uses when it redraws the box itself: the
// size the filler set the value at, and the form's field font where it holds
// every character of the value (tools that draw a field's value themselves
// mostly draw simple fonts alone), else the embedded Unicode font. latinFont
// is the form's field font resource: the program's own, the standard
// Helvetica of an older form, or none.
std::string FittedDefaultAppearance(const std::u32string& value, double size, const std::string& latinFont) {
  const bool latin = latinFont == sheet::kFieldFontResource               ? FitsFieldFont(value)
                     : latinFont == sheet::kStandardFieldFontResource ? FitsWinAnsi(value)
                                                                       : false;
  return (latin ? latinFont : std::string(sheet::kUnicodeFontResource)) + " " + PdfNumber(size) + " Tf 0 g";
}

// The form's field font resource, as FittedDefaultAppearance takes it.
std::string LatinFontOf(QPDF& pdf) {
  auto fonts = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
  if (!fonts.isDictionary()) return {};
  if (fonts.getKey(sheet::kFieldFontResource).isDictionary()) return sheet::kFieldFontResource;
  if (fonts.getKey(sheet::kStandardFieldFontResource).isDictionary()) return sheet::kStandardFieldFontResource;
  return {};
}

QPDFObjectHandle Real(double v) { return QPDFObjectHandle::newReal(PdfNumber(v, 3)); }

// A widget's own /DA or /Q, else its field's (inherited up the field tree),
// else the form's.
std::string DefaultAppearance(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field) {
  auto own = widget.getObjectHandle().getKey("/DA");
  return own.isString() ? own.getUTF8Value() : field.getDefaultAppearance();
}

int Quadding(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field) {
  auto own = widget.getObjectHandle().getKey("/Q");
  return own.isInteger() ? own.getIntValueAsInt() : field.getQuadding();
}

QPDFObjectHandle AppearanceStream(QPDF& pdf, const std::string& content, double width, double height,
                                  QPDFObjectHandle fontObject) {
  auto stream = NewCompactStream(pdf, content);
  auto dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                               QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                               Real(width), Real(height)}));
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey(sheet::kUnicodeFontResource, fontObject);
  auto resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  dict.replaceKey("/Resources", resources);
  return stream;
}

// The form's fields by full name, each with its widget annotations: the
// field itself when they are merged, else its kids that carry no name of
// their own (a named kid is a field of its own). qpdf's field analysis counts
// such kids as separate fields and walks the tree by recursion, so the tree
// is walked here, once, within the limits of field_tree.h.
struct FormField {
  QPDFObjectHandle object;
  std::vector<QPDFAnnotationObjectHelper> widgets;
};

struct FormFields {
  std::vector<FormField> fields;
  std::map<std::string, std::vector<size_t>> byName;
};

bool ReadFormFields(QPDF& pdf, FormFields& out, std::string& error) {
  std::map<QPDFObjGen, size_t> index;
  return WalkFieldTree(
      pdf.getRoot().getKey("/AcroForm").getKey("/Fields"), [](QPDFObjectHandle t) { return t.getUTF8Value(); },
      [&](FieldNode& node) {
        // A field is an object of its own; a direct one is not one qpdf can
        // tell apart, and no real form has them.
        if (!node.field.isIndirect()) return;
        auto [at, added] = index.try_emplace(node.field.getObjGen(), out.fields.size());
        if (added) {
          out.fields.push_back({node.field, {}});
          out.byName[node.name].push_back(at->second);
        }
        if (!node.object.getKey("/Kids").isArray() && node.object.getKey("/Subtype").isNameAndEquals("/Widget"))
          out.fields[at->second].widgets.emplace_back(node.object);
      },
      error);
}

// Draws the value into the widget's appearance; true when it had to be cut.
// A hidden widget keeps an empty appearance: a tool that draws widgets
// whatever their flags (flattening, say) finds nothing to draw.
bool DrawWidget(QPDF& pdf, QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field,
                const SheetFont& font, QPDFObjectHandle fontObject, const std::u32string& value,
                const std::string& latinFont) {
  const bool hidden = (widget.getFlags() & kHiddenFlag) != 0;
  const auto rect = PdfRectangle(widget.getObjectHandle().getKey("/Rect")).value_or(PdfRect{});
  BoxStyle style;
  style.width = rect.urx - rect.llx;
  style.height = rect.ury - rect.lly;
  style.fontSize = FontSizeOf(DefaultAppearance(widget, field));
  style.quadding = Quadding(widget, field);
  style.multiline = (field.getFlags() & kMultilineFlag) != 0;
  const BoxLayout layout = value.empty() || hidden ? BoxLayout{} : LayOutValue(font, value, style);
  const std::string content = AppearanceContent(font, sheet::kUnicodeFontResource, layout, style);
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", AppearanceStream(pdf, content, style.width, style.height, fontObject));
  auto object = widget.getObjectHandle();
  object.replaceKey("/AP", ap);
  object.removeKey("/AS");
  if (!value.empty() && !hidden)
    object.replaceKey("/DA", QPDFObjectHandle::newString(FittedDefaultAppearance(value, layout.fontSize, latinFont)));
  return layout.cut;
}

// Whether path names nothing, or a folder: then the file is missing rather
// than unreadable. A link is looked at, not followed.
bool Missing(const std::string& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return ec || status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory;
}

// The value font of the form: its object, and as the filler reads it.
QPDFObjectHandle ValueFontObject(QPDF& pdf) {
  return pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
}

std::optional<SheetFont> ReadValueFont(QPDF& pdf) {
  std::string ignored;
  return SheetFont::FromPdfFont(ValueFontObject(pdf), ignored);
}

// NumberSheetPages with the fields and the font already read. The page
// numbers are digits and Latin letters, which every subset of the value font
// draws alike.
void NumberPages(QPDF& pdf, FormFields& formFields, const std::optional<SheetFont>& font) {
  const int pages = static_cast<int>(pdf.getAllPages().size());
  auto fontObject = ValueFontObject(pdf);
  const std::string latinFont = LatinFontOf(pdf);
  for (const auto& [name, text] : {std::pair<std::string, std::string>{sheet::kSheetPageField, sheet::SheetPageText(1, pages)},
                                   {sheet::kDrawingPageField, sheet::DrawingPageText(2, pages)}}) {
    const auto matches = formFields.byName.find(name);
    if (matches == formFields.byName.end()) continue;
    for (const size_t at : matches->second) {
      auto& formField = formFields.fields[at];
      QPDFFormFieldObjectHelper field(formField.object);
      field.setV(QPDFObjectHandle::newUnicodeString(text), false);
      if (!font) continue;
      for (auto& widget : formField.widgets)
        DrawWidget(pdf, widget, field, *font, fontObject, Utf8ToCodePoints(text), latinFont);
    }
  }
}

}  // namespace

void NumberSheetPages(QPDF& pdf) {
  FormFields formFields;
  std::string treeError;
  if (!ReadFormFields(pdf, formFields, treeError)) return;
  NumberPages(pdf, formFields, ReadValueFont(pdf));
}

const CutValues& ValuesCutIn(const QPDF& pdf) {
  static const CutValues none;
  const auto found = cutValues.find(&pdf);
  return found == cutValues.end() ? none : found->second;
}

std::string WriteSheetBytes(QPDF& pdf, bool appearancesDrawn) {
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  // The form's streams (its page contents and the embedded font, most of
  // the file) are copied as they are, not inflated and deflated again: the
  // same bytes, at a fraction of the time. New streams are still
  // compressed.
  writer.setDecodeLevel(qpdf_dl_none);
  // Objects are written as plain objects, not packed into compressed
  // object streams: packing them was 40 % of the writer's work and a sixth
  // of a whole quote's, for about 20 KB of a sheet's 90.
  writer.setObjectStreamMode(qpdf_o_disable);
  // The small streams the fill stored plainly stay so (flate_stream.h).
  // The appearances qpdf makes for a form without the Unicode font are
  // filled in by the writer, which it does only while compressing.
  if (appearancesDrawn) writer.setCompressStreams(false);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

FillStatus FillForm(const FdfDocument& data, const std::string& formBytes, const std::string& formName,
                    std::string& sheetBytes, std::string& error, std::vector<std::string>* unknownFields,
                    const SheetPageAdder& addPages, const std::string& valueFontPath) {
  sheetBytes.clear();
  if (unknownFields) unknownFields->clear();
  QPDF pdf;
  FormFields formFields;
  std::optional<SheetFont> font;
  CutValues cut;
  try {
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(formName.c_str(), formBytes.data(), formBytes.size());
    // Before anything of qpdf's walks the pages (the form helper, the
    // writer, an added page).
    std::string treeError;
    if (!CheckPageTree(pdf, treeError) || !ReadFormFields(pdf, formFields, treeError)) {
      error = formName + ": " + treeError;
      return FillStatus::FormUnreadable;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return FillStatus::FormUnreadable;
  }
  try {
    // The value font is made to hold every letter of the values before any
    // of them is set in it. The form's own subset nearly always does; one
    // that lacks a letter is made again from the installed font.
    std::u32string drawn;
    for (const auto& entry : data.fields)
      if (formFields.byName.count(entry.name)) drawn += Utf8ToCodePoints(entry.value);
    font = ReadValueFont(pdf);
    bool replaced = false;
    if (!CoverValueCharacters(pdf, font ? &*font : nullptr, drawn, valueFontPath, error, &replaced))
      return FillStatus::FormUnreadable;
    if (replaced) font = ReadValueFont(pdf);

    auto fontObject = ValueFontObject(pdf);
    const std::string latinFont = LatinFontOf(pdf);

    // A name given twice takes its last value, as it always has; each field
    // is filled (and its widgets drawn) once.
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < data.fields.size(); ++i) last[data.fields[i].name] = i;
    for (size_t i = 0; i < data.fields.size(); ++i) {
      const auto& entry = data.fields[i];
      const auto matches = formFields.byName.find(entry.name);
      if (matches == formFields.byName.end()) {
        if (unknownFields && last[entry.name] == i) unknownFields->push_back(entry.name);
        continue;
      }
      if (last[entry.name] != i) continue;
      const std::u32string value = Utf8ToCodePoints(entry.value);
      bool wasCut = false;
      for (const size_t at : matches->second) {
        auto& formField = formFields.fields[at];
        QPDFFormFieldObjectHelper field(formField.object);
        field.setV(QPDFObjectHandle::newUnicodeString(entry.value), false);
        if (!font || field.getFieldType() != "/Tx") continue;
        for (auto& widget : formField.widgets) wasCut = DrawWidget(pdf, widget, field, *font, fontObject, value, latinFont) || wasCut;
      }
      if (wasCut) cut.emplace_back(entry.name, entry.value);
    }
    if (font) {
      // Every value has its appearance: a viewer must not redraw them in its
      // Latin default font. (Set on the form's dictionary directly: qpdf's
      // form helper would first analyse every field again.)
      auto acroForm = pdf.getRoot().getKey("/AcroForm");
      if (acroForm.isDictionary()) acroForm.removeKey("/NeedAppearances");
    } else {
      // A form without the sheet's Unicode font still gets one-line
      // appearances from qpdf, which every viewer shows.
      QPDFAcroFormDocumentHelper form(pdf);
      form.setNeedAppearances(true);
      form.generateAppearancesIfNeeded();
    }
  } catch (const std::exception& e) {
    error = e.what();
    return FillStatus::FormUnreadable;
  }
  {
    const CutValuesShown shown(pdf, cut);
    size_t pages = 0;
    try {
      pages = pdf.getAllPages().size();
    } catch (const std::exception& e) {
      error = e.what();
      return FillStatus::FormUnreadable;
    }
    if (addPages && !addPages(pdf, error)) return FillStatus::FormUnreadable;
    // Nothing the data holds is lost from the printed sheet: a value cut on
    // the first pages is printed whole in the header of the added pages, or
    // on a page of its own when none was added.
    bool added = false;
    try {
      added = pdf.getAllPages().size() > pages;
    } catch (const std::exception& e) {
      error = e.what();
      return FillStatus::FormUnreadable;
    }
    if (!cut.empty() && !added && !AddValuesPage(pdf, cut, error)) return FillStatus::FormUnreadable;
  }
  try {
    // Every sheet says how many pages it has: two, or more with the pages
    // added for the program's own run.
    NumberPages(pdf, formFields, font);
    sheetBytes = WriteSheetBytes(pdf, font.has_value());
  } catch (const std::exception& e) {
    // Written to memory, so what fails here is a damaged part of the form
    // that qpdf reads only now.
    error = e.what();
    return FillStatus::FormUnreadable;
  }
  return FillStatus::Filled;
}

// The step after the form is found: fill it from data and write the sheet.
static FillStatus FillAndWrite(const FdfDocument& data, const std::string& formPath, const std::string& outputPdfPath,
                               std::string& error, std::vector<std::string>* unknownFields, PathKind formKind,
                               PathKind sheetKind, const SheetPageAdder& addPages) {
  if (unknownFields) unknownFields->clear();
  // Read once, then parsed from memory: a form replaced or cut while it is
  // read cannot keep qpdf's recovery going over a changing file.
  std::string formBytes;
  if (!ReadWholeFile(formPath, kFormFileLimit, formKind, formBytes, error)) {
    error = "cannot read " + formPath + ": " + error;
    return FillStatus::FormUnreadable;
  }
  std::string sheetBytes;
  const FillStatus filled = FillForm(data, formBytes, formPath, sheetBytes, error, unknownFields, addPages);
  if (filled != FillStatus::Filled) return filled;
  // A caller that asks for the values the form has no field for takes them
  // as a failed fill: no sheet is written that would lack them (or that
  // shows a form other than the one the values were meant for).
  if (unknownFields && !unknownFields->empty()) {
    error = "the form " + formPath + " has no field for " + std::to_string(unknownFields->size()) +
            (unknownFields->size() == 1 ? " value" : " values") + " of the form data";
    return FillStatus::FieldsUnknown;
  }
  // The whole sheet is handed to the whole-file writer: a viewer that has the
  // previous sheet open, or a failure halfway, never sees a half-written
  // file, and a link planted at the sheet's name is replaced, not written
  // through.
  if (!WriteWholeFile(outputPdfPath, sheetBytes, sheetKind, error)) {
    error = "cannot write " + outputPdfPath + ": " + error;
    return FillStatus::WriteFailed;
  }
  return FillStatus::Filled;
}

FillStatus FillSheet(const std::string& fdfPath, const std::string& outputPdfPath, std::string& error,
                     std::vector<std::string>* unknownFields, PathKind dataKind, PathKind sheetKind,
                     const std::string& fallbackForm, const SheetPageAdder& addPages, std::string* notice) {
  if (unknownFields) unknownFields->clear();
  if (notice) notice->clear();
  if (Missing(fdfPath)) {
    error = "form data file not found: " + fdfPath;
    return FillStatus::DataFileMissing;
  }
  FdfDocument data;
  if (!ReadFdfFile(fdfPath, data, error, dataKind)) return FillStatus::DataFileUnreadable;
  const std::string form = FormBesideData(fdfPath, data);
  if (form.empty()) {
    error = fdfPath + ": the form data file names no form";
    return FillStatus::DataFileUnreadable;
  }
  return FillSheetFromData(data, form, outputPdfPath, error, unknownFields, sheetKind,
                           fallbackForm, addPages, notice);
}

std::string FormBesideData(const std::string& fdfPath, const FdfDocument& data) {
  // The form is looked for next to the data file, by the bare name its /F
  // gives: a path there (one written on Windows included) must not lead the
  // filler to read anything outside the data file's folder.
  const size_t lastSeparator = data.form.find_last_of("/\\:");
  const std::string formName = lastSeparator == std::string::npos ? data.form : data.form.substr(lastSeparator + 1);
  if (formName.empty() || formName == "." || formName == "..") return {};
  return (fs::path(fdfPath).parent_path() / formName).string();
}

FillStatus FillSheetFromData(const FdfDocument& data, const std::string& formBeside, const std::string& outputPdfPath,
                             std::string& error, std::vector<std::string>* unknownFields, PathKind sheetKind,
                             const std::string& fallbackForm, const SheetPageAdder& addPages, std::string* notice) {
  if (unknownFields) unknownFields->clear();
  if (notice) notice->clear();
  if (formBeside.empty()) {
    error = "the form data file names no form";
    return FillStatus::DataFileUnreadable;
  }
  std::string formPath = formBeside;
  // The form named by the data file is opened without following a link at
  // its name: whoever may write the data file's folder could otherwise have
  // any PDF the user can read (another's private document) filled into a
  // sheet. The program's own form stands in for a link, and the user is told.
  // A data file of an older installation may lie where its form does not:
  // the program's own form then too.
  std::error_code ec;
  if (!fallbackForm.empty() && fs::is_symlink(fs::symlink_status(formPath, ec))) {
    if (notice) *notice = "the form " + formPath + " is a link, which is not followed: the program's own form is used";
    formPath = fallbackForm;
  } else if (!fallbackForm.empty() && Missing(formPath)) {
    formPath = fallbackForm;
  }
  if (Missing(formPath)) {
    error = "form not found: " + formPath;
    return FillStatus::FormMissing;
  }
  // The program's own form is its installation's; the one beside the data
  // file is read with a link at its name refused.
  const PathKind formKind = formPath == fallbackForm ? PathKind::UserChosen : PathKind::ProgramName;
  return FillAndWrite(data, formPath, outputPdfPath, error, unknownFields, formKind, sheetKind, addPages);
}

bool FillSelectionSheet(const std::string& fdfPath, const std::string& outputPdfPath, std::string& error,
                        std::vector<std::string>* unknownFields) {
  return FillSheet(fdfPath, outputPdfPath, error, unknownFields) == FillStatus::Filled;
}

}  // namespace korvash
