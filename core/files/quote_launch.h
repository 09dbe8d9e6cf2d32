#pragma once
// Opens the written quote file with the desktop's viewer and tells the user
// when the desktop cannot open it.

#include "core/job/services.h"

namespace korvash {

inline constexpr const char* kQuoteFileName = "KORVASH.fdf";

void LaunchQuote(Services& services);

}  // namespace korvash
