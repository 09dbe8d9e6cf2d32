#pragma once
// The selection sheet of a stored quote, filled again from the record: its
// form data file on the program's form, and the speed analysis page drawn
// from the stored analysis, so the sheet shows what it showed the day it was
// quoted.

#include <string>

#include "core/files/whole_file.h"
#include "core/text/numbers.h"
#include "register/quote_register.h"

namespace korvash {

// formPath: the program's form KORVASH.pdf. The sheet is written whole to
// outputPath. false + error on failure.
bool FillStoredSheet(const StoredQuote& quote, const std::string& formPath, const std::string& outputPath,
                     PathKind outputKind, const LocaleMarkers& markers, std::string& error);

}  // namespace korvash
