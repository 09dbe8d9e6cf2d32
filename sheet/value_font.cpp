#include "sheet/value_font.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "core/files/whole_file.h"
#include "core/text/windows1252.h"
#include "sheet/flate_stream.h"
#include "sheet/harfbuzz_subsetter.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"

namespace korvash {
namespace {

template <typename T, auto HarfBuzz::*Destroy>
struct HbDeleter {
  void operator()(T* p) const { (Hb().*Destroy)(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, &HarfBuzz::blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, &HarfBuzz::face_destroy>>;
using Font = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, &HarfBuzz::font_destroy>>;
using SubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, &HarfBuzz::subset_input_destroy>>;

// A TrueType font read from bytes the caller keeps while it lives.
class TrueType {
 public:
  explicit TrueType(const std::string& bytes)
      : face_(Hb().face_create(
            Blob(Hb().blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                nullptr))
                .get(),
            0)),
        font_(Hb().font_create(face_.get())) {
    if (bytes.size() > UINT32_MAX || Hb().face_get_glyph_count(face_.get()) == 0 || Hb().face_get_upem(face_.get()) == 0)
      throw std::runtime_error("not a usable TrueType font");
    Blob glyf(Hb().face_reference_table(face_.get(), HB_TAG('g', 'l', 'y', 'f')));
    if (Hb().blob_get_length(glyf.get()) == 0) throw std::runtime_error("not a TrueType font with outlines");
  }

  hb_face_t* face() const { return face_.get(); }

  // The glyph of a character; 0 when the font has none.
  unsigned glyphFor(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return Hb().font_get_nominal_glyph(font_.get(), c, &glyph) ? glyph : 0;
  }

  // Font units as thousandths of the font size, as /W and the descriptor give
  // them. The font is at its own units per em (HarfBuzz's default scale).
  long thousandths(double units) const { return std::lround(units * 1000.0 / Hb().face_get_upem(face_.get())); }

  long advance(unsigned glyph) const { return thousandths(Hb().font_get_glyph_h_advance(font_.get(), glyph)); }

  long metric(hb_ot_metrics_tag_t tag, long fallback) const {
    hb_position_t value = 0;
    return Hb().ot_metrics_get_position(font_.get(), tag, &value) ? thousandths(value) : fallback;
  }

  long capHeight() const {
    hb_position_t value = 0;
    if (Hb().ot_metrics_get_position(font_.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &value) && value > 0)
      return thousandths(value);
    // Fonts whose OS/2 table predates the cap height: the top of the H.
    hb_glyph_extents_t extents{};
    if (Hb().font_get_glyph_extents(font_.get(), glyphFor(U'H'), &extents)) return thousandths(extents.y_bearing);
    return 700;
  }

  // The font's PostScript name, with only the characters a PDF name keeps
  // as they are.
  std::string postScriptName() const {
    char buffer[128];
    unsigned length = sizeof buffer;
    Hb().ot_name_get_utf8(face_.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, buffer);
    std::string name;
    for (const char* p = buffer; *p && p < buffer + sizeof buffer; ++p) {
      const char c = *p;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
        name += c;
    }
    return name.empty() ? "Font" : name;
  }

  // The font's bounding box from its head table, in thousandths.
  std::vector<long> boundingBox() const {
    Blob head(Hb().face_reference_table(face_.get(), HB_TAG('h', 'e', 'a', 'd')));
    unsigned length = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(Hb().blob_get_data(head.get(), &length));
    std::vector<long> box;
    for (unsigned offset : {36u, 38u, 40u, 42u})
      box.push_back(length >= 54 ? thousandths(static_cast<int16_t>((b[offset] << 8) | b[offset + 1])) : 0);
    return box;
  }

 private:
  Face face_;
  Font font_;
};

std::string Hex4(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = digits[v & 0xF];
  return s;
}

// UTF-16BE hex of one code point.
std::string Utf16Hex(char32_t c) {
  if (c < 0x10000) return Hex4(c);
  c -= 0x10000;
  return Hex4(0xD800 + (c >> 10)) + Hex4(0xDC00 + (c & 0x3FF));
}

std::string ToUnicodeCMap(const std::map<unsigned, char32_t>& glyphToChar) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A CMap block holds at most 100 entries.
  auto it = glyphToChar.begin();
  while (it != glyphToChar.end()) {
    std::string block;
    int n = 0;
    for (; it != glyphToChar.end() && n < 100; ++it, ++n)
      block += "<" + Hex4(it->first) + "> <" + Utf16Hex(it->second) + ">\n";
    cmap += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// /W as runs of consecutive glyph ids: "first [w w ...]".
QPDFObjectHandle Widths(const TrueType& font, const std::set<unsigned>& glyphs) {
  auto w = QPDFObjectHandle::newArray();
  QPDFObjectHandle run;
  unsigned next = 0;
  for (const unsigned g : glyphs) {
    if (!run.isInitialized() || g != next) {
      run = QPDFObjectHandle::newArray();
      w.appendItem(QPDFObjectHandle::newInteger(g));
      w.appendItem(run);
    }
    run.appendItem(QPDFObjectHandle::newInteger(font.advance(g)));
    next = g + 1;
  }
  return w;
}

// Six capital letters from the glyphs a subset holds: the same subset always
// gets the same tag (the form is built reproducibly), another one in all
// likelihood another.
std::string SubsetTag(const std::set<unsigned>& glyphs) {
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (const unsigned g : glyphs) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (g >> shift) & 0xFF;
      hash *= 0x100000001b3u;
    }
  }
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The subset's font program: the glyphs of the characters (and any they are
// built from) at their own glyph ids. Without hinting instructions, which PDF
// viewers do not run (they draw outlines scaled and smoothed), and without
// the layout tables, which PDF text never consults: the cmap table stays, so
// that a viewer redrawing an edited field finds the characters.
std::string SubsetProgram(const TrueType& font, const std::u32string& characters) {
  SubsetInput input(Hb().subset_input_create_or_fail());
  if (!input) throw std::runtime_error("cannot subset the font: out of memory");
  hb_set_t* unicodes = Hb().subset_input_unicode_set(input.get());
  for (const char32_t c : characters) Hb().set_add(unicodes, c);
  Hb().subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* dropped = Hb().subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GDEF", "GPOS", "GSUB", "BASE", "JSTF", "MATH", "kern", "morx", "feat"})
    Hb().set_add(dropped, Hb().tag_from_string(tag, 4));
  const Face subset(Hb().subset_or_fail(font.face(), input.get()));
  if (!subset) throw std::runtime_error("cannot subset the font");
  const Blob blob(Hb().face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = Hb().blob_get_data(blob.get(), &length);
  if (length == 0) throw std::runtime_error("cannot subset the font");
  return std::string(data, length);
}

// The letters of Polish, Czech and Hungarian that Windows-1252 lacks, by
// their standard glyph names, in the order they take the field font's free
// codes.
struct NamedLetter {
  char32_t c;
  const char* name;
};
constexpr NamedLetter kExtraLetters[] = {
    {U'\u0104', "Aogonek"}, {U'\u0105', "aogonek"}, {U'\u0106', "Cacute"},  {U'\u0107', "cacute"},
    {U'\u0118', "Eogonek"}, {U'\u0119', "eogonek"}, {U'\u0141', "Lslash"},  {U'\u0142', "lslash"},
    {U'\u0143', "Nacute"},  {U'\u0144', "nacute"},  {U'\u015A', "Sacute"},  {U'\u015B', "sacute"},
    {U'\u0179', "Zacute"},  {U'\u017A', "zacute"},  {U'\u017B', "Zdotaccent"}, {U'\u017C', "zdotaccent"},
    {U'\u010C', "Ccaron"},  {U'\u010D', "ccaron"},  {U'\u010E', "Dcaron"},  {U'\u010F', "dcaron"},
    {U'\u011A', "Ecaron"},  {U'\u011B', "ecaron"},  {U'\u0147', "Ncaron"},  {U'\u0148', "ncaron"},
    {U'\u0158', "Rcaron"},  {U'\u0159', "rcaron"},  {U'\u0164', "Tcaron"},  {U'\u0165', "tcaron"},
    {U'\u016E', "Uring"},   {U'\u016F', "uring"},   {U'\u0150', "Ohungarumlaut"}, {U'\u0151', "ohungarumlaut"},
    {U'\u0170', "Uhungarumlaut"}, {U'\u0171', "uhungarumlaut"},
};

// The codes Windows-1252 leaves free, bar NUL and the tab, line feed and
// carriage return that tools may treat as white space: exactly as many as
// the letters above.
std::vector<unsigned> FreeCodes() {
  std::vector<unsigned> codes;
  for (unsigned c = 1; c < 0x20; ++c)
    if (c != 0x09 && c != 0x0A && c != 0x0D) codes.push_back(c);
  for (unsigned c : {0x7Fu, 0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) codes.push_back(c);
  return codes;
}

std::string Hex2(unsigned v) { return Hex4(v).substr(2); }

// The simple font as a direct dictionary, its parts indirect objects of pdf.
QPDFObjectHandle FieldFontDictionary(QPDF& pdf, const std::string& fontBytes) {
  const TrueType font(fontBytes);
  const auto& codes = FieldFontCodes();
  std::u32string characters;
  for (const char32_t c : codes)
    if (c != 0) characters.push_back(c);

  // Glyph names kept: a viewer finds a code's glyph by the name the encoding
  // gives it as well as by its character.
  SubsetInput input(Hb().subset_input_create_or_fail());
  if (!input) throw std::runtime_error("cannot subset the font: out of memory");
  hb_set_t* unicodes = Hb().subset_input_unicode_set(input.get());
  for (const char32_t c : characters) Hb().set_add(unicodes, c);
  Hb().subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_GLYPH_NAMES);
  hb_set_t* dropped = Hb().subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GDEF", "GPOS", "GSUB", "BASE", "JSTF", "MATH", "kern", "morx", "feat"})
    Hb().set_add(dropped, Hb().tag_from_string(tag, 4));
  const Face subset(Hb().subset_or_fail(font.face(), input.get()));
  if (!subset) throw std::runtime_error("cannot subset the font");
  const Blob blob(Hb().face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = Hb().blob_get_data(blob.get(), &length);
  if (length == 0) throw std::runtime_error("cannot subset the font");
  const std::string program(data, length);

  std::set<unsigned> glyphs;
  for (const char32_t c : characters) glyphs.insert(font.glyphFor(c));
  // A tag of its own: the same glyphs as no other subset of the form.
  std::set<unsigned> tagged(glyphs);
  tagged.insert(0x10000);
  const std::string name = "/" + SubsetTag(tagged) + "+" + font.postScriptName();

  auto fontFile = NewCompactStream(pdf, program);
  fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program.size())));
  auto bbox = QPDFObjectHandle::newArray();
  for (const long v : font.boundingBox()) bbox.appendItem(QPDFObjectHandle::newInteger(v));
  auto descriptor = QPDFObjectHandle::newDictionary();
  descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));  // nonsymbolic: the encoding's names count
  descriptor.replaceKey("/FontBBox", bbox);
  descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(font.metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800)));
  descriptor.replaceKey("/Descent",
                        QPDFObjectHandle::newInteger(font.metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200)));
  descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(font.capHeight()));
  descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  descriptor.replaceKey("/FontFile2", fontFile);

  const std::vector<unsigned> free = FreeCodes();
  auto differences = QPDFObjectHandle::newArray();
  for (size_t i = 0; i < std::size(kExtraLetters); ++i) {
    if (i == 0 || free[i] != free[i - 1] + 1) differences.appendItem(QPDFObjectHandle::newInteger(free[i]));
    differences.appendItem(QPDFObjectHandle::newName(std::string("/") + kExtraLetters[i].name));
  }
  auto encoding = QPDFObjectHandle::newDictionary();
  encoding.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
  encoding.replaceKey("/BaseEncoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
  encoding.replaceKey("/Differences", differences);

  unsigned first = 0, last = 0;
  for (unsigned code = 0; code < 256; ++code) {
    if (codes[code] == 0) continue;
    if (first == 0) first = code;
    last = code;
  }
  auto widths = QPDFObjectHandle::newArray();
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  std::vector<std::string> entries;
  for (unsigned code = first; code <= last; ++code) {
    const char32_t c = codes[code];
    widths.appendItem(QPDFObjectHandle::newInteger(c ? font.advance(font.glyphFor(c)) : 0));
    if (c) entries.push_back("<" + Hex2(code) + "> <" + Utf16Hex(c) + ">\n");
  }
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t n = std::min<size_t>(100, entries.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (size_t j = i; j < i + n; ++j) cmap += entries[j];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

  auto simple = QPDFObjectHandle::newDictionary();
  simple.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  simple.replaceKey("/Subtype", QPDFObjectHandle::newName("/TrueType"));
  simple.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
  simple.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(first));
  simple.replaceKey("/LastChar", QPDFObjectHandle::newInteger(last));
  simple.replaceKey("/Widths", widths);
  simple.replaceKey("/Encoding", encoding);
  simple.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  simple.replaceKey("/ToUnicode", NewCompactStream(pdf, cmap));
  return simple;
}

