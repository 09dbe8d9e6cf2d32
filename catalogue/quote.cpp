#include "catalogue/quote.h"

namespace korvash {

// Interim: the quote file writer replaces this body.
void IssueQuote(Session&, SelectionState&, Services&) {}

}  // namespace korvash
