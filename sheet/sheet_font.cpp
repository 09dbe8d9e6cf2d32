#include "sheet/sheet_font.h"

#include <memory>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include "core/text/windows1252.h"
#include "sheet/pdf_number.h"

namespace korvash {
namespace {

unsigned Code(const std::string& bytes) {
  unsigned v = 0;
  for (unsigned char b : bytes) v = (v << 8) | b;
  return v;
}

// The first code point of a UTF-16BE destination string of a ToUnicode map;
// U+FFFD for an unpaired surrogate, 0 for an empty string.
char32_t FirstCodePoint(const std::string& utf16) {
  auto unit = [&](size_t at) {
    return static_cast<char32_t>((static_cast<unsigned char>(utf16[at]) << 8) | static_cast<unsigned char>(utf16[at + 1]));
  };
  if (utf16.size() < 2) return 0;
  const char32_t first = unit(0);
  if (first < 0xD800 || first >= 0xE000) return first;
  if (first < 0xDC00 && utf16.size() >= 4) {
    const char32_t low = unit(2);
    if (low >= 0xDC00 && low < 0xE000) return 0x10000 + ((first - 0xD800) << 10) + (low - 0xDC00);
  }
  return 0xFFFD;
}

// Reads the bfchar and bfrange sections of a ToUnicode CMap into a
// character-to-glyph map. Where several glyphs claim one character the first
// wins, as a viewer extracting text would read it.
void ReadToUnicode(const std::string& cmap, std::unordered_map<char32_t, unsigned>& glyphs) {
  auto input = std::make_shared<BufferInputSource>("ToUnicode", cmap);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  auto next = [&] { return tokenizer.readToken(input, "ToUnicode", true); };
  enum class Section { None, Char, Range } section = Section::None;
  std::vector<QPDFTokenizer::Token> pending;
  for (auto token = next(); token.getType() != QPDFTokenizer::tt_eof; token = next()) {
    const auto type = token.getType();
    if (type == QPDFTokenizer::tt_bad) return;
    if (type == QPDFTokenizer::tt_word) {
      const std::string& word = token.getValue();
      if (word == "beginbfchar") section = Section::Char;
      else if (word == "beginbfrange") section = Section::Range;
      else if (word == "endbfchar" || word == "endbfrange") section = Section::None;
      pending.clear();
      continue;
    }
    if (section == Section::None) continue;
    if (type == QPDFTokenizer::tt_array_open) {
      // bfrange with one destination per code: <lo> <hi> [<d0> <d1> ...]
      if (section != Section::Range || pending.size() != 2) return;
      unsigned code = Code(pending[0].getValue());
      for (auto item = next(); item.getType() == QPDFTokenizer::tt_string; item = next(), ++code)
        glyphs.emplace(FirstCodePoint(item.getValue()), code);
      pending.clear();
      continue;
    }
    if (type != QPDFTokenizer::tt_string) continue;
    pending.push_back(token);
    if (section == Section::Char && pending.size() == 2) {
      glyphs.emplace(FirstCodePoint(pending[1].getValue()), Code(pending[0].getValue()));
      pending.clear();
    } else if (section == Section::Range && pending.size() == 3) {
      const unsigned lo = Code(pending[0].getValue()), hi = Code(pending[1].getValue());
      const char32_t first = FirstCodePoint(pending[2].getValue());
      for (unsigned code = lo; code <= hi && code - lo < 0x10000; ++code) glyphs.emplace(first + (code - lo), code);
      pending.clear();
    }
  }
}

// /W: runs of "first [w w ...]" and "first last w".
void ReadWidths(QPDFObjectHandle w, std::unordered_map<unsigned, double>& widths) {
  if (!w.isArray()) return;
  const int n = w.getArrayNItems();
  for (int i = 0; i + 1 < n;) {
    auto first = w.getArrayItem(i);
    auto second = w.getArrayItem(i + 1);
    if (!first.isInteger()) return;
    const auto start = static_cast<unsigned>(first.getIntValue());
    if (second.isArray()) {
      const int m = second.getArrayNItems();
      for (int k = 0; k < m; ++k)
        if (const auto width = PdfObjectNumber(second.getArrayItem(k))) widths[start + k] = *width;
      i += 2;
    } else {
      const auto number = i + 2 < n ? PdfObjectNumber(w.getArrayItem(i + 2)) : std::nullopt;
      if (!second.isInteger() || !number) return;
      const auto end = static_cast<unsigned>(second.getIntValue());
      const double width = *number;
      for (unsigned g = start; g <= end && g - start < 0x10000; ++g) widths[g] = width;
      i += 3;
    }
  }
}

}  // namespace

std::optional<SheetFont> SheetFont::FromPdfFont(QPDFObjectHandle font, std::string& error) {
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0") ||
      !font.getKey("/Encoding").isNameAndEquals("/Identity-H")) {
    error = "the form's value font is not a composite Identity-H font";
    return std::nullopt;
  }
  auto descendants = font.getKey("/DescendantFonts");
  auto cid = descendants.isArray() && descendants.getArrayNItems() == 1 ? descendants.getArrayItem(0)
                                                                         : QPDFObjectHandle::newNull();
  auto toUnicode = font.getKey("/ToUnicode");
  if (!cid.isDictionary() || !cid.getKey("/Subtype").isNameAndEquals("/CIDFontType2") || !toUnicode.isStream()) {
    error = "the form's value font lacks its glyph map";
    return std::nullopt;
  }
  auto gidMap = cid.getKey("/CIDToGIDMap");
  if (gidMap.isStream() || (!gidMap.isNull() && !gidMap.isNameAndEquals("/Identity"))) {
    error = "the form's value font maps characters through a table this filler does not read";
    return std::nullopt;
  }
  SheetFont result;
  // A fill reads the form's value font more than once (for the values, for
  // the pages it adds), and the web selector fills the same form for every
  // request: the map read last is kept, for the same stored bytes under the
  // same filters, since the tokenizer's walk over several hundred mappings is
  // most of reading the font.
  struct LastMap {
    std::string key;
    std::unordered_map<char32_t, unsigned> glyphs;
  };
  thread_local LastMap last;
  const auto raw = toUnicode.getRawStreamData();
  auto dict = toUnicode.getDict();
  std::string key = dict.getKey("/Filter").unparse() + ' ' + dict.getKey("/DecodeParms").unparse() + '\n';
  key.append(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
  if (key == last.key) {
    result.glyphs_ = last.glyphs;
  } else {
    auto data = toUnicode.getStreamData(qpdf_dl_generalized);
    ReadToUnicode(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), result.glyphs_);
    last.key = std::move(key);
    last.glyphs = result.glyphs_;
  }
  ReadWidths(cid.getKey("/W"), result.widths_);
  result.defaultWidth_ = PdfObjectNumber(cid.getKey("/DW")).value_or(result.defaultWidth_);
  auto descriptor = cid.getKey("/FontDescriptor");
  result.ascent = PdfObjectNumber(descriptor.getKey("/Ascent")).value_or(result.ascent);
  result.descent = PdfObjectNumber(descriptor.getKey("/Descent")).value_or(result.descent);
  result.capHeight = PdfObjectNumber(descriptor.getKey("/CapHeight")).value_or(result.capHeight);
  if (result.glyphs_.empty()) {
    error = "the form's value font maps no characters";
    return std::nullopt;
  }
  return result;
}

unsigned SheetFont::glyphFor(char32_t c) const {
  const auto it = glyphs_.find(c);
  return it == glyphs_.end() ? 0 : it->second;
}

double SheetFont::advance(unsigned glyph) const {
  const auto it = widths_.find(glyph);
  return it == widths_.end() ? defaultWidth_ : it->second;
}

std::u32string Utf8ToCodePoints(const std::string& utf8) {
  // Well-formed text (every value the program writes) is decoded directly;
  // for malformed text qpdf's converter, which turns the bad bytes into
  // U+FFFD, then UTF-16 is a short step to code points.
  if (IsValidUtf8(utf8)) return DecodeText(utf8);
  const std::string utf16 = QUtil::utf8_to_utf16(utf8);
  std::u32string out;
  size_t i = 0;
  if (utf16.size() >= 2 && static_cast<unsigned char>(utf16[0]) == 0xFE && static_cast<unsigned char>(utf16[1]) == 0xFF)
    i = 2;
  auto unit = [&](size_t at) {
    return static_cast<char32_t>((static_cast<unsigned char>(utf16[at]) << 8) | static_cast<unsigned char>(utf16[at + 1]));
  };
  for (; i + 1 < utf16.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < utf16.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

}  // namespace korvash
