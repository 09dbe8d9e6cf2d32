#pragma once
// The run a speed analysis belongs to. The analysis is shown only for the job
// as it stood at its run: the records are kept as the run left them, and the
// job's values of that moment are compared with the job's values now, so any
// change after the run (typed, picked, set by a window's rule, or brought in
// by "Change User Data") is seen whatever path made it, and a change undone
// makes the analysis current again.

#include <string>

#include "core/job/session.h"

namespace korvash {

// Every value of the job that a run reads or the quote prints: the 32 values of
// the session file, the texts of the PO and phone boxes (their hidden codes
// change the run) and the choice of a shaft without a lockout speed. Two jobs
// with equal texts run alike.
std::string JobValuesText(const Session& session, const std::string& poText, const std::string& phoneText,
                          bool noLockout);

struct AnalysedRun {
  Session session;       // as the run left it
  SelectionState state;  // as the run left it
  std::string jobValues; // JobValuesText at the end of the run
};

// Taken at the end of a quoted run.
AnalysedRun RecordAnalysedRun(const Session& session, const SelectionState& state, const std::string& poText,
                              const std::string& phoneText);

// Whether the job as it now stands is the job the run was made for.
bool RunMatchesJob(const AnalysedRun& run, const Session& session, const std::string& poText,
                   const std::string& phoneText, bool noLockout);

// What the analysis shows in place of its figures once the job has changed.
inline constexpr const char* kRunAgainText = "Run Select Driveshaft again to update the analysis";

}  // namespace korvash
