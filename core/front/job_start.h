#pragma once
// How a job starts, in one place for the desktop program, the headless front
// end and the tests, so that all three run a job from exactly the same
// records.

#include <string>

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// Start-up of the records the program holds for its whole life (fresh ones):
// the version text, the unit defaults, service factor 2 when none is set and
// the tube tables filled, as the main window holds the job before the user
// has typed anything.
void StartFreshJob(Session& session, SelectionState& state, const Services& services);

// The texts of the PO and phone boxes, from which a run reads the hidden-mode
// codes.
struct HiddenCodeTexts {
  std::string po;
  std::string phone;
};

// What the main window's load does to a job read from a session file before it
// can run: a service factor of 0 becomes 2, the tube tables are filled again.
// Returns the PO and phone texts the boxes then show: copies, since the run
// rewrites CustPO.
HiddenCodeTexts PrepareOpenedJob(Session& session, SelectionState& state);

}  // namespace korvash
