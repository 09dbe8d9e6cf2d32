#pragma once
// Services without a display: records every message and window, answers
// questions and the manual selection window from queues. Used by the tests,
// the fuzz targets, the benchmarks and the sweep.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/job/services.h"

namespace korvash {

struct RecordedMessage {
  std::string text;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  std::string title;  // as shown: kProgramTitle when the caller gave none
};

class ScriptedServices : public Services {
 public:
  explicit ScriptedServices(std::string programFolder);

  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override;
  std::optional<int> showManualSelection(const Session& session) override;
  void showWeights(const WeightTableData& table) override;
  void beep() override { ++beeps; }
  void focusNextField() override { ++focusMoves; }
  std::string programFolder() const override { return folder; }
  ProgramVersion programVersion() const override { return version; }
  std::string todayText() const override { return today; }
  LocaleMarkers localeMarkers() const override { return markers; }
  int openDocument(const std::string& path) override;

  // Script: answers to Yes/No questions (No when empty) and picks of the manual
  // selection window (closed without a pick when empty).
  std::deque<int> answers;
  std::deque<std::optional<int>> manualPicks;
  int openResult = kOpenStarted;

  // Environment.
  std::string folder;
  ProgramVersion version;
  std::string today = "12/12/2026";
  LocaleMarkers markers = kPeriodLocale;

  // Record.
  std::vector<RecordedMessage> messages;
  std::vector<Session> manualWindows;  // the job as each manual window saw it
  std::vector<WeightTableData> weightViews;
  std::vector<std::string> openedDocuments;
  int beeps = 0;
  int focusMoves = 0;

  // Called for every message as it is shown (the headless front end prints it).
  std::function<void(const RecordedMessage&)> onMessage;
  // Called for every weights view (the headless front end prints it).
  std::function<void(const WeightTableData&)> onWeights;
};

}  // namespace korvash
