/*
 * Fills an SQLite quote register up to a wanted number of records. The selection runs once on the
 * sample job, and its quote file text and analysis JSON go into one quote. That quote's facts and
 * time are rewritten for each new record before it is recorded. A register that already holds
 * enough records is left as it is. A short register is filled on from its count, so customer,
 * phone and PO numbers carry on from where the earlier records stopped.
 */
#include "bench/register_fill.h"

#include <filesystem>

#include "core/analysis/analysis_json.h"
#include "core/analysis/speed_analysis.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "register/quote_recording.h"
#include "register/sqlite_register.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"

namespace korvash::bench {

bool MakeRegister(const std::string& path, long count, std::string& problem) {
  RegisterOpening opening = OpenSqliteRegister({path, true});
  if (!opening.reg) {
    problem = opening.result.message;
    return false;
  }
  QuoteRegister& reg = *opening.reg;
  int64_t have = 0;
  if (!reg.count("", have).ok()) return false;
  if (have >= count) return true;

  test::SampleJob job = test::QuotableJob();
  ScriptedServices services(std::filesystem::temp_directory_path().string());
  services.today = "03/14/2026";
  RunSelection(job.session, job.state, services, "", "");
  const std::string fdf = FDFText(job.session, job.state, services);
  const std::string analysis = AnalysisJson(AnalyseSpeeds(job.session, job.state, {}));

  static const char* const kCustomers[] = {"Acme Cooling", "Łódź Chłodnie", "Nordic Towers AB", "Gulf Coast Chemicals",
                                           "Riverbend Power", "Keystone Refining", "Sierra Data Centers",
                                           "Hanse Kühltechnik", "Pampas Agro", "Outback Minerals"};
  static const char* const kTowns[] = {"Tulsa, OK", "Łódź", "Göteborg", "Baton Rouge, LA", "Dayton, OH",
                                       "Pittsburgh, PA", "Reno, NV", "Bremen", "Rosario", "Kalgoorlie"};
  static const char* const kModels[] = {"TQ52 275M", "TQ60 425L", "TQ67 425L", "TQ67 600L", "TQ73 600X", "TQ83 800X"};
  // The time given here is empty; each record gets its own time in the loop.
  NewQuote q = QuoteOfRun(job.session, job.state, fdf, analysis, "");
  for (long i = have; i < count; ++i) {
    // With i = 1, k = 7919: customer 7919 % 10 = 9 (Outback Minerals 1), town 791 % 10 = 1 (Łódź),
    // model 79 % 6 = 1 (TQ60 425L), power 25 × (1 + 11) = 300, speed 1780 as 7919 % 3 = 2, span 60
    // + 79 = 139.
    const long k = i * 7919;  // spread the combinations
    // The month runs 01 to 12 from i % 12, with a leading zero below 10. The day is 10 to 18 from
    // i % 9, and the minute is 10 to 59. So i = 1 gives 2026-02-11T08:11:00Z and i = 10 gives
    // 2026-11-11T08:20:00Z.
    q.timeUtc = "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-1" +
                std::to_string(i % 9) + "T08:" + std::to_string(10 + i % 50) + ":00Z";
    q.facts.customer = std::string(kCustomers[k % 10]) + " " + std::to_string(i);
    q.facts.location = kTowns[(k / 10) % 10];
    q.facts.phone = "+1 555 " + std::to_string(1000000 + i);
    q.facts.po = "PO " + std::to_string(40000 + i);
    q.facts.model = kModels[(k / 100) % 6];
    q.facts.motorPower = 25.0 * static_cast<double>(1 + k % 12);
    q.facts.motorSpeed = (k % 3 == 0) ? 1480 : 1780;
    q.facts.span = 60.0 + static_cast<double>(k % 140);
    int64_t id = 0;
    const RegisterResult r = reg.record(q, id);
    if (!r.ok()) {
      problem = r.message;
      return false;
    }
  }
  return true;
}

}  // namespace korvash::bench
