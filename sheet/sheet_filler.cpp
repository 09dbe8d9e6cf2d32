#include "sheet/sheet_filler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include "sheet/fdf_reader.h"
#include "sheet/pdf_number.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"

namespace korvash {
namespace fs = std::filesystem;

namespace {

constexpr int kMultilineFlag = 1 << 12;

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
// size the filler set the value at, and the embedded Unicode font only where
// the value holds a character the standard Latin font cannot draw (form tools
// that fill from /DA cannot encode text for the embedded font).
std::string FittedDefaultAppearance(const std::u32string& value, double size) {
  const char* font = FitsWinAnsi(value) ? sheet::kFieldFontResource : sheet::kUnicodeFontResource;
  return std::string(font) + " " + PdfNumber(size) + " Tf 0 g";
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
  auto stream = QPDFObjectHandle::newStream(&pdf, content);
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

// The widget annotations of a field: the field itself when they are merged,
// else its kids that carry no name of their own (a named kid is a field of
// its own). qpdf's field analysis counts such kids as separate fields, so the
// tree is walked here.
void CollectWidgets(QPDFObjectHandle node, std::vector<QPDFAnnotationObjectHelper>& out, int depth = 0) {
  auto kids = node.getKey("/Kids");
  if (!kids.isArray()) {
    if (node.getKey("/Subtype").isNameAndEquals("/Widget")) out.emplace_back(node);
    return;
  }
  if (depth > 32) return;  // a cycle in a damaged form
  for (auto& kid : kids.aitems())
    if (kid.isDictionary() && !kid.hasKey("/T")) CollectWidgets(kid, out, depth + 1);
}

void DrawWidget(QPDF& pdf, QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field,
                const SheetFont& font, QPDFObjectHandle fontObject, const std::u32string& value) {
  const auto rect = PdfRectangle(widget.getObjectHandle().getKey("/Rect")).value_or(PdfRect{});
  BoxStyle style;
  style.width = rect.urx - rect.llx;
  style.height = rect.ury - rect.lly;
  style.fontSize = FontSizeOf(DefaultAppearance(widget, field));
  style.quadding = Quadding(widget, field);
  style.multiline = (field.getFlags() & kMultilineFlag) != 0;
  const BoxLayout layout = value.empty() ? BoxLayout{} : LayOutValue(font, value, style);
  const std::string content = AppearanceContent(font, sheet::kUnicodeFontResource, layout, style);
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", AppearanceStream(pdf, content, style.width, style.height, fontObject));
  auto object = widget.getObjectHandle();
  object.replaceKey("/AP", ap);
  object.removeKey("/AS");
  if (!value.empty()) object.replaceKey("/DA", QPDFObjectHandle::newString(FittedDefaultAppearance(value, layout.fontSize)));
}

// Writes beside the target and renames over it, so a viewer that has the
// previous sheet open, or a failure halfway, never sees a half-written file.
bool WriteAtomically(QPDF& pdf, const fs::path& target, std::string& error) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (folder / ".korvash-sheet-XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  try {
    QPDFWriter writer(pdf, temp.c_str());
    writer.write();
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    error = e.what();
    return false;
  }
  std::error_code ec;
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  ec);
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    error = "cannot write " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

FillStatus FillSheet(const std::string& fdfPath, const std::string& outputPdfPath, std::string& error,
                     std::vector<std::string>* unknownFields) {
  if (unknownFields) unknownFields->clear();
  std::error_code ec;
  if (!fs::is_regular_file(fdfPath, ec)) {
    error = "form data file not found: " + fdfPath;
    return FillStatus::DataFileMissing;
  }
  FdfDocument data;
  if (!ReadFdfFile(fdfPath, data, error)) return FillStatus::DataFileUnreadable;
  if (data.form.empty()) {
    error = fdfPath + ": the form data file names no form";
    return FillStatus::DataFileUnreadable;
  }
  // The form is looked for next to the data file, as the data file's own
  // relative name means.
  const fs::path formPath = fs::path(fdfPath).parent_path() / data.form;
  if (!fs::is_regular_file(formPath, ec)) {
    error = "form not found: " + formPath.string();
    return FillStatus::FormMissing;
  }

  QPDF pdf;
  try {
    pdf.processFile(formPath.c_str());
  } catch (const std::exception& e) {
    error = e.what();
    return FillStatus::FormUnreadable;
  }
  try {
    QPDFAcroFormDocumentHelper form(pdf);
    auto fontObject = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
    std::string fontError;
    const std::optional<SheetFont> font = SheetFont::FromPdfFont(fontObject, fontError);

    for (const auto& entry : data.fields) {
      const auto matches = form.getFieldsWithQualifiedName(entry.name);
      if (matches.empty()) {
        if (unknownFields) unknownFields->push_back(entry.name);
        continue;
      }
      const std::u32string value = Utf8ToCodePoints(entry.value);
      for (const auto& og : matches) {
        QPDFFormFieldObjectHelper field(pdf.getObject(og));
        field.setV(QPDFObjectHandle::newUnicodeString(entry.value), false);
        if (!font || field.getFieldType() != "/Tx") continue;
        std::vector<QPDFAnnotationObjectHelper> widgets;
        CollectWidgets(field.getObjectHandle(), widgets);
        for (auto& widget : widgets)
          DrawWidget(pdf, widget, field, *font, fontObject, value);
      }
    }
    if (font) {
      // Every value has its appearance: a viewer must not redraw them in its
      // Latin default font.
      form.setNeedAppearances(false);
    } else {
      // A form without the sheet's Unicode font still gets one-line
      // appearances from qpdf, which every viewer shows.
      form.setNeedAppearances(true);
      form.generateAppearancesIfNeeded();
    }
  } catch (const std::exception& e) {
    error = e.what();
    return FillStatus::FormUnreadable;
  }
  if (!WriteAtomically(pdf, outputPdfPath, error)) return FillStatus::WriteFailed;
  return FillStatus::Filled;
}

bool FillSelectionSheet(const std::string& fdfPath, const std::string& outputPdfPath, std::string& error,
                        std::vector<std::string>* unknownFields) {
  return FillSheet(fdfPath, outputPdfPath, error, unknownFields) == FillStatus::Filled;
}

}  // namespace korvash
