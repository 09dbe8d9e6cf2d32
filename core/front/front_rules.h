#pragma once
// The main window's rules on the job record, kept apart from the widgets so
// that they read plainly and can be checked without a display: the version
// text, the start-up unit defaults, the two done flags, the service-factor list
// and its display, the test phrase.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/job/services.h"
#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

// The phrase that, typed as the customer name, reveals the batch test button.
// Compared exactly, case and spaces included.
inline constexpr const char* kTestPhrase = "Bix Olmo Fent";

// The service factor a job holds when none is set (0 in a session file).
inline constexpr double kDefaultServiceFactor = 2;

// "3.0.6": major, minor and revision as plain integers joined by periods.
std::string BuildVersionText(const ProgramVersion& version);

// "KORVASH - 3.0.6".
std::string MainCaption(const std::string& versionText);

// The unit defaults a fresh job starts from.
void ApplyStartupDefaults(Session& session);

bool MotorDataComplete(const Session& session);
bool DSDataComplete(const Session& session);

// The 19 service factors offered, in the period or the comma form.
std::vector<std::string> ServiceFactorList(bool commaDecimal);

// The service factor as the box shows it after a load: one decimal, rounded,
// no digit before the marker below 1 (2 -> "2.0", 2.25 -> "2.3", 0.5 -> ".5").
std::string ServiceFactorText(double serviceFactor, const LocaleMarkers& markers);

// The service factor a typed text stands for, or nothing when the record
// keeps its last value: a text that is no number, or a number the table of
// limits refuses (the user is told what the box takes). 0 stays 0: it stands
// for the usual 2.
std::optional<double> ServiceFactorFromText(const std::string& text, Services& services);

// The entry of the list that stands nearest the value, so that the list
// opens at the service factor shown; -1 for an empty list.
int ServiceFactorEntry(const std::vector<std::string>& list, double value, const LocaleMarkers& markers);

// The quantity a typed text stands for, or nothing when the record keeps its
// last value: a text the number check refuses, or a number beyond 16 bits.
std::optional<int16_t> QuantityFromText(const std::string& text, Services& services);

}  // namespace korvash
