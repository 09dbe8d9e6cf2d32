/*
 * Builds a composite PDF font from one TrueType file read whole. QRawFont, opened at 1000 pixels
 * per em, gives the glyph for each character and each glyph's advance. The raw head and maxp
 * tables give units per em, the bounding box and the glyph count. The file's bytes go into a
 * FontFile2 stream under a descriptor, a CIDFontType2 dictionary carries the widths, and a Type0
 * dictionary ties these to a ToUnicode map built from the glyph-to-character table.
 */
#include "sheet/form_generator/unicode_font.h"

#include <QFile>
#include <QRawFont>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include <qpdf/QUtil.hh>

// The filler draws values without Qt and without reading any font file: it
// takes the glyph of each character from this font's ToUnicode map and its
// advance from the /W array. Both are computed here, at build time, with
// QRawFont from the same file that is embedded, so they cannot disagree with
// the glyphs; the ToUnicode map also lets text extraction read the values back.

namespace korvash::sheet {
namespace {

// Reads a big-endian signed 16-bit value at offset. The caller must already have checked that the
// table reaches offset + 2.
int Int16At(const QByteArray& table, int offset) {
  const auto b = reinterpret_cast<const unsigned char*>(table.constData());
  return static_cast<int16_t>((b[offset] << 8) | b[offset + 1]);
}

// Unsigned counterpart: for example, the bytes 0x08 0x00 give 2048.
unsigned Uint16At(const QByteArray& table, int offset) {
  const auto b = reinterpret_cast<const unsigned char*>(table.constData());
  return (b[offset] << 8) | b[offset + 1];
}

// Four uppercase hex digits of the low 16 bits of v, filled from the right: 0x41 gives "0041".
std::string Hex4(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = digits[v & 0xF];
  return s;
}

// UTF-16BE hex of one code point.
std::string Utf16Hex(char32_t c) {
  // Above the basic plane the code point becomes a surrogate pair. For U+1F600, subtracting
  // 0x10000 leaves 0xF600; its top ten bits, 0x3D, give D83D and its low ten bits, 0x200, give
  // DE00.
  if (c < 0x10000) return Hex4(c);
  c -= 0x10000;
  return Hex4(0xD800 + (c >> 10)) + Hex4(0xDC00 + (c & 0x3FF));
}

// Each glyph id, written as the two-byte code of the Identity-H encoding, maps to its character.
// Entries come out in ascending glyph order because the map is sorted.
std::string ToUnicodeCMap(const std::map<quint32, char32_t>& glyphToChar) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A CMap block holds at most 100 entries.
  auto it = glyphToChar.begin();
  // For example, 250 glyphs become blocks of 100, 100 and 50, each headed by its own count.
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

}  // namespace

QPDFObjectHandle EmbedUnicodeFont(QPDF& pdf, const QString& fontPath) {
  QFile file(fontPath);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read font " + fontPath.toStdString());
  const QByteArray bytes = file.readAll();
  // At 1000 pixels per em, unhinted design metrics are the /W units exactly.
  const QRawFont font(bytes, 1000, QFont::PreferNoHinting);
  if (!font.isValid()) throw std::runtime_error("not a usable font: " + fontPath.toStdString());

  const QByteArray head = font.fontTable("head");
  const QByteArray maxp = font.fontTable("maxp");
  // The TrueType head table keeps units per em at offset 18 and the bounding box at offsets 36 to
  // 42; maxp keeps the glyph count at offset 4. These size checks guard the fixed-offset reads
  // below.
  if (head.size() < 54 || maxp.size() < 6) throw std::runtime_error("font tables missing: " + fontPath.toStdString());
  // Converts font units to /W units: at 2048 units per em, perEm is about 0.488.
  const double perEm = 1000.0 / Uint16At(head, 18);
  const unsigned glyphCount = Uint16At(maxp, 4);

  std::map<quint32, char32_t> glyphToChar;
  // Walks code points upward from the space to the end of plane 2 and skips surrogates, which are
  // not characters. A character is kept only when it maps to exactly one glyph and that glyph is
  // not glyph 0, the notdef glyph.
  for (char32_t c = 0x20; c < 0x30000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (!font.supportsCharacter(static_cast<uint>(c))) continue;
    const auto glyphs = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    if (glyphs.size() != 1 || glyphs[0] == 0) continue;
    glyphToChar.emplace(glyphs[0], c);  // the first (lowest) character of a shared glyph
  }

  // Widths cover every glyph id from 0 to glyphCount − 1, so the single /W run [0 [w0 w1 …]] gives
  // glyph g the width at index g. Under the Identity CIDToGIDMap, the character code, the CID and
  // the glyph id are the same number.
  QList<quint32> all;
  for (unsigned g = 0; g < glyphCount; ++g) all.push_back(g);
  const QList<QPointF> advances = font.advancesForGlyphIndexes(all, QRawFont::UseDesignMetrics);
  auto widths = QPDFObjectHandle::newArray();
  // Each width is rounded to a whole unit: an advance of 600.4 becomes 600.
  for (const QPointF& a : advances) widths.appendItem(QPDFObjectHandle::newInteger(std::lround(a.x())));
  auto w = QPDFObjectHandle::newArray();
  w.appendItem(QPDFObjectHandle::newInteger(0));
  w.appendItem(widths);

  auto fontFile = pdf.newStream(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  // /Length1 records the uncompressed size of the font program, which a FontFile2 stream needs.
  fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(bytes.size()));

  auto bbox = QPDFObjectHandle::newArray();
  for (int offset : {36, 38, 40, 42})
    bbox.appendItem(QPDFObjectHandle::newInteger(std::lround(Int16At(head, offset) * perEm)));

  auto descriptor = QPDFObjectHandle::newDictionary();
  descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/DejaVuSans"));
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));  // nonsymbolic
  descriptor.replaceKey("/FontBBox", bbox);
  descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  // These metrics come from QRawFont at 1000 pixels per em, so they are already in /W units. The
  // descent is negated because the descriptor gives it as a negative number below the baseline.
  descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(std::lround(font.ascent())));
  descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(-std::lround(font.descent())));
  descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(std::lround(font.capHeight())));
  descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  descriptor.replaceKey("/FontFile2", fontFile);

  auto systemInfo = QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");
  auto cidFont = QPDFObjectHandle::newDictionary();
  cidFont.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  cidFont.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
  cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName("/DejaVuSans"));
  cidFont.replaceKey("/CIDSystemInfo", systemInfo);
  cidFont.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  // /DW gives the width for any CID beyond the /W run.
  cidFont.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
  cidFont.replaceKey("/W", w);
  cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));

  auto type0 = QPDFObjectHandle::newDictionary();
  type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  type0.replaceKey("/BaseFont", QPDFObjectHandle::newName("/DejaVuSans"));
  type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  // Both inner dictionaries are made indirect here, and the Type0 font returned below is indirect
  // as well, so it can go into resources by reference.
  type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(cidFont)}));
  type0.replaceKey("/ToUnicode", pdf.newStream(ToUnicodeCMap(glyphToChar)));
  return pdf.makeIndirectObject(type0);
}

}  // namespace korvash::sheet
