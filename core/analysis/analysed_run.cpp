#include "core/analysis/analysed_run.h"

#include "core/files/session_file.h"

namespace korvash {

std::string JobValuesText(const Session& session, const std::string& poText, const std::string& phoneText,
                          bool noLockout) {
  // The session file's own text: every value exactly (numbers in their
  // shortest round-trip form), in one fixed form whatever the machine.
  std::string text = SessionText(session, kPeriodLocale);
  // Lengths first, so that no two different pairs of texts give one string.
  text += std::to_string(poText.size()) + ":" + poText + "\n";
  text += std::to_string(phoneText.size()) + ":" + phoneText + "\n";
  text += noLockout ? "no lockout\n" : "lockout allowed\n";
  return text;
}

AnalysedRun RecordAnalysedRun(const Session& session, const SelectionState& state, const std::string& poText,
                              const std::string& phoneText) {
  return {session, state, JobValuesText(session, poText, phoneText, state.NoLockout)};
}

bool RunMatchesJob(const AnalysedRun& run, const Session& session, const std::string& poText,
                   const std::string& phoneText, bool noLockout) {
  return run.jobValues == JobValuesText(session, poText, phoneText, noLockout);
}

}  // namespace korvash
