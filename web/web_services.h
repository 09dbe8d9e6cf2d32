#pragma once
// The services of the web front end: nothing is shown and nothing is written.
// Every message is kept in order for the answer, questions are answered No, the
// manual selection window closes without a pick, the weights view and the
// open-document call do nothing. Numbers and today's date take the C
// locale's form whatever the server's locale (a period, no digit grouping),
// so every copy of the service gives the same answer for the same job, and
// the answer the command line gives under the C locale.

#include <string>
#include <vector>

#include "core/job/services.h"

namespace korvash::web {

// The C locale's markers: a period, and no group separator.
inline const LocaleMarkers kCLocaleMarkers{".", ""};

struct WebMessage {
  std::string title;
  std::string text;
};

class WebServices : public Services {
 public:
  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override;
  std::optional<int> showManualSelection(const Session& session) override;
  void showWeights(const WeightTableData&) override {}
  void beep() override { ++beeps_; }
  void focusNextField() override {}
  // No program folder: the service keeps no files.
  std::string programFolder() const override { return {}; }
  ProgramVersion programVersion() const override;
  std::string todayText() const override { return today_; }
  LocaleMarkers localeMarkers() const override { return kCLocaleMarkers; }
  int openDocument(const std::string&) override { return kOpenStarted; }

  const std::vector<WebMessage>& messages() const { return messages_; }
  int beeps() const { return beeps_; }

 private:
  std::vector<WebMessage> messages_;
  std::string today_ = CLocaleToday();
  int beeps_ = 0;

 public:
  // Today in the C locale's short form, local time: "13 Dec 2026".
  static std::string CLocaleToday();
};

}  // namespace korvash::web
