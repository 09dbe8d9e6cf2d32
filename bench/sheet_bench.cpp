// From the end of a selection run to the filled selection sheet on disk: the
// quote file written, read back, the form filled and written. The target is
// well under 100 ms, so that "Select Driveshaft" shows the sheet at once.
//
// Run from the program folder's copy: build/bin/sheet_bench (the form
// KORVASH.pdf lies beside it).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <qpdf/QPDF.hh>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "core/analysis/speed_analysis.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "tests/support/scripted_services.h"

namespace fs = std::filesystem;
using namespace korvash;

namespace {

fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A scratch program folder with the form in it, removed at the end.
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvash-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path = pattern;
    fs::copy_file(ProgramFolder() / "KORVASH.pdf", path / "KORVASH.pdf");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A complete job with the long notes: lockout speeds, reversing, two-speed.
Session Job() {
  Session s;
  s.VersionText = "3.0.6";
  s.CustName = "\u0141\u00F3d\u017A Ch\u0142odnie";
  s.Location = "Tulsa, OK";
  s.CustPO = "PO 44871";
  s.Quantity = 2;
  s.MotorHP = 100;
  s.MotorPowerUnits = "HP";
  s.MotorSpeed = 1785;
  s.SpeedType = "Two Speed";
  s.TwoSpeed = true;
  s.SpeedRangeLow = 400;
  s.Reversing = true;
  s.ServiceFactor = 2;
  s.NoStarts = 4;
  s.DBSE = 100;
  s.DBSEUnits = "in";
  s.FanBlades = 8;
  s.Ratio = 8;
  s.FanSpeed = s.MotorSpeed / s.Ratio;
  s.MotorBoreUnits = "in";
  s.MotorShaftText = "2.375 in";
  s.MotorBore = 2.375;
  s.DriveBoreUnits = "in";
  s.DriveShaftText = "1.875 in";
  s.DriveBore = 1.875;
  s.MotorDataDone = true;
  s.DSDataDone = true;
  return s;
}

// The job run once, without its output: each iteration below starts from here.
struct CalculatedJob {
  Session session = Job();
  SelectionState state;
  explicit CalculatedJob(Services& services) {
    FillTubeTables(state);
    state.SkipOutput = true;  // the run computes; the benchmarks write
    RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  }
};

// From the end of the run to the filled sheet on disk. With argument 1 the
// program's own addition joins in: the speed analysis made from the run and
// added as the sheet's third page in the filler's pass; the difference of the
// two is what the analysis adds to the quote (target: under 20 ms).
void BM_QuoteToFilledSheet(benchmark::State& bench) {
  const bool withAnalysis = bench.range(0) != 0;
  Folder folder;
  ScriptedServices services(folder.path.string());
  const CalculatedJob calculated(services);
  const std::string fdf = (folder.path / "KORVASH.fdf").string();
  const std::string sheet = (folder.path / kFilledSheetName).string();
  for (auto _ : bench) {
    SelectionState state = calculated.state;
    CompleteQuote(calculated.session, state);
    if (!WriteFDFFile(calculated.session, state, services)) bench.SkipWithError("quote not written");
    SheetPageAdder addAnalysis;
    if (withAnalysis) {
      addAnalysis = [analysis = AnalyseSpeeds(calculated.session, state, {})](QPDF& pdf, std::string& why) {
        return AddAnalysisPage(pdf, analysis, kPeriodLocale, why);
      };
    }
    std::string error;
    if (FillSheet(fdf, sheet, error, nullptr, PathKind::ProgramName, PathKind::ProgramName, {}, addAnalysis) !=
        FillStatus::Filled) {
      bench.SkipWithError(error.c_str());
    }
  }
}
BENCHMARK(BM_QuoteToFilledSheet)->ArgName("analysis")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The analysis and its page's content alone, without the PDF's read and write.
// A job run to its quote, with its speed analysis.
struct AnalysedJob {
  Folder folder;
  ScriptedServices services;
  CalculatedJob job;
  SpeedAnalysis analysis;
  AnalysedJob() : services(folder.path.string()), job(services) {
    CompleteQuote(job.session, job.state);
    analysis = AnalyseSpeeds(job.session, job.state, {});
  }
};

void BM_AnalysisAndPageContent(benchmark::State& bench) {
  AnalysedJob analysed;
  const CalculatedJob& job = analysed.job;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(AnalysisPageContent(AnalyseSpeeds(job.session, job.state, {}), kPeriodLocale, nullptr));
  }
}
BENCHMARK(BM_AnalysisAndPageContent)->Unit(benchmark::kMicrosecond);

