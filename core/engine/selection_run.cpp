#include "core/engine/selection_run.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/catalogue/components.h"
#include "core/catalogue/mass_elastic.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/checks.h"
#include "core/engine/hidden_modes.h"
#include "core/engine/hub.h"
#include "core/engine/manual_selection.h"
#include "core/engine/notes.h"
#include "core/engine/quote.h"
#include "core/engine/sizing.h"

namespace korvash {
namespace {

constexpr const char* kContactUs = "Contact Tervane Gear Company directly for this application.";
constexpr int kFewestBlades = 2;
constexpr int kMostBlades = 12;

bool usable(double value) { return std::isfinite(value) && value > 0; }

bool motorValuesUsable(const Session& session) { return usable(session.MotorSpeed) && usable(session.MotorHP); }

bool driveValuesUsable(const Session& session) {
  return usable(session.DBSE) && usable(session.FanSpeed) && usable(session.Ratio);
}

void reportMissing(bool motorDone, bool driveDone, int16_t fanBlades, Services& services) {
  if (!motorDone && !driveDone) {
    services.showMessage("Enter Motor Data and Gear Drive & Fan Data Before Proceeding", Buttons::Ok, Icon::Warning,
                         "Incomplete Data");
  } else if (motorDone && !driveDone) {
    if (fanBlades == 0) {
      services.showMessage("Number of fan blades was not entered.... TBD", Buttons::Ok, Icon::Information,
                           "Need Number of Fan Blades");
    } else {
      services.showMessage("Enter Gear Drive & Fan Data Before Proceeding", Buttons::Ok, Icon::Warning,
                           "Incomplete Data");
    }
  } else if (!motorDone && driveDone) {
    services.showMessage("Enter Motor Data Before Proceeding", Buttons::Ok, Icon::Warning, "Incomplete Data");
  }
}

// No blade count was given: try every usual count, tell the user which ones
// would put the blade pass frequency on the critical speed, and list them in a
// note. The blade pass frequency of 12 blades stays for the rest of the run.
void bladePassScan(const Session& session, SelectionState& state, Services& services) {
  for (int n = kFewestBlades; n <= kMostBlades; ++n) {
    state.BladePassFreq = n * session.FanSpeed;
    CheckCritical(session, state);
    if (state.CritType == 1) {
      const std::string count = std::to_string(n);
      const std::string type = std::to_string(state.CritType);
      services.showMessage("A fan with " + count + " blades will have a " + type + "X blade pass frequency issue.",
                           Buttons::Ok, Icon::Information, "Blade Pass Issue");
      if (!state.BladeIssueList.empty()) state.BladeIssueList += ", ";
      state.BladeIssueList += count + "(" + type + "X" + ")";
    }
  }
  WriteNotes(state, "The following number of fan blades will cause a blade pass frequency issue: " +
                        state.BladeIssueList);
  state.BladeScanList = state.BladeIssueList;
  state.BladeScanTube = session.TubeIndex;
}

// Enlarges the tube until it passes the frequency checks (and, when the user
// asked for it, needs no lockout). Each enlargement gives a larger index or 99,
// so the loop ends after at most one pass per tube. When the index becomes 99
// on a failed check, the last tube's diameter and critical speed stay.
void frequencyLoop(Session& session, SelectionState& state, Services& services, const LocaleMarkers& markers) {
  for (;;) {
    state.TubeOD = SetTubeOD(session.TubeIndex);
    state.CritSpeed = CriticalSpeed(state, session.TubeIndex, session.DBSE);
    state.BladeIssueList.clear();
    if (state.BladePassFreq == 0) bladePassScan(session, state, services);
    CheckCritical(session, state);
    if (!state.CritPass) {
      session.TubeIndex = IncreaseShaftSize(session, state, markers);
      if (session.TubeIndex != kNoTube) continue;
    }
    CheckForLockout(session, state);
    if (!state.LockoutNeeded || !state.NoLockout) return;
    session.TubeIndex = IncreaseShaftSize(session, state, markers);
    if (session.TubeIndex == kNoTube) return;
  }
}

int askAboutInteraction(const std::string& noteText, const char* gap, Services& services) {
  return services.showMessage("The model you have chosen has a frequency interaction issue.\r" + noteText + gap +
                                  "Would you like to choose a different model?",
                              Buttons::YesNo, Icon::None, "Frequency Issue");
}

// Hidden manual mode: the user picks the model; a pick with a frequency
// interaction is offered back until the user keeps one or none is found.
void manualLoop(Session& session, SelectionState& state, Services& services, const LocaleMarkers& markers) {
  while (session.ManualMode) {
    state.QuestionAnswer = 0;
    ClearNotes(state);
    if (const auto pick = services.showManualSelection(session)) ApplyManualChoice(session, *pick);
    state.TubeOD = SetTubeOD(session.TubeIndex);
    state.CritSpeed = CriticalSpeed(state, session.TubeIndex, session.DBSE);
    CheckCritical(session, state);
    if (state.CritType == 4) {
      const double p = (state.CritSpeed / session.MotorSpeed - 1) * 100;
      state.NoteText = "Within " + FixedText(p, 1, markers.decimal, false) + "% " + "of Motor Speed.";
      state.QuestionAnswer = static_cast<int16_t>(askAboutInteraction(state.NoteText, "\r", services));
    }
    if (state.CritType == 1) {
      // A blade pass interaction needs a frequency above 0, so p is finite.
      const double p = (state.CritSpeed / state.BladePassFreq - 1) * 100;
      state.NoteText = "Within " + FixedText(p, 1, markers.decimal, false) + "% " + "of 1X Blade Pass Frequency.";
      state.QuestionAnswer = static_cast<int16_t>(askAboutInteraction(state.NoteText, "\r\r", services));
    }
    if (state.QuestionAnswer == kAnswerYes) continue;
    if (state.QuestionAnswer == kAnswerNo) MSInteractionNotes(state);
    return;
  }
}

}  // namespace

bool RunInputsUsable(const Session& session) { return motorValuesUsable(session) && driveValuesUsable(session); }

void ReportIncompleteData(const Session& session, Services& services) {
  reportMissing(session.MotorDataDone, session.DSDataDone, session.FanBlades, services);
}

void SelectDriveshaft(Session& session, SelectionState& state, Services& services, const std::string& poText,
                      const std::string& phoneText) {
  state.SkipOutput = false;
  // A session file can carry done flags that its values contradict: a side
  // whose values cannot be run counts as not done.
  const bool motorDone = session.MotorDataDone && motorValuesUsable(session);
  const bool driveDone = session.DSDataDone && driveValuesUsable(session);
  if (motorDone && driveDone) {
    RunSelection(session, state, services, poText, phoneText);
  } else {
    reportMissing(motorDone, driveDone, session.FanBlades, services);
  }
}

void RunSelection(Session& session, SelectionState& state, Services& services, const std::string& poText,
                  const std::string& phoneText) {
  // Every figure below divides by or scales with these values.
  if (!RunInputsUsable(session)) return;

  const LocaleMarkers markers = services.localeMarkers();
  state.TubeMaterialCode = 0;

  if (auto po = StripManualCode(poText)) {
    session.ManualMode = true;
    session.CustPO = std::move(*po);
  } else {
    session.ManualMode = false;
  }
  const bool showWeights = IsWeightsCode(session.CustPO);
  if (const auto modulus = ModulusOverrideOf(phoneText, markers)) {
    session.ModulusOverride = *modulus;
    for (int16_t i = kSmallestTube; i <= kLargestTube; ++i) state.TubeModulus[static_cast<size_t>(i)] = *modulus;
  } else {
    session.ModulusOverride = 0;
  }

  ClearNotes(state);
  state.BladeScanList.clear();
  state.BladeScanTube = 0;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  state.BladePassFreq = session.FanBlades * session.FanSpeed;
  state.MotorTorque = session.MotorHP * 5252 / session.MotorSpeed * 12;

  DetermineFlex(session, state);
  DetermineTube(session, state);
  session.InitialSeries = session.SeriesCode;
  session.InitialTubeIndex = session.TubeIndex;

  frequencyLoop(session, state, services, markers);
  manualLoop(session, state, services, markers);

  CheckHubID(session, state, services);
  FlexProps(session, state);
  MassElastic(session, state);
  CalcMotorSF(session, state);
  if (showWeights) services.showWeights(session.WeightTable);

  if (session.TubeIndex == kNoTube) {
    services.showMessage(kContactUs, Buttons::Ok, Icon::Warning, "Tube Limit");
    return;
  }
  if (session.SeriesCode == kNoSeries) {
    services.showMessage(kContactUs, Buttons::Ok, Icon::None, "Power Limit");
    return;
  }
  if (state.SkipOutput) return;
  IssueQuote(session, state, services);
}

}  // namespace korvash
