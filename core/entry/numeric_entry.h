#pragma once
// The rules every typed number passes: the decimal-marker probe, the key
// filters of numeric and keyway fields, the whole-text number check and the
// hint shown when the locale rejects a typed number.

#include <cstdint>
#include <string>

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

inline constexpr int16_t kKeyEnter = 13;
inline constexpr int16_t kKeyBackspace = 8;
inline constexpr int16_t kKeyEscape = 27;

// Writes "5,000" to temp.txt in the program folder, reads it back and sets
// CommaDecimal from how the locale reads it. When the file cannot be written or
// read, CommaDecimal follows the locale's decimal marker.
void CheckDecimalMarker(Session& session, Services& services);

// Key filter of a numeric field. Returns the key to insert, or 0 to discard it;
// keyCode is set to the same value. Enter moves to the next field.
int16_t FilterNumericKey(const std::string& text, int16_t& keyCode, bool decimalsAllowed, Services& services);

// Key filter of the keyway combo boxes ("6 x 2.8 mm", "1/4 x 1/8 in").
int16_t FilterKeywayKey(const std::string& text, int16_t& keyCode, Services& services);

// True when the text is a plain unsigned number ("15", "+15", "1.5" where
// decimals are allowed). A comma shows "Please use a . instead of a ,".
bool CheckNumber(const std::string& text, bool decimalsAllowed, Services& services);

// What to tell a user whose typed number the locale rejected; may be empty.
std::string GetDecimalHint(const std::string& text);

}  // namespace korvash
