// korvash-cli analysis: the speed analysis of a job's selection, as aligned
// text, JSON or an SVG chart. The job runs as `quote` runs it, but no quote
// file is written.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "core/analysis/analysis_json.h"
#include "core/analysis/analysis_text.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_analysis.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "core/front/job_start.h"

namespace korvash::cli {
namespace {

struct Options {
  std::string jobPath;
  bool json = false;
  std::string svgPath;
  AnalysisSettings settings;
};

bool parseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc{} && result.ptr == end;
}

// Nothing when the arguments are not understood (the reason is told).
bool parseOptions(const std::vector<std::string>& args, Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--svg" && hasValue) {
      options.svgPath = args[++i];
      if (options.svgPath.empty()) {
        Complain("--svg takes the name of the chart file, not an empty text");
        return false;
      }
    } else if (arg == "--supply" && hasValue) {
      const std::string& value = args[++i];
      if (value == "50") {
        options.settings.supply = SupplyChoice::Hz50;
      } else if (value == "60") {
        options.settings.supply = SupplyChoice::Hz60;
      } else {
        Complain("--supply takes 50 or 60, not " + QuoteLine(value));
        return false;
      }
    } else if (arg == "--min-speed" && hasValue) {
      double percent = 0;
      if (!parseNumber(args[++i], percent) || !(percent >= 0 && percent <= 100)) {
        Complain("--min-speed takes a percentage from 0 to 100, not " + QuoteLine(args[i]));
        return false;
      }
      options.settings.minDriveSpeedPercent = percent;
    } else if (options.jobPath.empty() && !arg.empty() && arg[0] != '-') {
      options.jobPath = arg;
    } else {
      Complain("cannot use the argument " + QuoteLine(arg));
      return false;
    }
  }
  if (options.jobPath.empty()) {
    Complain("no job file given");
    return false;
  }
  return true;
}

// Written whole: a reader of the chart sees the old one or the new one.
bool writeFile(const std::string& path, const std::string& content) {
  std::string reason;
  if (WriteWholeFile(path, content, PathKind::UserChosen, reason)) return true;
  Complain("cannot write " + ShowPath(path) + ": " + reason);
  return false;
}

}  // namespace

int RunAnalysisCommand(const std::vector<std::string>& args) {
  Options options;
  if (!parseOptions(args, options)) return kExitUsage;
  // A chart written over the job would destroy it.
  if (!options.svgPath.empty() && OutputIsAnInput(options.svgPath, {options.jobPath})) return kExitUsage;

  // Messages and the weights view go to standard error: standard output holds
  // the analysis alone, so that its JSON can be read as it stands.
  ConsoleServices services(ExecutableFolder(), stderr, stderr);
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);
  if (!OpenSession(session, options.jobPath, services)) return kExitFileFailure;
  const HiddenCodeTexts texts = PrepareOpenedJob(session, state);
  if (!(session.MotorDataDone && session.DSDataDone && RunInputsUsable(session))) {
    ReportIncompleteData(session, services);
    return kExitFileFailure;
  }
  // The run as "Select Driveshaft" makes it, stopping before the quote is
  // written; the quote's own last step then completes the figures.
  state.SkipOutput = true;
  RunSelection(session, state, services, texts.po, texts.phone);
  if (session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries) return kExitLimit;
  CompleteQuote(session, state);

  const SpeedAnalysis analysis = AnalyseSpeeds(session, state, options.settings);
  const std::string out = options.json ? AnalysisJson(analysis) : AnalysisReport(analysis, services.localeMarkers());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (!options.svgPath.empty() && !writeFile(options.svgPath, ChartSvg(DescribeChart(analysis)))) {
    return kExitFileFailure;
  }
  return kExitOk;
}

}  // namespace korvash::cli