// The chart's layout alone, from the finished analysis: the labels' places.
void BM_DescribeChart(benchmark::State& bench) {
  const AnalysedJob analysed;
  for (auto _ : bench) benchmark::DoNotOptimize(DescribeChart(analysed.analysis));
}
BENCHMARK(BM_DescribeChart)->Unit(benchmark::kMicrosecond);

// The page's content streams set in the form's own value font, as the filler
// sets them, from the finished analysis: the chart, the text and the table.
void BM_AnalysisPageContents(benchmark::State& bench) {
  const AnalysedJob analysed;
  const CalculatedJob& job = analysed.job;
  std::optional<SheetFont> font;
  {
    QPDF form;
    form.processFile((analysed.folder.path / "KORVASH.pdf").c_str());
    std::string error;
    font = SheetFont::FromPdfFont(
        form.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource), error);
    if (!font) {
      bench.SkipWithError(error.c_str());
      return;
    }
  }
  const SheetHeader header{job.session.CustName, job.session.Location, job.session.CustPO, "KX-220", "12/13/2026",
                           job.session.PhoneNo, {}};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(AnalysisPageContents(analysed.analysis, kPeriodLocale, &*font, header, sheet::kPageCount));
  }
}
BENCHMARK(BM_AnalysisPageContents)->Unit(benchmark::kMicrosecond);

void BM_FillSheet(benchmark::State& bench) {
  Folder folder;
  ScriptedServices services(folder.path.string());
  Session session = Job();
  SelectionState state;
  FillTubeTables(state);
  RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  const std::string fdf = (folder.path / "KORVASH.fdf").string();
  const std::string sheet = (folder.path / kFilledSheetName).string();
  for (auto _ : bench) {
    std::string error;
    if (!FillSelectionSheet(fdf, sheet, error)) bench.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_FillSheet)->Unit(benchmark::kMillisecond);

// The fill alone, in memory: the form's bytes and the quote already read.
// With argument 1 the customer's name is Greek and Cyrillic, letters beyond
// the form's own value font: the fill reads the installed DejaVu Sans and
// subsets it for the sheet, the rare path's cost.
void BM_FillForm(benchmark::State& bench) {
  Folder folder;
  ScriptedServices services(folder.path.string());
  Session session = Job();
  if (bench.range(0) != 0)
    session.CustName = "\u03A9\u03BC\u03AD\u03B3\u03B1 \u03A8\u03CD\u03BE\u03B7 \u2013 \u0416\u0443\u043A\u043E\u0432";
  SelectionState state;
  FillTubeTables(state);
  RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  std::string error, form, sheet;
  FdfDocument quote;
  if (!ReadFdfFile((folder.path / "KORVASH.fdf").string(), quote, error) ||
      !ReadWholeFile((folder.path / "KORVASH.pdf").string(), kFormFileLimit, PathKind::UserChosen, form, error)) {
    bench.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : bench) {
    if (FillForm(quote, form, "KORVASH.pdf", sheet, error) != FillStatus::Filled) bench.SkipWithError(error.c_str());
  }
  bench.counters["sheet_KB"] = static_cast<double>(sheet.size()) / 1000;
}
BENCHMARK(BM_FillForm)->ArgName("greek")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
