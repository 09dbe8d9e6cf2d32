#include "cli/fresh_job.h"

#include "app/front_rules.h"
#include "engine/tube_catalogue.h"

namespace korvash {

// The same steps the main window takes at start-up, so that the headless
// front end reads and runs a job exactly as the desktop program does.
void StartFreshJob(Session& session, SelectionState& state, const Services& services) {
  session = Session{};
  state = SelectionState{};
  session.VersionText = BuildVersionText(services.programVersion());
  ApplyStartupDefaults(session);
  session.ServiceFactor = 2;
  FillTubeTables(state);
}

}  // namespace korvash
