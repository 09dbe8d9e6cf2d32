#pragma once
// The batch test harness: selection cases from a comma-separated file, one
// model designation per case. One piece of code serves the headless front end
// and the desktop's hidden test command. It reads in two passes, each in
// constant memory: the read phase reads and checks every line (its messages
// come then), and only then is the output created and the cases run, so an
// output that is the input loses nothing. The desktop can cap the count at the
// size of its table.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/files/whole_file.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

inline constexpr const char* kBatchInputName = "Program Testing.csv";
inline constexpr const char* kBatchOutputName = "Program Testing Output.csv";
inline constexpr const char* kBatchReadFailure = "There was an error in reading/writing the files.  Files will close";
inline constexpr size_t kMaxCaseCells = 8;
inline constexpr long kDesktopCaseRows = 301;

struct BatchCase {
  long line = 0;                   // line number in the input, from 1
  std::vector<std::string> cells;  // as written, spaces included; at most eight
};

// Pulls the cases of a case file one at a time. A line is a case when its
// first character passes the whole-number check (a digit or "+"; a leading
// comma shows that check's hint); it is cut into cells at its commas, each
// comma ending one cell, so text after the last comma is not a cell.
class CaseReader {
 public:
  // showMessages false: the run phase's second reading, which repeats no
  // message of the first.
  CaseReader(std::istream& in, Services& services, bool showMessages = true);

  // The next case, or nothing at the end of the input. A line with a ninth
  // cell, a line longer than 64 KB (nothing more of it is read), or input
  // that cannot be read, is a read failure: the harness's
  // message is shown, the failing line's case is still given with the eight
  // cells it got, and nothing after it is read.
  std::optional<BatchCase> next();

  // As next(), into a case kept from call to call: true when a case was read.
  bool next(BatchCase& into);

  // As next(), without making the case's cells: true when a case was read.
  // The read phase only counts the cases.
  bool skip();

  bool failed() const { return failed_; }
  // What failed and where, for a message naming the file.
  const std::string& failure() const { return failure_; }

 private:
  void fail(std::string reason);
  void failTooManyCells();
  // Reads up to the next case; its cells go into into when it is not null.
  bool read(BatchCase* into);

  std::istream& in_;
  BoundedLineReader lines_;
  Services& services_;
  bool showMessages_;
  long lineNumber_ = 0;
  bool failed_ = false;
  std::string failure_;
};

// Puts cells 0 to 5 into the job: motor power, motor speed, span, fan blades,
// fan speed (with the ratio that follows from it) and service factor, each read
// by locale conversion. A case that cannot be run changes nothing and gives its
// reason, naming the cell: a cell missing or not a number, a power, speed, span
// or fan speed not above 0, a value beyond its line of the table of limits (the
// blade count rounded half to even first), speeds whose ratio is out of range
// (the fan speed's value named).
std::optional<std::string> ApplyCase(const BatchCase& batchCase, Session& session, const LocaleMarkers& markers);

// The model designation of the selection just run: the series' model prefix,
// the tube diameter in hundredths of an inch, and the designation letter of the
// selected tube and its own material.
std::string CaseResultLine(const Session& session, SelectionState& state);

struct BatchSummary {
  long cases = 0;            // cases read and written
  long invalidCases = 0;     // of which could not be run
  bool readFailed = false;   // a read failure ended the input early
  std::string readFailure;   // what failed, when readFailed
  bool limitReached = false; // more cases followed the case limit and were not read
};

// The read phase: reads every line of in (at most caseLimit cases, and
// whether one more follows), showing the comma hint and the read-failure
// message; gives the number of cases to run and any read failure.
BatchSummary CheckCases(std::istream& in, Services& services, std::optional<long> caseLimit);

// The run phase: rewinds in and runs the plan's cases into out, showing no
// read message again (unless the input changed between the two readings).
BatchSummary RunCases(std::istream& in, std::ostream& out, const BatchSummary& plan, Session& session,
                      SelectionState& state, Services& services, const std::string& poText,
                      const std::string& phoneText);

// Both phases over a seekable stream. Runs every case of in, in order, with SkipOutput set, and writes one line per
// case to out, CRLF: the model designation, or "Invalid case: " and the reason
// for a case that cannot be run. Fields not in a case carry over from the
// previous one. poText and phoneText are the texts the hidden-mode codes are
// read from. With caseLimit, at most that many cases are read.
BatchSummary RunBatch(std::istream& in, std::ostream& out, Session& session, SelectionState& state,
                      Services& services, const std::string& poText, const std::string& phoneText,
                      std::optional<long> caseLimit = std::nullopt);

// The desktop's hidden test command: the cases of "Program Testing.csv" in the
// program folder, at most as many as the desktop's table holds, into "Program
// Testing Output.csv" beside it, which is replaced whole at the end (a link
// there is replaced, not followed). An input that cannot be opened (or is not
// a regular file) shows the harness's message and leaves an empty output; an
// output that cannot be written, and cases beyond the table, are reported.
BatchSummary RunProgramTesting(Session& session, SelectionState& state, Services& services,
                               const std::string& poText, const std::string& phoneText);

}  // namespace korvash
