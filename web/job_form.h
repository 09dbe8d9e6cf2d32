#pragma once
// The job as the web page and the API send it: what a user types and picks
// in the main window and the two data windows, under the job record's field
// names. A JSON job goes into a fresh job record through the same entry rules
// the windows call, in the windows' order, so the service refuses what the
// windows refuse and derives what they derive (unit conversions, the fan
// speed from a ratio, a forced service factor).

#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/front/job_start.h"
#include "core/job/session.h"
#include "web/web_services.h"

namespace korvash::web {

// Bounds of a JSON job, before any entry rule sees it. Every job the table of
// limits allows fits well inside them, even with every text sent as \uXXXX
// escapes.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;
inline constexpr int kMaxJsonDepth = 4;

// The main window's "Select shaft with no lockout speed", beside the job's
// fields: a session file has no line for it.
inline constexpr std::string_view kNoLockoutKey = "NoLockout";

struct JobRefusal {
  std::string field;    // the job field, as the schema names it
  std::string label;    // its caption on the page
  std::string value;    // the value as sent
  std::string allowed;  // what the rule that refused it takes, in the unit chosen
  std::string message;  // what the window says about it (may be empty)
  std::string detail;   // the page's own sentence: the field's caption and what it takes
};

struct JobReading {
  enum class Outcome { Entered, Malformed, Refused };
  Outcome outcome = Outcome::Malformed;
  std::string error;  // Malformed: why
  JobRefusal refusal;
  AnalysisSettings settings;
  HiddenCodeTexts texts;  // the PO and phone boxes' texts, for the hidden codes
  bool noLockout = false;
};

// A JSON job entered into session and state, which StartFreshJob has prepared.
// Messages of the entry rules go to services. A key given twice makes the job
// malformed: the job would be ambiguous.
JobReading EnterJsonJob(std::string_view body, Session& session, WebServices& services);

// A session file (the 32 lines) read as the command line reads it.
JobReading EnterSessionJob(std::string_view body, Session& session, SelectionState& state, WebServices& services);

// The way back: the record's fields as a JSON job that enters the same
// record again (numbers in the unit the record keeps beside them). The flags
// the windows decide (done, two speed) are left to the entry rules.
std::string JobFieldsJson(const Session& session);

// GET /api/job-schema: the sections, their fields with kind, unit, lists, the
// limits of the rules that refuse a value (in every unit the field takes),
// help texts and required marks, the options beside the job.
std::string JobSchemaJson();

// The greatest nesting of objects and arrays in a JSON text (strings skipped).
int JsonDepth(std::string_view text);

}  // namespace korvash::web
