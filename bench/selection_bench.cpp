// A full selection run without quote output, as the batch harness does it for
// every case of a test file.

#include <benchmark/benchmark.h>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "tests/support/scripted_services.h"

namespace korvash {
namespace {

// A typical job: 1800 rpm band, the tube enlarged once by a blade pass
// interaction, a bore that needs an oversize hub.
Session typicalJob() {
  Session session;
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2.0;
  session.DBSE = 100;
  session.FanBlades = 10;
  session.Ratio = 7.7;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorBore = 3.25;
  session.DriveBore = 1.875;
  session.MotorBoreUnits = "in";
  session.DBSEUnits = "in";
  session.MotorDataDone = true;
  session.DSDataDone = true;
  return session;
}

void BM_RunSelectionWithoutOutput(benchmark::State& bench) {
  Session session = typicalJob();
  SelectionState state;
  FillTubeTables(state);
  state.SkipOutput = true;
  ScriptedServices services(".");
  const std::string po = "4711";
  const std::string phone = "555 0100";
  for (auto _ : bench) {
    RunSelection(session, state, services, po, phone);
    benchmark::DoNotOptimize(state.TotalWR2);
    benchmark::ClobberMemory();
  }
  if (!services.messages.empty()) bench.SkipWithError("the typical job showed a message");
  bench.counters["tube"] = session.TubeIndex;
  bench.counters["series"] = session.SeriesCode;
}
BENCHMARK(BM_RunSelectionWithoutOutput);

}  // namespace
}  // namespace korvash

BENCHMARK_MAIN();
