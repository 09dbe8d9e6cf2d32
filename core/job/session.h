#pragma once
// The job record and the selection run's working record.
//
// Both are plain structures with public fields: every window and every engine
// procedure reads and writes them directly. Flags are bool; integers that the
// program treats as 16-bit stay int16_t so that every conversion into them keeps
// that range (see ui/numbers.h, ToInt16).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvash {

// Row 0: weights in lb, row 1: WR^2 in lb-in^2; columns are the component
// groups: composite hubs, spacer tube, spacers, flex discs, gear drive hub,
// motor hub, hardware.
using WeightTableData = std::array<std::array<double, 7>, 2>;

struct Session {
  std::string VersionText;
  bool CommaDecimal = false;
  double MotorHP = 0;        // hp
  double MotorSpeed = 0;     // rpm; the high speed of a two-speed or variable motor
  double DBSE = 0;           // distance between shaft ends, in
  double SpeedRangeLow = 0;  // rpm; 0 for a single-speed motor
  double MotorBore = 0;      // in; 0 when not given
  double DriveBore = 0;      // in; 0 when not given
  int16_t FanBlades = 0;
  int16_t NoStarts = 0;
  bool MotorDataDone = false;
  bool DSDataDone = false;
  double FanSpeed = 0;  // rpm
  double Ratio = 0;     // n for n:1
  std::string MotorKW;
  std::string MotorSpeedText;
  std::string DriveKW;
  std::string CustName;
  std::string CustPO;
  int16_t Quantity = 0;
  std::string MotorPowerUnits;  // "HP" or "kW"
  std::string MotorBoreUnits;   // "in" or "mm"
  std::string DBSEUnits;        // "in" or "mm"
  std::string DriveBoreUnits;   // "in" or "mm"
  bool Reversing = false;
  bool TwoSpeed = false;
  std::string PhoneNo;
  std::string Location;
  bool RFQ = false;
  double ServiceFactor = 0;
  std::string SpeedType;  // "Single", "Two Speed" or "Variable"
  int16_t TubeIndex = 0;  // 1..11; 99 = no tube fits
  int16_t SeriesCode = 0; // 52, 60, 67, 73, 83; 99 = beyond the largest series
  int16_t InitialSeries = 0;
  int16_t InitialTubeIndex = 0;
  bool CustomMotorShaft = false;
  bool SFForced = false;
  bool CustomDriveShaft = false;
  bool UserDataChecked = false;
  std::string MotorShaftText;
  std::string DriveShaftText;
  WeightTableData WeightTable{};
  std::string SessionFile;
  std::string PromptText;
  bool ManualMode = false;
  double ModulusOverride = 0;  // psi; 0 when no override code was given
};

// Tube property tables are indexed 1..11 by tube index; entry 0 is unused.
using TubeTable = std::array<double, 12>;

struct SelectionState {
  // Selection run
  double MotorTorque = 0;  // in-lb
  bool CritPass = false;
  double CritSpeed = 0;  // rpm
  int16_t CritType = 0;  // 0 none, 1 the 1X blade pass frequency, 4 the motor speed
  double BladePassFreq = 0;
  double TubeOD = 0;  // in
  bool StandardSpeed = false;
  bool MotorHubOut = false;
  bool DriveHubOut = false;
  double LockoutSpeed = 0;
  bool LockoutNeeded = false;
  bool NoLockout = false;
  double RatedTorque = 0;
  double CalcSF = 0;
  TubeTable TubeModulus{};
  TubeTable TubeWeight{};
  TubeTable TubeInertia{};
  // Notes[0] is note 1. Five places are always present; a sixth and later note
  // is appended rather than lost.
  std::vector<std::string> Notes = std::vector<std::string>(5);
  int16_t NoteCount = 1;  // number of the next note
  std::string NoteText;
  std::string BladeIssueList;
  // The blade scan as the run's note reports it, and the tube it was made
  // against: BladeIssueList is cleared again when the run enlarges the tube.
  std::string BladeScanList;
  int16_t BladeScanTube = 0;  // 0: no scan in this run
  int16_t QuestionAnswer = 0;
  bool SkipOutput = false;
  bool PrintHintShown = false;
  int16_t TubeMaterialCode = 0;

  // Component catalogue
  std::string BoltSize;
  std::string HexNutSize;
  std::string WasherSize;
  std::string FlexDiscPN;
  std::array<std::string, 100> FlexThickText{};  // indexed by series code
  double HubOD = 0;
  std::string SetScrewSize;
  std::string HWKitPN;
  std::string MaxTorqueText;
  std::string PeakTorqueText;
  std::string HubPNPrefix;
  std::string ModelPrefix;
  double OverallLength = 0;
  double TubeLength = 0;
  double SpacerLength = 0;
  double FlexDiscWeight = 0;
  double CompHubWeight = 0;
  double DriveHubWeight = 0;
  double MotorHubWeight = 0;
  double HardwareWeight = 0;
  double SpacersWeight = 0;
  double FlexDiscWR2 = 0;
  double CompHubWR2 = 0;
  double DriveHubWR2 = 0;
  double MotorHubWR2 = 0;
  double HardwareWR2 = 0;
  double SpacersWR2 = 0;

  // Mass-elastic totals
  double TotalWeight = 0;  // lb
  double TotalWR2 = 0;     // lb-in^2
};

}  // namespace korvash
