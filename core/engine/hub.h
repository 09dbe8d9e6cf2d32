#pragma once
// Hub bore check of the final series and the calculated service factor.

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

// MotorHubOut and DriveHubOut from the series' bore range; may show the
// large-bore message (series 83) and write the oversize-hub note.
void CheckHubID(const Session& session, SelectionState& state, Services& services);

// RatedTorque of the series and CalcSF, the service factor at which the series
// would just reach its rating.
void CalcMotorSF(const Session& session, SelectionState& state);

}  // namespace korvash
