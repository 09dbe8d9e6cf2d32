#include "core/engine/quote.h"

#include <algorithm>
#include <string>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/notes.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/text/numbers.h"

namespace korvash {
namespace {

constexpr const char* kContactFactoryNote = "C.F. = Contact Factory";
constexpr const char* kHubOutNote = "(C.F.)-Contact Tervane Gear Company for this size hub.";

// "whole or blank": a value that rounds to 0 stays empty.
std::string wholeOrBlank(double value) {
  std::string text = WholeText(value);
  return text == "0" ? std::string{} : text;
}

void lockoutNote(const Session& session, SelectionState& state) {
  state.NoteText.clear();
  if (session.FanBlades <= 0) return;
  state.LockoutSpeed = state.CritSpeed * session.Ratio / session.FanBlades;
  state.LockoutNeeded = false;
  const auto add = [&](const std::string& speed) {
    if (!state.NoteText.empty()) state.NoteText += " & ";
    state.NoteText += speed;
    state.LockoutNeeded = true;
  };
  // Each multiple is tested on its own: the 1X, 2X and 3X blade pass
  // frequencies reach the critical speed at these motor speeds.
  if (state.LockoutSpeed < session.MotorSpeed) add(WholeText(state.LockoutSpeed));
  if (state.LockoutSpeed < 2 * session.MotorSpeed) add(WholeText(state.LockoutSpeed / 2));
  if (state.LockoutSpeed < 3 * session.MotorSpeed) add(WholeText(state.LockoutSpeed / 3) + " RPM  ");
  if (state.LockoutNeeded) {
    WriteNotes(state,
               " Test the system within a range of +/- 10% at the following speed(s), and lock out the speed(s) "
               "that increase drive shaft vibration levels:" +
                   state.NoteText);
  }
}

void cautions(const Session& session, SelectionState& state) {
  if (session.SpeedRangeLow > 0 && session.SpeedRangeLow < 450) {
    WriteNotes(state, "Ensure the gear drive is allowed to run at the low speed of " +
                          wholeOrBlank(session.SpeedRangeLow) + " RPM.");
  }
  if (session.Reversing) {
    WriteNotes(state,
               "For reversing motors, ensure there is a delay built in so that the system comes to a stop before "
               "the motor is started in the reverse direction.");
  }
  if (session.TwoSpeed) {
    WriteNotes(state,
               "For two-speed motors, ensure there is a delay built in so that the speed drops below the low speed "
               "before the motor applies torque again.");
  }
  if (session.SFForced) WriteNotes(state, "Because starts per day is 10 or more, the Service Factor has been set to 2.5.");
  if (session.CustomMotorShaft) WriteNotes(state, "Custom sized motor shaft has been selected.");
  if (session.CustomDriveShaft) WriteNotes(state, "Custom sized gear input shaft has been selected.");
}

}  // namespace

void CompleteQuote(const Session& session, SelectionState& state) {
  if (state.CritSpeed != 0) {
    lockoutNote(session, state);
  } else {
    WriteNotes(state, kContactFactoryNote);
  }
  // The quote prints the gear drive's shaft before the motor's.
  if (state.DriveHubOut) WriteNotes(state, kHubOutNote);
  if (state.MotorHubOut) WriteNotes(state, kHubOutNote);
  state.TubeMaterialCode = SetTubeMtl(session.TubeIndex);
  cautions(session, state);
  // The list counts as printed: nothing can join it until the next run clears it.
  state.NoteCount = static_cast<int16_t>(std::max<size_t>(6, state.Notes.size() + 1));
}

void IssueQuote(Session& session, SelectionState& state, Services& services) {
  CompleteQuote(session, state);
  // A quote that was not written is neither announced nor opened; the print
  // instruction stays due for the first quote that is.
  if (!WriteFDFFile(session, state, services)) return;
  if (!state.PrintHintShown) {
    services.showMessage(kPrintHint, Buttons::Ok, Icon::None);
    state.PrintHintShown = true;
  }
  LaunchQuote(services);
}

}  // namespace korvash