// The Type0 font as a direct dictionary, its parts indirect objects of pdf.
QPDFObjectHandle ValueFontDictionary(QPDF& pdf, const std::string& fontBytes, const std::u32string& characters) {
  const TrueType font(fontBytes);
  std::set<unsigned> glyphs{0};
  std::map<unsigned, char32_t> glyphToChar;
  std::u32string drawn;
  for (const char32_t c : std::set<char32_t>(characters.begin(), characters.end())) {
    const unsigned g = font.glyphFor(c);
    if (g == 0) continue;
    glyphs.insert(g);
    glyphToChar.emplace(g, c);  // the first (lowest) character of a shared glyph
    drawn.push_back(c);
  }
  const std::string program = SubsetProgram(font, drawn);
  const std::string name = "/" + SubsetTag(glyphs) + "+" + font.postScriptName();

  auto fontFile = NewCompactStream(pdf, program);
  fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program.size())));

  auto bbox = QPDFObjectHandle::newArray();
  for (const long v : font.boundingBox()) bbox.appendItem(QPDFObjectHandle::newInteger(v));
  auto descriptor = QPDFObjectHandle::newDictionary();
  descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));  // nonsymbolic
  descriptor.replaceKey("/FontBBox", bbox);
  descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(font.metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800)));
  descriptor.replaceKey("/Descent",
                        QPDFObjectHandle::newInteger(font.metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200)));
  descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(font.capHeight()));
  descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  descriptor.replaceKey("/FontFile2", fontFile);

  auto cidFont = QPDFObjectHandle::newDictionary();
  cidFont.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  cidFont.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
  cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
  cidFont.replaceKey("/CIDSystemInfo",
                     QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
  cidFont.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  cidFont.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
  cidFont.replaceKey("/W", Widths(font, glyphs));
  cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));

  auto type0 = QPDFObjectHandle::newDictionary();
  type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
  type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(cidFont)}));
  type0.replaceKey("/ToUnicode", NewCompactStream(pdf, ToUnicodeCMap(glyphToChar)));
  return type0;
}

