/*
 * Turns a finished run into a register record and writes it. RecordIssuedQuote opens the SQLite
 * register at place and stops early if opening failed or if recording is switched off. Otherwise
 * it builds the record through QuoteOfRun, which takes its searchable columns from FactsOfRun, and
 * records it. Notices from opening and from recording are gathered line by line into one message.
 * Exactly one of recorded, skipped and failed is set on return.
 */
#include "register/quote_recording.h"

#include <ctime>

#include "core/analysis/analysis_json.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"

namespace korvash {
namespace {

// Used as a divisor when power is not in HP: 10 becomes about 7.457.
constexpr double kKilowattsPerHp = 1.341;  // as the quote converts
constexpr double kMillimetresPerInch = 25.4;

// The lockout note as the quote prints it, without its place number.
std::string lockoutNoteOf(const SelectionState& state) {
  for (const std::string& note : state.Notes) {
    // Only the first note holding "lock out the" is used. Text before its first period followed by
    // two spaces is dropped, so "4.  lock out the range" gives "lock out the range".
    if (note.find("lock out the") == std::string::npos) continue;
    const size_t text = note.find(".  ");
    std::string body = text == std::string::npos ? note : note.substr(text + 3);
    while (!body.empty() && body.front() == ' ') body.erase(0, 1);
    while (!body.empty() && body.back() == ' ') body.pop_back();
    return body;
  }
  return {};
}

void add(std::string& message, const std::string& line) {
  if (line.empty()) return;
  if (!message.empty()) message += "\n";
  message += line;
}

}  // namespace

QuoteFacts FactsOfRun(const Session& session, const SelectionState& state) {
  QuoteFacts f;
  f.customer = session.CustName;
  f.location = session.Location;
  f.phone = session.PhoneNo;
  f.po = session.CustPO;
  // A critical speed of 0 gives the model "Contact Factory" instead of a designation.
  f.model = state.CritSpeed != 0 ? state.ModelPrefix + TubeDesignation(session.TubeIndex) : "Contact Factory";
  f.series = session.SeriesCode;
  f.tube = session.TubeIndex;
  const bool inches = session.DBSEUnits == "in";
  // When the units are not "in", the value is multiplied by 25.4, so 10 becomes 254 mm.
  f.span = inches ? session.DBSE : session.DBSE * kMillimetresPerInch;
  f.spanUnits = inches ? "in" : "mm";
  const bool hp = session.MotorPowerUnits == "HP";
  f.motorPower = hp ? session.MotorHP : session.MotorHP / kKilowattsPerHp;
  f.powerUnits = hp ? "HP" : "kW";
  f.motorSpeed = session.MotorSpeed;
  // For a single-speed motor lowSpeed is 0, which SearchBody treats as no low speed.
  f.lowSpeed = session.SpeedType == "Single" ? 0 : session.SpeedRangeLow;
  f.speedType = session.SpeedType;
  f.serviceFactor = session.ServiceFactor;
  f.criticalSpeed = state.CritSpeed;
  f.quantity = session.Quantity;
  f.lockoutNote = lockoutNoteOf(state);
  return f;
}

NewQuote QuoteOfRun(const Session& session, const SelectionState& state, std::string fdfBytes,
                    std::string analysisJson, std::string timeUtc) {
  NewQuote q;
  q.timeUtc = std::move(timeUtc);
  q.version = session.VersionText;
  q.sessionText = SessionText(session, kPeriodLocale);
  q.fdf = std::move(fdfBytes);
  q.analysisJson = std::move(analysisJson);
  q.facts = FactsOfRun(session, state);
  return q;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  // The fixed format yields 20 characters, well within the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

RecordingOutcome RecordIssuedQuote(const RegisterPlace& place, const Session& session, const SelectionState& state,
                                   std::string fdfBytes, const SpeedAnalysis& analysis) {
  RecordingOutcome out;
  RegisterOpening opening = OpenSqliteRegister(place);
  // Opening notices are reported whether or not the opening succeeded.
  for (const auto& notice : opening.notices) add(out.message, notice);
  if (!opening.reg) {
    out.failed = true;
    add(out.message, opening.result.message + " The quote has not been recorded.");
    return out;
  }
  QuoteRegister& reg = *opening.reg;
  // When recording is off, no record is written; opening notices already in message are still
  // returned.
  if (!KeepsRegister(reg)) {
    out.skipped = true;
    return out;
  }
  const RegisterResult result =
      reg.record(QuoteOfRun(session, state, std::move(fdfBytes), AnalysisJson(analysis), UtcNow()), out.id);
  // Notices are taken before the result is checked, so they reach the user on failure too.
  for (const auto& notice : reg.takeNotices()) add(out.message, notice);
  if (!result.ok()) {
    out.failed = true;
    add(out.message, result.message + " The quote has not been recorded.");
    return out;
  }
  out.recorded = true;
  return out;
}

}  // namespace korvash
