#pragma once
// The step both front ends take once a quote's form data file is written: one
// record in the register with the job, the file's bytes, the speed analysis
// of the run and the searchable columns. A register that cannot be written
// never stops the quote; the caller tells the user the message.

#include <cstdint>
#include <string>

#include "core/analysis/speed_analysis.h"
#include "core/job/session.h"
#include "register/quote_register.h"
#include "register/sqlite_register.h"

namespace korvash {

// The searchable columns of a finished run, in the units the job was typed in.
QuoteFacts FactsOfRun(const Session& session, const SelectionState& state);

// The record of a finished run; the session text is written with periods as
// decimal markers whatever the machine's, so that it means the same on any
// desktop.
NewQuote QuoteOfRun(const Session& session, const SelectionState& state, std::string fdfBytes,
                    std::string analysisJson, std::string timeUtc);

// The time now, ISO 8601 UTC ("2026-03-14T09:26:53Z").
std::string UtcNow();

struct RecordingOutcome {
  bool recorded = false;
  bool skipped = false;  // "Keep a register of quotes" is off
  int64_t id = 0;
  bool failed = false;   // the register could not be written
  std::string message;   // what the user must be told (a failure, or a damaged register moved aside); empty if nothing
};

// Opens the register at place and records the quote with the bytes of its
// form data file as the run wrote them (not read back from disk, where
// another quote into the same folder may have replaced them).
RecordingOutcome RecordIssuedQuote(const RegisterPlace& place, const Session& session, const SelectionState& state,
                                   std::string fdfBytes, const SpeedAnalysis& analysis);

}  // namespace korvash
