// Every number the program writes (the quote's form data file, the speed
// analysis as text and JSON, its chart as SVG, the weights view) stays finite
// and short whatever the job holds within the table of limits: each number
// line at each end of its range (and at its floor), one at a time and in the
// combinations that stretch the motor to fan ratio furthest.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/analysis/analysis_json.h"
#include "core/analysis/analysis_text.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_analysis.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/catalogue/weight_view.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/session_file.h"
#include "core/front/job_start.h"
#include "core/job/field_limits.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"

namespace korvash {
namespace {

// The problems of one output: a non-finite word, or a number with more than
// 17 significant digits.
std::vector<std::string> numberProblems(const std::string& text) {
  std::vector<std::string> problems;
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"inf", "nan"}) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      const bool wordStart = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
      const bool wordEnd = at + 3 >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[at + 3]));
      if (wordStart && wordEnd) problems.push_back(text.substr(at, 3));
    }
  }
  // A run of digits with decimal markers inside it: its significant digits
  // are those from the first non-zero digit on.
  for (size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 ((text[end] == '.' || text[end] == ',') && end + 1 < text.size() &&
                                  std::isdigit(static_cast<unsigned char>(text[end + 1]))))) {
      ++end;
    }
    const std::string number = text.substr(i, end - i);
    std::string digits;
    for (const char c : number) {
      if (std::isdigit(static_cast<unsigned char>(c)) && (c != '0' || !digits.empty())) digits += c;
    }
    // Trailing zeros of a whole number are significant only as far as its
    // value needs them; a number of zeros alone is harmless.
    if (number.find_first_of(".,") == std::string::npos) {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    if (digits.size() > 17) problems.push_back(number);
    i = end;
  }
  return problems;
}

TEST(OutputNumbers, TheCheckFindsWhatItLooksFor) {
  EXPECT_EQ(numberProblems("speed: inf, x: NaN, info 12.5"), (std::vector<std::string>{"inf", "NaN"}));
  EXPECT_EQ(numberProblems("/V (1914.133333333333333)"), (std::vector<std::string>{"1914.133333333333333"}));
  EXPECT_EQ(numberProblems("10000000000000000905969664 and 1e25 and 1000000000000000000000000"),
            (std::vector<std::string>{"10000000000000000905969664"}));
  EXPECT_TRUE(numberProblems("0.000000000000000000012 1914.1333333333333").empty());
}

struct Extreme {
  SessionLine line;
  std::string text;  // the session line's text
};

// Every number line at 0, at its floor, just above its floor and at its
// highest.
std::vector<std::vector<Extreme>> extremes() {
  std::vector<std::vector<Extreme>> jobs;
  for (const FieldLimit& limit : FieldLimits()) {
    if (limit.kind != LineKind::Number) continue;
    for (const double value : {limit.lowest, limit.floor, limit.floor * 1.0000001, limit.highest}) {
      jobs.push_back({{limit.line, " " + RoundTripText(value, kPeriodLocale)}});
    }
  }
  // The ratio stretched both ways, from both ends of the motor speed.
  for (const char* motor : {" 1", " 100000"}) {
    for (const char* ratio : {" 0.1", " 1000"}) {
      jobs.push_back({{SessionLine::MotorSpeed, motor}, {SessionLine::Ratio, ratio}, {SessionLine::FanSpeed, " 0"}});
    }
  }
  jobs.push_back({{SessionLine::MotorSpeed, " 100000"}, {SessionLine::FanSpeed, " 1"}, {SessionLine::Ratio, " 0"},
                  {SessionLine::FanBlades, " 49"}, {SessionLine::DBSE, " 10000"}, {SessionLine::MotorHP, " 100000"}});
  return jobs;
}

std::string describe(const std::vector<Extreme>& job) {
  std::string text;
  for (const Extreme& e : job) text += "line " + std::to_string(static_cast<int>(e.line)) + " =" + e.text + "; ";
  return text;
}

TEST(OutputNumbers, NoOutputHoldsANonFiniteOrOverlongNumberAtAnyExtremeOfTheTable) {
  int quoted = 0;
  for (const auto& job : extremes()) {
    SCOPED_TRACE(describe(job));
    auto [base, state] = test::QuotableJob();
    // The line set in the session file, read as an opened job is read: the
    // table of limits admits exactly these values.
    std::string text = SessionText(base, kPeriodLocale);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    for (const Extreme& e : job) lines[static_cast<size_t>(e.line) - 1] = e.text;
    std::string edited;
    for (const auto& line : lines) edited += line + "\r\n";
    SessionReadError error;
    auto session = ParseSession(edited, base, kPeriodLocale, error);
    ASSERT_TRUE(session) << error.reason;
    ScriptedServices services("/tmp");
    const HiddenCodeTexts texts = PrepareOpenedJob(*session, state);
    if (!RunInputsUsable(*session)) continue;
    state.SkipOutput = true;
    RunSelection(*session, state, services, texts.po, texts.phone);
    if (session->TubeIndex == kNoTube || session->SeriesCode == kNoSeries) continue;
    CompleteQuote(*session, state);
    ++quoted;

    const SpeedAnalysis analysis = AnalyseSpeeds(*session, state, {});
    for (const auto& [name, output] : std::vector<std::pair<std::string, std::string>>{
             {"form data file", FDFText(*session, state, services)},
             {"analysis JSON", AnalysisJson(analysis)},
             {"analysis text", AnalysisReport(analysis, kPeriodLocale)},
             {"analysis text, comma machine", AnalysisReport(analysis, kCommaLocale)},
             {"chart SVG", ChartSvg(DescribeChart(analysis))},
             {"weights view", WeightsText(session->WeightTable, kPeriodLocale)}}) {
      EXPECT_EQ(numberProblems(output), std::vector<std::string>{}) << name;
    }
  }
  // The check must have seen quotes, not only runs that ended at a limit.
  EXPECT_GT(quoted, 20);
}

}  // namespace
}  // namespace korvash
