#include "core/engine/quote.h"

#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"

namespace korvash {

void IssueQuote(Session& session, SelectionState& state, Services& services) {
  // A quote that was not written is neither announced nor opened; the print
  // instruction stays due for the first quote that is.
  if (!WriteFDFFile(session, state, services)) return;
  if (!state.PrintHintShown) {
    services.showMessage("Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote",
                         Buttons::Ok, Icon::None);
    state.PrintHintShown = true;
  }
  LaunchQuote(services);
}

}  // namespace korvash
