#pragma once
// The whole-domain sweep: seeded random jobs over every range the data
// windows accept, each run through the selection with its quote, and checked
// with the job checks. Job i of a seed is the same job on every machine, so a
// reported job can be run again on its own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/job/session.h"

namespace korvash::sweep {

struct SweepFigures {
  long jobs = 0;
  long quotes = 0;        // quote files written and read back
  long tubeLimits = 0;    // runs that ended at "Tube Limit"
  long powerLimits = 0;   // runs that ended at "Power Limit"
  long band1800 = 0;      // motor speed in the 1800 rpm band
  long band1500 = 0;
  long nonStandard = 0;
  long metricSpans = 0;   // span typed in millimetres
  long kilowatts = 0;     // power typed in kilowatts
  long noBlades = 0;      // blade count 0: the blade-pass scan ran
  long manualRuns = 0;    // hidden manual selection mode
  long modulusOverrides = 0;
  long weightViews = 0;
  long lockoutNotes = 0;  // quotes that list lockout speeds
  long hubFlags = 0;      // runs with a bore outside its hub's range
  std::map<int, long> series;  // final series code -> jobs
  std::map<int, long> tubes;   // final tube index -> jobs
  long failedJobs = 0;
  std::vector<std::string> failures;  // "job N: problem", the first few
};

// Runs jobs first .. first + count - 1 of the seed in the given folder, which
// serves as the program folder (the quote file is written there).
SweepFigures RunSweep(uint64_t seed, long first, long count, const std::string& folder, size_t keepFailures = 20);

// What one job of a seed leaves behind: the quote file's bytes (empty when the
// run wrote none) and every message of the run, one "title: text" line each.
struct JobOutput {
  std::string quote;
  std::string messages;
};
JobOutput RunJob(uint64_t seed, long index, const std::string& folder);

// Job i of a seed as the generator makes it: the record a user's typing
// leaves (done flags set) and the PO and phone boxes' texts, from which the
// run reads the hidden codes. For front ends that run the job their own way.
struct GeneratedJob {
  Session session;
  std::string poText;
  std::string phoneText;
};
GeneratedJob MakeGeneratedJob(uint64_t seed, long index);

// The figures as a few lines of text.
std::string FiguresText(const SweepFigures& figures);

}  // namespace korvash::sweep
