// The team register on a PostgreSQL 15 server of its own (started as the
// tests start theirs, with commits that wait for the disk as on a real
// server) at 100,000 generated records: the first page newest first, the
// searches of the register file's benchmark, a page far down, connecting,
// and recording one quote, both as a quote run does (connect, record) and
// on a register kept open (the desktop). Goals: list and search under 50 ms,
// recording under 10 ms.
//
// build/bin/pg_register_bench [--benchmark_...]
// The server's folder, /tmp/korvash-pg-bench, is made and filled once and
// kept; the server runs only while the benchmark does.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/analysis_json.h"
#include "core/analysis/speed_analysis.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "register/pg_register.h"
#include "register/quote_recording.h"
#include "tests/register/pg_test_server.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"

using namespace korvash;

namespace {

constexpr long kRecords = 100000;
constexpr const char* kDatabase = "bench";

test::PgTestServer* server = nullptr;

std::string connection() { return server->connection("anna", kDatabase); }

std::unique_ptr<PgRegister> openRegister() {
  PgOpening opening = OpenPgRegister(connection());
  if (!opening.reg) {
    std::fprintf(stderr, "%s\n", opening.result.message.c_str());
    std::exit(1);
  }
  return std::move(opening.reg);
}

// A quote of the sample job, with the bytes of its real quote file and
// analysis.
NewQuote sampleQuote() {
  test::SampleJob job = test::QuotableJob();
  ScriptedServices services(std::string("/tmp"));
  services.today = "03/14/2026";
  RunSelection(job.session, job.state, services, "", "");
  return QuoteOfRun(job.session, job.state, FDFText(job.session, job.state, services),
                    AnalysisJson(AnalyseSpeeds(job.session, job.state, {})), UtcNow());
}

// The records of the register file's benchmark: varied customers, places,
// models and motors.
bool fill(PgRegister& reg, long have, long count) {
  static const char* const kCustomers[] = {"Acme Cooling", "Łódź Chłodnie", "Nordic Towers AB", "Gulf Coast Chemicals",
                                           "Riverbend Power", "Keystone Refining", "Sierra Data Centers",
                                           "Hanse Kühltechnik", "Pampas Agro", "Outback Minerals"};
  static const char* const kTowns[] = {"Tulsa, OK", "Łódź", "Göteborg", "Baton Rouge, LA", "Dayton, OH",
                                       "Pittsburgh, PA", "Reno, NV", "Bremen", "Rosario", "Kalgoorlie"};
  static const char* const kModels[] = {"TQ52 275M", "TQ60 425L", "TQ67 425L", "TQ67 600L", "TQ73 600X", "TQ83 800X"};
  NewQuote q = sampleQuote();
  std::vector<WaitingQuote> batch;
  for (long i = have; i < count; ++i) {
    const long k = i * 7919;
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
    batch.push_back({NewRecordUid(), q});
    if (batch.size() == 1000 || i + 1 == count) {
      std::vector<int64_t> ids;
      int added = 0;
      const RegisterResult r = reg.sendWaiting(batch, ids, added);
      if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return false;
      }
      batch.clear();
    }
  }
  return true;
}

void BM_ListFirstPage(benchmark::State& state) {
  auto reg = openRegister();
  std::vector<QuoteSummary> rows;
  for (auto _ : state) {
    int64_t total = 0;
    reg->count("", total);
    reg->list("", 0, 200, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ListFirstPage)->Unit(benchmark::kMillisecond);

// A text typed: counted, then its first page listed, as the window does.
void BM_Search(benchmark::State& state, const char* text) {
  auto reg = openRegister();
  std::vector<QuoteSummary> rows;
  int64_t total = 0;
  for (auto _ : state) {
    reg->count(text, total);
    reg->list(text, 0, 200, rows);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["matches"] = static_cast<double>(total);
}
BENCHMARK_CAPTURE(BM_Search, rare, "Chłodnie 4711")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, common, "tulsa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, model, "TQ67 600L")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, short_text, "ok")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_letter, "o")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_letters_everywhere, "rp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, two_letters_nowhere, "zq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, short_and_long, "ok tulsa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, short_everywhere_and_long, "1 TQ67")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, nothing, "zzzzzz")->Unit(benchmark::kMillisecond);

void BM_ListDeepPage(benchmark::State& state) {
  auto reg = openRegister();
  std::vector<QuoteSummary> rows;
  for (auto _ : state) {
    reg->list("", 90000, 200, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ListDeepPage)->Unit(benchmark::kMillisecond);

void BM_OpenRegister(benchmark::State& state) {
  for (auto _ : state) {
    auto reg = openRegister();
    benchmark::DoNotOptimize(reg.get());
  }
}
BENCHMARK(BM_OpenRegister)->Unit(benchmark::kMillisecond);

// As a quote run: connect, check the schema, one transaction; the record
// waits for the server's disk.
void BM_RecordQuote(benchmark::State& state) {
  NewQuote q = sampleQuote();
  q.facts.customer = "Benchmark Cooling";
  for (auto _ : state) {
    auto reg = openRegister();
    int64_t id = 0;
    const RegisterResult r = reg->record(q, id);
    if (!r.ok()) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_RecordQuote)->Unit(benchmark::kMillisecond);

// As the desktop program: on the register it keeps open.
void BM_RecordQuoteOnOpenRegister(benchmark::State& state) {
  NewQuote q = sampleQuote();
  q.facts.customer = "Benchmark Cooling";
  auto reg = openRegister();
  for (auto _ : state) {
    int64_t id = 0;
    const RegisterResult r = reg->record(q, id);
    if (!r.ok()) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_RecordQuoteOnOpenRegister)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string reason;
  if (!test::PgTestServer::Available(reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    return 1;
  }
  try {
    test::PgTestServer::Options options;
    options.durable = true;
    options.keptFolder = "/tmp/korvash-pg-bench";
    test::PgTestServer kept(options);
    server = &kept;
    try {
      kept.admin(std::string("CREATE DATABASE ") + kDatabase + " OWNER korvash_owner ENCODING 'UTF8' TEMPLATE template0");
    } catch (const std::exception&) {
      // made by an earlier run
    }
    PgMigration done;
    if (const RegisterResult r = MigratePgRegister(kept.connection("korvash_owner", kDatabase), done); !r.ok()) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      return 1;
    }
    {
      auto reg = openRegister();
      int64_t have = 0;
      reg->count("", have);
      if (have < kRecords) {
        if (!fill(*reg, have, kRecords)) return 1;
        // As the server's autovacuum leaves a table it has caught up with.
        kept.admin("VACUUM ANALYZE korvash.quotes", kDatabase);
      }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // What the recording benchmarks added goes again, for the next run.
    kept.admin("DELETE FROM korvash.quotes WHERE customer = 'Benchmark Cooling'", kDatabase);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
