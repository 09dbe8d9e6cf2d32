#pragma once
// The end of a selection run that produced a quotable model: write the quote
// form data file, show the one-time print instruction, open the quote.

#include "core/job/session.h"
#include "core/job/services.h"

namespace korvash {

void IssueQuote(Session& session, SelectionState& state, Services& services);

}  // namespace korvash