// The font name of a subset ("ABCDEF+DejaVuSans" gives "DejaVuSans"); empty
// for a name without a subset tag.
std::string SubsetFontName(QPDFObjectHandle font) {
  auto baseFont = font.getKey("/BaseFont");
  if (!baseFont.isName()) return {};
  const std::string name = baseFont.getName();  // with its leading slash
  if (name.size() < 9 || name[7] != '+') return {};
  for (size_t i = 1; i < 7; ++i)
    if (name[i] < 'A' || name[i] > 'Z') return {};
  return name.substr(8);
}

}  // namespace

std::u32string ValueFontCharacters() {
  std::u32string characters;
  for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
    const char b = static_cast<char>(byte);
    // A byte that is no Windows-1252 character comes back as a C1 control.
    for (const char32_t c : DecodeText(std::string_view(&b, 1)))
      if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) characters.push_back(c);
  }
  for (char32_t c = 0x100; c <= 0x17F; ++c) characters.push_back(c);   // Latin Extended-A
  for (char32_t c = 0x2000; c <= 0x206F; ++c) characters.push_back(c); // General Punctuation
  characters.push_back(U'\u2212');                                      // minus sign
  return characters;
}

const std::array<char32_t, 256>& FieldFontCodes() {
  static const std::array<char32_t, 256> codes = [] {
    std::array<char32_t, 256> table{};
    for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
      const char b = static_cast<char>(byte);
      // A byte that is no Windows-1252 character comes back as a C1 control.
      const std::u32string c = DecodeText(std::string_view(&b, 1));
      if (c.size() == 1 && c[0] >= 0x20 && c[0] != 0x7F && (c[0] < 0x80 || c[0] > 0x9F)) table[byte] = c[0];
    }
    const std::vector<unsigned> free = FreeCodes();
    for (size_t i = 0; i < std::size(kExtraLetters); ++i) table[free[i]] = kExtraLetters[i].c;
    return table;
  }();
  return codes;
}

