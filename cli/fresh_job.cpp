#include "cli/fresh_job.h"

#include <string>

#include "engine/tube_catalogue.h"

namespace korvash {

void StartFreshJob(Session& session, SelectionState& state, const Services& services) {
  session = Session{};
  state = SelectionState{};
  const ProgramVersion version = services.programVersion();
  session.VersionText =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.revision);
  session.SpeedType = "Single";
  session.MotorKW = "";
  session.MotorShaftText = " ";
  session.MotorPowerUnits = "HP";
  session.MotorBoreUnits = "in";
  session.DriveKW = "";
  session.DBSEUnits = "in";
  session.DriveBoreUnits = "in";
  session.DriveShaftText = " ";
  session.ServiceFactor = 2;
  FillTubeTables(state);
}

}  // namespace korvash
