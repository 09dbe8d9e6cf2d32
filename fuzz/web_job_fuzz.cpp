// The web selector's JSON job reader takes any bytes a client sends. Any
// body: no crash, no hang; a job it enters holds only what the table of
// limits allows and runs; a refusal names a field and what it takes; a
// malformed body says why.
//
// Input: the request body, as the service receives it (up to 64 KB).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/selection_run.h"
#include "core/files/session_file.h"
#include "core/front/job_start.h"
#include "core/job/field_limits.h"
#include "fuzz/fuzz_support.h"
#include "web/job_form.h"

namespace korvash {
namespace {

using fuzz::Check;

// Every line of the job's session file is one the session reader takes: the
// entry rules keep the same limits as the file.
void CheckWithinLimits(const Session& session) {
  const std::string text = SessionText(session, kPeriodLocale);
  SessionReadError error;
  Check(ParseSession(text, Session{}, kPeriodLocale, error).has_value(),
        "an entered job's session file is refused at line " + std::to_string(error.line) + ": " + error.reason);
}

}  // namespace
}  // namespace korvash

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  web::WebServices services;
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);
  const web::JobReading reading = web::EnterJsonJob(body, session, services);
  switch (reading.outcome) {
    case web::JobReading::Outcome::Malformed:
      fuzz::Check(!reading.error.empty(), "a malformed body without a reason");
      break;
    case web::JobReading::Outcome::Refused:
      fuzz::Check(!reading.refusal.field.empty() && !reading.refusal.allowed.empty(),
                  "a refusal that names no field or no rule: " + fuzz::Printable(reading.refusal.field));
      break;
    case web::JobReading::Outcome::Entered:
      CheckWithinLimits(session);
      state.SkipOutput = true;
      RunSelection(session, state, services, reading.texts.po, reading.texts.phone);
      break;
  }
  return 0;
}