bool FitsFieldFont(const std::u32string& text) {
  static const std::set<char32_t> held = [] {
    std::set<char32_t> all;
    for (const char32_t c : FieldFontCodes())
      if (c) all.insert(c);
    return all;
  }();
  for (const char32_t c : text)
    if (c >= 0x20 && !held.count(c)) return false;
  return true;
}

QPDFObjectHandle EmbedFieldFont(QPDF& pdf, const std::string& fontBytes) {
  return pdf.makeIndirectObject(FieldFontDictionary(pdf, fontBytes));
}

QPDFObjectHandle EmbedValueFont(QPDF& pdf, const std::string& fontBytes, const std::u32string& characters) {
  return pdf.makeIndirectObject(ValueFontDictionary(pdf, fontBytes, characters));
}

bool CoverValueCharacters(QPDF& pdf, const SheetFont* current, const std::u32string& text, const std::string& fontPath,
                          std::string& error, bool* replaced) {
  if (replaced) *replaced = false;
  if (!current) return true;
  auto fontObject = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
  if (!fontObject.isDictionary()) return true;
  std::set<char32_t> wanted;
  for (const char32_t c : text)
    if (c >= 0x20 && c != 0x7F && current->glyphFor(c) == 0) wanted.insert(c);
  if (wanted.empty()) return true;
  // Only a subset can grow; a whole font (an older form's) already has every
  // character it can draw.
  const std::string name = SubsetFontName(fontObject);
  if (name.empty()) return true;

  std::string bytes, reason;
  if (!ReadWholeFile(fontPath, kValueFontFileLimit, PathKind::UserChosen, bytes, reason)) {
    error = "the values hold letters beyond the form's own font, and the font that draws them, " + ShowPath(fontPath) +
            ", cannot be read (" + reason + "): the package " + kValueFontPackage + " installs it";
    return false;
  }
  try {
    const TrueType full(bytes);
    // Every glyph already set in the form's font must stay the glyph it was.
    bool same = full.postScriptName() == name;
    for (const auto& [c, glyph] : current->characterGlyphs()) same = same && full.glyphFor(c) == glyph;
    if (!same) {
      error = "the font " + ShowPath(fontPath) + " is not the one the form's font " + QuoteLine(name) +
              " was made from: the values hold letters beyond the form's own font";
      return false;
    }
    std::u32string characters;
    for (const auto& [c, glyph] : current->characterGlyphs()) characters.push_back(c);
    const size_t had = characters.size();
    for (const char32_t c : wanted)
      if (full.glyphFor(c) != 0) characters.push_back(c);
    // Characters the whole font lacks too show as its missing-glyph box.
    if (characters.size() == had) return true;
    auto grown = ValueFontDictionary(pdf, bytes, characters);
    if (fontObject.isIndirect()) {
      pdf.replaceObject(fontObject.getObjGen(), grown);
    } else {
      pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").replaceKey(sheet::kUnicodeFontResource, grown);
    }
    if (replaced) *replaced = true;
  } catch (const std::exception& e) {
    error = ShowPath(fontPath) + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace korvash
