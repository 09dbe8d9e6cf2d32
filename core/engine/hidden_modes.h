#pragma once
// Service codes typed into ordinary customer fields that change one run:
// manual model choice (end of the PO text), the weights view (the whole PO
// after the manual code is removed) and a modulus override (start of the phone
// text). Each code is accepted in exactly two spellings.

#include <optional>
#include <string>
#include <string_view>

#include "core/text/numbers.h"

namespace korvash {

// The PO text without its manual-mode code, or nothing when it does not end
// with one.
std::optional<std::string> StripManualCode(std::string_view poText);

bool IsWeightsCode(std::string_view custPO);

// The modulus (psi) written after the override code at the start of the phone
// text. Nothing when the code is absent, or when the rest is not a number in
// the locale, is negative (a negative modulus has no critical speed) or is
// above 100,000,000 psi.
std::optional<double> ModulusOverrideOf(std::string_view phoneText, const LocaleMarkers& markers);

}  // namespace korvash
