#pragma once
// The machine locale as the desktop program sees it, so that both front ends
// write the same numbers for the same job.

#include <string>

#include "core/text/numbers.h"

namespace korvash {

LocaleMarkers SystemLocaleMarkers();

// Today's date in the locale's short form.
std::string SystemShortDate();

}  // namespace korvash
