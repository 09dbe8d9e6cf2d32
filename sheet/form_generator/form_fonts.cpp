#include "sheet/form_generator/form_fonts.h"

#include <map>
#include <stdexcept>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "core/files/whole_file.h"
#include "sheet/sheet_layout.h"
#include "sheet/value_font.h"

namespace korvash::sheet {
namespace {

// The font that carries the descriptor: the descendant of a composite font,
// else the font itself.
QPDFObjectHandle DescribedFont(QPDFObjectHandle font) {
  auto descendants = font.getKey("/DescendantFonts");
  return descendants.isArray() && descendants.getArrayNItems() == 1 ? descendants.getArrayItem(0) : font;
}

bool IsSubsetName(const std::string& name) {
  if (name.size() < 9 || name[7] != '+') return false;
  for (size_t i = 1; i < 7; ++i)
    if (name[i] < 'A' || name[i] > 'Z') return false;
  return true;
}

}  // namespace

QPDFObjectHandle EmbedUnicodeFont(QPDF& pdf, const std::string& fontPath) {
  std::string bytes, reason;
  if (!ReadWholeFile(fontPath, kValueFontFileLimit, PathKind::UserChosen, bytes, reason))
    throw std::runtime_error("cannot read font " + fontPath + ": " + reason);
  try {
    return EmbedValueFont(pdf, bytes, ValueFontCharacters());
  } catch (const std::exception& e) {
    throw std::runtime_error(fontPath + ": " + e.what());
  }
}

void NameSubsetFonts(QPDF& pdf) {
  // Embedded fonts by object: the same font drawn on both pages is one font.
  std::map<QPDFObjGen, std::string> names;
  auto name = [&](QPDFObjectHandle font) {
    auto described = DescribedFont(font);
    auto descriptor = described.getKey("/FontDescriptor");
    if (!descriptor.isDictionary()) return;  // a standard font, not embedded
    auto fontName = descriptor.getKey("/FontName");
    if (fontName.isName() && IsSubsetName(fontName.getName())) {
      font.replaceKey("/BaseFont", fontName);
      described.replaceKey("/BaseFont", fontName);
    }
    if (font.isIndirect() && font.getKey("/BaseFont").isName())
      names.emplace(font.getObjGen(), font.getKey("/BaseFont").getName());
  };
  auto fontsOf = [&](QPDFObjectHandle resources) {
    auto fonts = resources.getKey("/Font");
    if (fonts.isDictionary())
      for (auto& [key, font] : fonts.ditems())
        if (font.isDictionary()) name(font);
  };
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    auto resources = page.getAttribute("/Resources", false);
    fontsOf(resources);
    auto xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary())
      for (auto& [key, xobject] : xobjects.ditems())
        if (xobject.isStream()) fontsOf(xobject.getDict().getKey("/Resources"));
  }
  fontsOf(pdf.getRoot().getKey("/AcroForm").getKey("/DR"));

  std::map<std::string, QPDFObjGen> owners;
  for (const auto& [object, fontName] : names) {
    const auto [at, added] = owners.emplace(fontName, object);
    if (!added) throw std::runtime_error("two different fonts are both named " + fontName.substr(1));
  }
}

}  // namespace korvash::sheet
