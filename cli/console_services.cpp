#include "cli/console_services.h"

#include <array>
#include <utility>

#include "cli/system_locale.h"

namespace korvash {
namespace {

// A message may hold line breaks; on the console each message is one line.
std::string oneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  return line;
}

}  // namespace

ConsoleServices::ConsoleServices(std::string programFolder, std::FILE* messages, std::FILE* figures)
    : ScriptedServices(std::move(programFolder)), messages_(messages), figures_(figures) {
  markers = SystemLocaleMarkers();
  today = SystemShortDate();
}

int ConsoleServices::showMessage(const std::string& text, Buttons buttons, Icon, const std::string& title) {
  const std::string line = (title.empty() ? std::string(kProgramTitle) : title) + ": " + oneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), messages_);
  return buttons == Buttons::Ok ? kAnswerOk : kAnswerNo;
}

std::optional<int> ConsoleServices::showManualSelection(const Session&) { return std::nullopt; }

void ConsoleServices::showWeights(const WeightTableData& table) {
  const std::string text = WeightsText(table, markers);
  std::fwrite(text.data(), 1, text.size(), figures_);
  std::fflush(figures_);
}

int ConsoleServices::openDocument(const std::string&) {
  ++documentsOffered_;
  return 42;  // as a started viewer: the headless front end opens nothing
}

std::string WeightsText(const WeightTableData& table, const LocaleMarkers& markers) {
  struct Row {
    const char* caption;
    size_t first;  // columns first..last of the table are added up
    size_t last;
  };
  // The window's rows, top to bottom; the two totals add component groups.
  static constexpr std::array<Row, 9> kRows = {{
      {"Composite Hub", 0, 0},
      {"Spacer Tube", 1, 1},
      {"Spacers", 2, 2},
      {"Total Glued Assembly", 0, 2},
      {"Flex Disc", 3, 3},
      {"SS Drive Hub", 4, 4},
      {"SS Motor Hub", 5, 5},
      {"All Hardware", 6, 6},
      {"Total Assembly", 0, 6},
  }};
  const auto figure = [&](size_t row, const Row& r) {
    double sum = 0;
    for (size_t c = r.first; c <= r.last; ++c) sum += table[row][c];
    return fixedText(sum, 3, markers.decimal, false);
  };
  std::string text = "Component Weights & WR^2\n";
  for (const Row& r : kRows) {
    text += std::string(r.caption) + ": Weight " + figure(0, r) + ", WR^2 " + figure(1, r) + "\n";
  }
  return text;
}

}  // namespace korvash
