#pragma once
// The services over Qt for the desktop program: modal message boxes, the
// manual selection and weights windows, the beep, Enter moving on like Tab, the
// program folder and version, today's date and the locale's number markers.

#include <functional>
#include <string>
#include <utility>

#include "core/job/services.h"

namespace korvash {

class QtServices : public Services {
 public:
  // The program folder is the executable's folder.
  QtServices() = default;
  // The program folder is the given folder (the user's data folder of an
  // installed program).
  explicit QtServices(std::string programFolder) : folder_(std::move(programFolder)) {}

  int showMessage(const std::string& text, Buttons buttons, Icon icon, const std::string& title = {}) override;
  std::optional<int> showManualSelection(const Session& session) override;
  void showWeights(const WeightTableData& table) override;
  void beep() override;
  void focusNextField() override;
  std::string programFolder() const override;
  ProgramVersion programVersion() const override;
  std::string todayText() const override;
  LocaleMarkers localeMarkers() const override;
  int openDocument(const std::string& path) override;

  // Called on the selection sheet the program fills for its own quote,
  // before a viewer opens it (the speed analysis page goes in there).
  void setSheetFinisher(std::function<void(const std::string&)> finisher) { sheetFinisher_ = std::move(finisher); }

 private:
  std::string folder_;
  std::function<void(const std::string&)> sheetFinisher_;
};

}  // namespace korvash
