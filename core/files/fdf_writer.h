#pragma once
// The quote form data file "KORVASH.fdf": one value for every field of the
// selection sheet form "KORVASH.pdf", in Forms Data Format 1.2. The writer only
// writes: the run completes its notes and lockout figures before
// (CompleteQuote), so the same records always give the same bytes.

#include <cstdint>
#include <string>

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

inline constexpr const char* kFormFileName = "KORVASH.pdf";

// A number with exactly DecPlc (1..4) decimals and a period as marker whatever
// the locale, no digit before the period when the whole part is 0 (.80, 5.75,
// 10.00); a negative value is "-" and the form of its magnitude. Empty for
// DecPlc outside 1..4.
std::string LeftDotRight(double ldrValue, int16_t DecPlc);

// The whole file as Windows-1252 bytes with CRLF line ends; the two date lines
// take services.todayText() afresh.
std::string FDFText(const Session& session, const SelectionState& state, const Services& services);

// Writes FDFText into "KORVASH.fdf" in the program folder. When the file cannot
// be created or written the user is told which file and why, and the result is
// false: the caller must not announce or open a quote then.
bool WriteFDFFile(const Session& session, const SelectionState& state, Services& services);

}  // namespace korvash
