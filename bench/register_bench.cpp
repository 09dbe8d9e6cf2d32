// The quote register at 100,000 generated records: the first page newest
// first, searches (rare, common, texts of one and two characters alone and
// beside longer words), the count, opening the file,
// and recording one quote as "Select Driveshaft" does. Goals: list and search
// under 50 ms, recording under 5 ms.
//
// build/bin/register_bench [--benchmark_...]            (register in $TMPDIR or /tmp, made once, kept)
// build/bin/register_bench --make PATH COUNT            (only make a register, for looking at the window)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/register_fill.h"
#include "core/analysis/speed_analysis.h"
#include "core/engine/selection_run.h"
#include "core/files/whole_file.h"
#include "register/quote_recording.h"
#include "register/sqlite_register.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"

namespace fs = std::filesystem;
using namespace korvash;

namespace {

constexpr long kRecords = 100000;

std::string& registerPath() {
  static std::string path = (fs::temp_directory_path() / "korvash-register-bench-100000.sqlite3").string();
  return path;
}

std::unique_ptr<QuoteRegister> openRegister() {
  RegisterOpening opening = OpenSqliteRegister({registerPath(), true});
  if (!opening.reg) {
    std::fprintf(stderr, "%s\n", opening.result.message.c_str());
    std::exit(1);
  }
  return std::move(opening.reg);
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

// A text typed: counted, then its first page listed, as the window does. The
// register keeps what the last text found for the next call with the same
// text; a space more at the end (the same words) makes each round a new text.
void BM_Search(benchmark::State& state, const char* text) {
  auto reg = openRegister();
  std::vector<QuoteSummary> rows;
  int64_t total = 0;
  const std::string texts[] = {text, std::string(text) + " "};
  size_t round = 0;
  for (auto _ : state) {
    const std::string& typed = texts[round++ % 2];
    reg->count(typed, total);
    reg->list(typed, 0, 200, rows);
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

// What recording adds to a quote: open the register, the analysis JSON, one
// transaction, and closing it, which folds the log into the file with two
// syncs of the disk (wall time; little of it CPU).
void BM_RecordQuote(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "korvash-register-bench-quote";
  fs::create_directories(folder);
  test::SampleJob job = test::QuotableJob();
  job.session.CustName = "Benchmark Cooling";
  job.session.Location = "Tulsa, OK";
  job.session.CustPO = "PO 1";
  ScriptedServices services(folder.string());
  RunSelection(job.session, job.state, services, "", "");  // writes KORVASH.fdf there
  std::string fdf, reason;
  if (!ReadWholeFile((folder / "KORVASH.fdf").string(), kSessionFileLimit, PathKind::UserChosen, fdf, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) {
    const RecordingOutcome outcome =
        RecordIssuedQuote({registerPath(), true}, job.session, job.state, fdf, AnalyseSpeeds(job.session, job.state, {}));
    if (!outcome.recorded) state.SkipWithError(outcome.message.c_str());
  }
}
BENCHMARK(BM_RecordQuote)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    std::string problem;
    if (!bench::MakeRegister(argv[2], std::atol(argv[3]), problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
    return 0;
  }
  std::string problem;
  if (!bench::MakeRegister(registerPath(), kRecords, problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
