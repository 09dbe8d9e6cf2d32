// The quote register window over 100,000 generated records, on the offscreen
// platform: from "File" / "Quote Register..." to the first painted window,
// and one search typed into the filter box until the table is painted again.
// Goal: the first paint under 300 ms, filtering without a visible stall.
//
// build/bin/register_window_bench   (the register is made once in /tmp, kept)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/register_fill.h"
#include "desktop/register_window.h"
#include "register/sqlite_register.h"
#include "tests/support/scripted_services.h"

namespace fs = std::filesystem;
using namespace korvash;

namespace {

constexpr long kRecords = 100000;
fs::path programFolder() { return fs::temp_directory_path() / "korvash-register-window-bench"; }

void BM_OpenAndPaint(benchmark::State& state) {
  ScriptedServices services(programFolder().string());
  Session session;
  for (auto _ : state) {
    frmRegister window(session, services, {});
    window.show();
    const QPixmap painted = window.grab();
    benchmark::DoNotOptimize(painted.cacheKey());
  }
}
BENCHMARK(BM_OpenAndPaint)->Unit(benchmark::kMillisecond);

void BM_TypeSearch(benchmark::State& state, const char* text) {
  ScriptedServices services(programFolder().string());
  Session session;
  frmRegister window(session, services, {});
  window.show();
  auto* search = window.findChild<QLineEdit*>("txtSearch");
  auto* table = window.findChild<QTableView*>("tblQuotes");
  for (auto _ : state) {
    search->setText(QString::fromUtf8(text));
    const QPixmap painted = table->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    state.PauseTiming();
    search->clear();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_TypeSearch, common, "tulsa")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeSearch, rare, "Chłodnie 4711")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fs::create_directories(programFolder());
  std::string problem;
  if (!bench::MakeRegister((programFolder() / kRegisterFileName).string(), kRecords, problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
