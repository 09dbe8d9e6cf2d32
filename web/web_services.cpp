/*
 * Records each message with its title for the answer, answers every question No, leaves manual
 * selection unpicked, and builds today's date from a fixed English month table.
 */
#include "web/web_services.h"

#include <array>
#include <ctime>

#include "korvash_version.h"

namespace korvash::web {

int WebServices::showMessage(const std::string& text, Buttons buttons, Icon, const std::string& title) {
  messages_.push_back({title.empty() ? std::string(kProgramTitle) : title, text});
  // Only an Ok-only message gets kAnswerOk; any other button set gets kAnswerNo, so a question
  // never proceeds.
  return buttons == Buttons::Ok ? kAnswerOk : kAnswerNo;
}

std::optional<int> WebServices::showManualSelection(const Session&) { return std::nullopt; }

ProgramVersion WebServices::programVersion() const {
  return {build::kVersionMajor, build::kVersionMinor, build::kVersionPatch};
}

std::string WebServices::CLocaleToday() {
  // Written out rather than through strftime, whose month names follow the
  // process's locale.
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r gives tm_mon as 0 to 11, indexing kMonths directly, and tm_year counted from 1900,
  // so 126 prints as 2026.
  localtime_r(&now, &local);
  return std::to_string(local.tm_mday) + " " + kMonths[static_cast<size_t>(local.tm_mon)] + " " +
         std::to_string(local.tm_year + 1900);
}

}  // namespace korvash::web
