/*
 * Records each call first, then answers it from the script queues, front first. When a queue is
 * empty it falls back to a fixed answer: No for questions, no pick for the manual window.
 */
#include "tests/support/scripted_services.h"

#include <utility>

#include "korvash_version.h"

namespace korvash {

ScriptedServices::ScriptedServices(std::string programFolder)
    : folder(std::move(programFolder)),
      version{build::kVersionMajor, build::kVersionMinor, build::kVersionPatch} {}

int ScriptedServices::showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title) {
  // The title is stored as shown, so an empty title is recorded as kProgramTitle.
  RecordedMessage message{text, buttons, icon, title.empty() ? std::string(kProgramTitle) : title};
  messages.push_back(message);
  if (onMessage) onMessage(message);
  // An Ok-only message asks nothing, so it never takes an answer from the queue and always returns
  // kAnswerOk.
  if (buttons == Buttons::Ok) return kAnswerOk;
  if (answers.empty()) return kAnswerNo;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<int> ScriptedServices::showManualSelection(const Session& session) {
  manualWindows.push_back(session);
  // An empty queue means the window was closed without a pick.
  if (manualPicks.empty()) return std::nullopt;
  const auto pick = manualPicks.front();
  manualPicks.pop_front();
  return pick;
}

void ScriptedServices::showWeights(const WeightTableData& table) {
  weightViews.push_back(table);
  if (onWeights) onWeights(table);
}

int ScriptedServices::openDocument(const std::string& path) {
  openedDocuments.push_back(path);
  return openResult;
}

}  // namespace korvash
