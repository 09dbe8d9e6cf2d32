#pragma once
// The end of a selection run that produced a quotable model: complete the
// notes and lockout figures, write the quote form data file, show the
// one-time print instruction, open the quote.

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// The run's last step before its quote is written: the lockout speeds and
// their note (or the contact-factory note when there is no critical speed),
// the notes of hubs outside their bore range (gear drive side first), the
// tube material code and the cautions, in the order the quote prints them.
// The notes list then counts as printed (NoteCount).
void CompleteQuote(const Session& session, SelectionState& state);

// The one-time print instruction shown once the first quote is written.
inline constexpr const char* kPrintHint =
    "Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote";

void IssueQuote(Session& session, SelectionState& state, Services& services);

}  // namespace korvash
