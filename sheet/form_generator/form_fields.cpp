#include "sheet/form_generator/form_fields.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "sheet/pdf_number.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_font.h"

namespace korvash::sheet {
namespace {

constexpr int kReadOnlyFlag = 1;
constexpr int kMultilineFlag = 1 << 12;
constexpr int kHiddenFlag = 1 << 1;
constexpr int kPrintFlag = 1 << 2;

// Written with a period in every locale: the generator runs under Qt, which
// applies the build machine's locale to the C library.
std::string Number(double v) { return PdfNumber(v, 3); }

QPDFObjectHandle Real(double v) { return QPDFObjectHandle::newReal(Number(v)); }

QPDFObjectHandle WidgetRect(const Rect& r) {
  // A box of no size (a hidden one) is no place on the page at all.
  if (r.w == 0 && r.h == 0) return QPDFObjectHandle::parse("[0 0 0 0]");
  // The layout measures from the top of the page, PDF from the bottom.
  return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
      Real(r.x), Real(kPageHeight - r.y - r.h), Real(r.x + r.w), Real(kPageHeight - r.y)});
}

// An empty appearance, so that the blank form prints the same in every viewer.
QPDFObjectHandle BlankAppearance(QPDF& pdf, const Rect& r) {
  auto stream = pdf.newStream("/Tx BMC\nEMC\n");
  auto dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + Number(r.w) + " " + Number(r.h) + "]"));
  dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", stream);
  return ap;
}

// The appearance of a value the blank form already shows (a page number),
// drawn as the filler draws values, in the embedded font.
QPDFObjectHandle ValueAppearance(QPDF& pdf, const FieldBox& box, const SheetFont& font,
                                 QPDFObjectHandle unicodeFont) {
  BoxStyle style;
  style.width = box.rect.w;
  style.height = box.rect.h;
  style.fontSize = box.fontSize;
  style.quadding = static_cast<int>(box.align);
  auto stream = pdf.newStream(AppearanceContent(font, kUnicodeFontResource, Utf8ToCodePoints(box.defaultValue), style));
  auto dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + Number(box.rect.w) + " " + Number(box.rect.h) + "]"));
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey(kUnicodeFontResource, unicodeFont);
  auto resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  dict.replaceKey("/Resources", resources);
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", stream);
  return ap;
}

}  // namespace

void AddFormFields(QPDF& pdf, const SheetLayout& layout, QPDFObjectHandle unicodeFont, QPDFObjectHandle fieldFont) {
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (static_cast<int>(pages.size()) != kPageCount) throw std::runtime_error("the painted sheet has the wrong page count");

  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey(kFieldFontResource, fieldFont);
  fonts.replaceKey(kUnicodeFontResource, unicodeFont);
  auto resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);

  auto acroForm = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  acroForm.replaceKey("/Fields", QPDFObjectHandle::newArray());
  acroForm.replaceKey("/DR", resources);
  acroForm.replaceKey("/DA", QPDFObjectHandle::newString(std::string(kFieldFontResource) + " 9 Tf 0 g"));
  pdf.getRoot().replaceKey("/AcroForm", acroForm);
  QPDFAcroFormDocumentHelper form(pdf);
  std::string fontError;
  const std::optional<SheetFont> font = SheetFont::FromPdfFont(unicodeFont, fontError);
  if (!font) throw std::runtime_error("the embedded font cannot be read: " + fontError);

  // Widgets grouped by field name, in the order the names first appear.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const FieldBox*>> widgets;
  for (const auto& box : layout.fields) {
    if (widgets[box.name].empty()) order.push_back(box.name);
    widgets[box.name].push_back(&box);
  }

  for (const auto& name : order) {
    const auto& boxes = widgets[name];
    const FieldBox& first = *boxes.front();
    auto field = QPDFObjectHandle::newDictionary();
    field.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
    field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(name));
    // What the box is, in words: screen readers and form tools show this
    // rather than the program's field name.
    const std::string description = FieldDescription(name);
    if (description.empty()) throw std::runtime_error("the field " + name + " has no description");
    field.replaceKey("/TU", QPDFObjectHandle::newUnicodeString(description));
    field.replaceKey("/DA", QPDFObjectHandle::newString(std::string(kFieldFontResource) + " " +
                                                        Number(first.fontSize) + " Tf 0 g"));
    field.replaceKey("/Q", QPDFObjectHandle::newInteger(static_cast<int>(first.align)));
    if (first.multiline) field.replaceKey("/Ff", QPDFObjectHandle::newInteger(kMultilineFlag));
    if (first.readOnly) {
      field.replaceKey("/Ff", QPDFObjectHandle::newInteger(kReadOnlyFlag));
      field.replaceKey("/V", QPDFObjectHandle::newUnicodeString(first.defaultValue));
      field.replaceKey("/DV", QPDFObjectHandle::newUnicodeString(first.defaultValue));
    }
    field = pdf.makeIndirectObject(field);

    auto kids = QPDFObjectHandle::newArray();
    for (const FieldBox* box : boxes) {
      // A single widget is merged into its field; several hang below it.
      auto widget = boxes.size() == 1 ? field : pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
      widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
      widget.replaceKey("/Rect", WidgetRect(box->rect));
      widget.replaceKey("/F", QPDFObjectHandle::newInteger(box->hidden ? kHiddenFlag : kPrintFlag));
      widget.replaceKey("/P", pages[box->page].getObjectHandle());
      widget.replaceKey("/AP", box->readOnly ? ValueAppearance(pdf, *box, *font, unicodeFont)
                                             : BlankAppearance(pdf, box->rect));
      if (box->fontSize != first.fontSize || box->align != first.align) {
        widget.replaceKey("/DA", QPDFObjectHandle::newString(std::string(kFieldFontResource) + " " +
                                                             Number(box->fontSize) + " Tf 0 g"));
        widget.replaceKey("/Q", QPDFObjectHandle::newInteger(static_cast<int>(box->align)));
      }
      if (boxes.size() > 1) {
        widget.replaceKey("/Parent", field);
        kids.appendItem(widget);
      }
      auto page = pages[box->page].getObjectHandle();
      if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
      page.getKey("/Annots").appendItem(widget);
    }
    if (boxes.size() > 1) field.replaceKey("/Kids", kids);
    form.addFormField(QPDFFormFieldObjectHelper(field));
  }
}

}  // namespace korvash::sheet
