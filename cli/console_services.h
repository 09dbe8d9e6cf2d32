#pragma once
// The services of the headless front end: every message becomes one line
// "<title>: <text>" on the message stream, questions are answered No, the
// manual selection window closes without a pick, the weights view prints its
// figures, and no document is opened. Nothing is recorded, so a run of any
// length keeps its memory flat.

#include <array>
#include <cstdio>
#include <string>

#include "core/job/services.h"

namespace korvash {

class ConsoleServices : public Services {
 public:
  // messages: where message lines go; figures: where the weights view goes.
  ConsoleServices(std::string programFolder, std::FILE* messages, std::FILE* figures);

  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override;
  std::optional<int> showManualSelection(const Session& session) override;
  void showWeights(const WeightTableData& table) override;
  void beep() override {}
  void focusNextField() override {}
  std::string programFolder() const override { return folder_; }
  ProgramVersion programVersion() const override;
  std::string todayText() const override { return today_; }
  LocaleMarkers localeMarkers() const override { return markers_; }
  int openDocument(const std::string& path) override;

  // How many times the run asked to open a written quote.
  int documentsOffered() const { return documentsOffered_; }

 private:
  std::string folder_;
  std::FILE* messages_;
  std::FILE* figures_;
  LocaleMarkers markers_;
  std::string today_;
  int documentsOffered_ = 0;
  // The lines of the last few messages told: a batch tells the same limit
  // message thousands of times, and escaping it each time was a tenth of
  // the run. Round robin; a fixed size, so the memory stays flat.
  struct ToldLine {
    std::string title;
    std::string text;
    std::string line;
  };
  std::array<ToldLine, 4> told_;
  size_t nextTold_ = 0;
};

}  // namespace korvash
