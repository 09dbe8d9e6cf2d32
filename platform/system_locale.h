#pragma once
// The machine locale as both front ends see it, read from the C library's
// locale data named by the environment (LC_ALL, then LC_NUMERIC or LC_TIME,
// then LANG), so that the desktop program and the headless front end write
// the same numbers and dates for the same job. The process's own locale is
// never changed: numbers in files are written the same way under any locale.

#include <ctime>
#include <string>

#include "core/text/numbers.h"

namespace korvash {

// The environment's decimal marker and group separator (LC_NUMERIC), in UTF-8.
LocaleMarkers SystemLocaleMarkers();

// Today's date (local time) in the short form of the environment's LC_TIME.
std::string SystemShortDate();

// The parts of the above, for a locale given by name.

// The locale name the environment gives a category: LC_ALL when set and not
// empty, else the category's own variable (such as "LC_NUMERIC"), else LANG,
// else "C".
std::string EnvironmentLocaleName(const char* categoryVariable);

// The markers of the named locale. A name the C library cannot load, even
// with its codeset left out or given as UTF-8, counts as C: its period, and
// no group separator, since C groups no digits.
LocaleMarkers LocaleMarkersOf(const std::string& localeName);

// The day in the named locale's date form, with the year always in full: a
// quote is kept for years, and beside a two-digit day and month a two-digit
// year leaves the reader guessing which number is which. The C locale, and a
// name that cannot be loaded, give the day, the month's English abbreviation
// and the year ("13 Dec 2026"): C's own form, "12/13/26", is read the other
// way round by most of the world.
std::string ShortDateOf(const std::string& localeName, const std::tm& day);

}  // namespace korvash
