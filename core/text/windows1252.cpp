/*
 * Converts between UTF-8 text, code points and single-byte Windows-1252. sequenceAt is the shared
 * UTF-8 reader: IsValidUtf8 walks a text with it and stops at the first malformed spot, while
 * DecodeText walks the same way but reads each malformed byte as one Windows-1252 character and
 * goes on. EncodeUtf8 writes code points back as one to four bytes. ToWindows1252 reverses
 * kHighControls by search, so a byte decoded through the table encodes back to itself.
 */
#include "core/text/windows1252.h"

#include <array>

namespace korvash {
namespace {

// Characters of the bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, as Windows itself maps
// them, so every byte has a character and converts back to itself.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char32_t fromWindows1252(unsigned char byte) {
  // Bytes below 0x80 and from 0xA0 up are their own code point; only the 32 bytes between go
  // through the table, e.g. byte 0x85 reads kHighControls[5].
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at pos and its code point; 0 when
// the bytes there do not form one.
size_t sequenceAt(std::string_view text, size_t pos, char32_t& codePoint) {
  // at reads relative to pos without a bounds check, so each read past the lead must come after
  // the length test below.
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // low and high bound only the second byte; every later byte just needs the 10xxxxxx form.
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80 in two
  // bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed, so DecodeText falls back to its lead
  // byte alone.
  if (pos + length > text.size()) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!isContinuation(at(i))) return 0;
    // Each continuation adds six bits, e.g. C3 A9: 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    codePoint = (codePoint << 6) | (at(i) & 0x3F);
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  char32_t ignored = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = sequenceAt(text, pos, ignored);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::u32string DecodeText(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t codePoint = 0;
    const size_t length = sequenceAt(text, pos, codePoint);
    // Example: 0xE9 then 'a' fails the second-byte range, so 0xE9 becomes U+00E9 and 'a' is read
    // next as its own character.
    if (length == 0) {
      result += fromWindows1252(static_cast<unsigned char>(text[pos]));
      ++pos;
    } else {
      result += codePoint;
      pos += length;
    }
  }
  return result;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char32_t c : text) {
    // The byte count follows from the value alone: below 0x80 one, below 0x800 two, below 0x10000
    // three, else four.
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

std::optional<std::string> ToWindows1252(std::u32string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char32_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      result += static_cast<char>(c);
      continue;
    }
    // Position i in the table is byte 0x80 + i; one character without a byte makes the whole
    // conversion give nothing.
    size_t i = 0;
    while (i < kHighControls.size() && kHighControls[i] != c) ++i;
    if (i == kHighControls.size()) return std::nullopt;
    result += static_cast<char>(0x80 + i);
  }
  return result;
}

}  // namespace korvash
