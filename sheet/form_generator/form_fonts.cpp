#include "sheet/form_generator/form_fonts.h"

#include <map>
#include <set>
#include <vector>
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

// A control character that a font's map gives for the glyph of the space:
// Qt's PDF writer maps the space glyph to the first character the font's own
// table gives it, the tab, and text copied or searched from the sheet would
// read tabs between the words.
bool IsBlankControl(const std::string& hex) {
  static const std::set<std::string> blanks = {"<0009>", "<000A>", "<000B>", "<000C>", "<000D>",
                                              "<000a>", "<000b>", "<000c>", "<000d>"};
  return blanks.count(hex) > 0;
}

// The ToUnicode map with every character it gives for a glyph that is a
// blank control character given as a space instead: in "bfchar" lines the
// destination, in "bfrange" lines a one-glyph range's destination or any
// element of a destination array. Sources (glyph codes) stay as they are.
std::string SpacesForBlankControls(const std::string& cmap) {
  std::string out;
  enum class Section { None, Char, Range } section = Section::None;
  size_t from = 0;
  while (from < cmap.size()) {
    size_t end = cmap.find('\n', from);
    if (end == std::string::npos) end = cmap.size();
    std::string line = cmap.substr(from, end - from);
    if (line.find("beginbfchar") != std::string::npos) section = Section::Char;
    else if (line.find("beginbfrange") != std::string::npos) section = Section::Range;
    else if (line.find("endbfchar") != std::string::npos || line.find("endbfrange") != std::string::npos)
      section = Section::None;
    else if (section != Section::None) {
      std::vector<std::string> tokens;
      for (size_t i = 0; i < line.size();) {
        if (line[i] == '<') {
          const size_t close = line.find('>', i);
          if (close == std::string::npos) break;
          tokens.push_back(line.substr(i, close - i + 1));
          i = close + 1;
        } else if (line[i] == '[' || line[i] == ']') {
          tokens.emplace_back(1, line[i]);
          ++i;
        } else {
          ++i;
        }
      }
      bool changed = false;
      auto mend = [&](std::string& token) {
        if (IsBlankControl(token)) {
          token = "<0020>";
          changed = true;
        }
      };
      if (section == Section::Char && tokens.size() == 2) {
        mend(tokens[1]);
      } else if (section == Section::Range && tokens.size() == 3 && tokens[0] == tokens[1]) {
        mend(tokens[2]);
      } else if (section == Section::Range && tokens.size() > 3 && tokens[2] == "[") {
        for (size_t i = 3; i < tokens.size() && tokens[i] != "]"; ++i) mend(tokens[i]);
      }
      if (changed) {
        line.clear();
        for (size_t i = 0; i < tokens.size(); ++i) {
          if (i > 0 && tokens[i] != "]" && tokens[i - 1] != "[") line += ' ';
          line += tokens[i];
        }
      }
    }
    out += line;
    if (end < cmap.size()) out += '\n';
    from = end + 1;
  }
  return out;
}

// Calls f with every font of the pages' resources, their form XObjects'
// and the form's default resources.
template <class F>
void ForEachFont(QPDF& pdf, F&& f) {
  auto fontsOf = [&](QPDFObjectHandle resources) {
    auto fonts = resources.getKey("/Font");
    if (fonts.isDictionary())
      for (auto& [key, font] : fonts.ditems())
        if (font.isDictionary()) f(font);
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
}

}  // namespace

void MendSpaceMaps(QPDF& pdf) {
  std::set<QPDFObjGen> done;
  ForEachFont(pdf, [&](QPDFObjectHandle font) {
    auto map = font.getKey("/ToUnicode");
    if (!map.isStream() || !done.insert(map.getObjGen()).second) return;
    const auto data = map.getStreamData(qpdf_dl_generalized);
    const std::string cmap(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    const std::string mended = SpacesForBlankControls(cmap);
    if (mended != cmap) map.replaceStreamData(mended, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  });
}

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

QPDFObjectHandle EmbedFieldFontFile(QPDF& pdf, const std::string& fontPath) {
  std::string bytes, reason;
  if (!ReadWholeFile(fontPath, kValueFontFileLimit, PathKind::UserChosen, bytes, reason))
    throw std::runtime_error("cannot read font " + fontPath + ": " + reason);
  try {
    return EmbedFieldFont(pdf, bytes);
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
