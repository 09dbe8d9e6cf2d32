#pragma once
// Text in the records is UTF-8; the quote form data file is single-byte
// Windows-1252, and session files written on the earlier Windows release carry
// Windows-1252 too. These conversions move texts between the two.

#include <optional>
#include <string>
#include <string_view>

namespace korvash {

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The code points of a UTF-8 text. A byte that does not start a well-formed
// sequence is read as the Windows-1252 character it stands for, so a stray
// legacy byte keeps its meaning instead of turning into a replacement mark.
std::u32string DecodeText(std::string_view text);

std::string EncodeUtf8(std::u32string_view text);

// The Windows-1252 bytes of the text, or nothing when a character has no
// Windows-1252 byte.
std::optional<std::string> ToWindows1252(std::u32string_view text);

}  // namespace korvash
