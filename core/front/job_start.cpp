/*
 * Readies the session and tube tables for a run, either for a fresh job or for one read from a
 * session file; both paths turn a zero service factor into the default and fill the tube tables.
 */
#include "core/front/job_start.h"

#include "core/catalogue/tube_catalogue.h"
#include "core/front/front_rules.h"

namespace korvash {

void StartFreshJob(Session& session, SelectionState& state, const Services& services) {
  session.VersionText = BuildVersionText(services.programVersion());
  ApplyStartupDefaults(session);
  if (session.ServiceFactor == 0) session.ServiceFactor = kDefaultServiceFactor;
  FillTubeTables(state);
}

HiddenCodeTexts PrepareOpenedJob(Session& session, SelectionState& state) {
  if (session.ServiceFactor == 0) session.ServiceFactor = kDefaultServiceFactor;
  FillTubeTables(state);
  return {session.CustPO, session.PhoneNo};
}

}  // namespace korvash
