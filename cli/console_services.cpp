#include "cli/console_services.h"

#include <utility>

#include "core/catalogue/weight_view.h"
#include "core/files/whole_file.h"
#include "korvash_version.h"
#include "platform/system_locale.h"

namespace korvash {
namespace {

// A message may hold line breaks; on the console each message is one line.
// Every other control byte, and every byte that is not UTF-8, is escaped
// (SafeMessage): a message may carry a file's line or a path, which must not
// reach the terminal raw.
std::string oneLine(const std::string& raw) {
  const std::string text = SafeMessage(raw);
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
    : folder_(std::move(programFolder)),
      messages_(messages),
      figures_(figures),
      markers_(SystemLocaleMarkers()),
      today_(SystemShortDate()) {}

ProgramVersion ConsoleServices::programVersion() const {
  return {build::kVersionMajor, build::kVersionMinor, build::kVersionPatch};
}

int ConsoleServices::showMessage(const std::string& text, Buttons buttons, Icon, const std::string& title) {
  const ToldLine* found = nullptr;
  for (const ToldLine& t : told_) {
    if (!t.line.empty() && t.text == text && t.title == title) {
      found = &t;
      break;
    }
  }
  if (found == nullptr) {
    ToldLine& slot = told_[nextTold_];
    nextTold_ = (nextTold_ + 1) % told_.size();
    const std::string shownTitle = title.empty() ? std::string(kProgramTitle) : EscapeText(title, std::string::npos);
    slot = {title, text, shownTitle + ": " + oneLine(text) + "\n"};
    found = &slot;
  }
  std::fwrite(found->line.data(), 1, found->line.size(), messages_);
  return buttons == Buttons::Ok ? kAnswerOk : kAnswerNo;
}

std::optional<int> ConsoleServices::showManualSelection(const Session&) { return std::nullopt; }

void ConsoleServices::showWeights(const WeightTableData& table) {
  // The messages before the figures, also where both streams are one.
  if (figures_ != messages_) std::fflush(messages_);
  const std::string text = WeightsText(table, markers_);
  std::fwrite(text.data(), 1, text.size(), figures_);
  std::fflush(figures_);
}

int ConsoleServices::openDocument(const std::string&) {
  ++documentsOffered_;
  return kOpenStarted;  // as a started viewer: the headless front end opens nothing
}

}  // namespace korvash
