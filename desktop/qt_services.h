#pragma once
// The services over Qt for the desktop program: modal message boxes, the
// manual selection and weights windows, the beep, Enter moving on like Tab, the
// program folder and version, today's date and the locale's number markers.

#include <functional>
#include <string>
#include <utility>

#include "core/analysis/speed_analysis.h"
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

  // The speed analysis whose page the selection sheet of the program's own
  // quote gets, in the filler's pass; asked only when a sheet is filled.
  void setSheetAnalysis(std::function<SpeedAnalysis()> analysis) { analysis_ = std::move(analysis); }
  // The bytes of the quote just written, which the sheet is filled from
  // (rather than the file read back, which another copy of the program may
  // have replaced since).
  void setQuoteData(std::function<std::string()> quoteData) { quoteData_ = std::move(quoteData); }

 private:
  std::string folder_;
  std::function<SpeedAnalysis()> analysis_;
  std::function<std::string()> quoteData_;
};

}  // namespace korvash
