#pragma once
// The job as the desktop program holds it after start-up, before the user has
// typed anything: unit defaults, service factor 2, the tube tables filled.

#include "engine/session.h"
#include "ui/services.h"

namespace korvash {

void StartFreshJob(Session& session, SelectionState& state, const Services& services);

}  // namespace korvash
