#pragma once
// The services over Qt for the desktop program: modal message boxes, the
// manual selection and weights windows, the beep, Enter moving on like Tab, the
// program folder and version, today's date and the locale's number markers.

#include <functional>
#include <string>
#include <utility>

#include "core/job/services.h"
#include "sheet/sheet_filler.h"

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

  // Adds pages to the selection sheet the program fills for its own quote,
  // in the filler's pass (the speed analysis page goes in there).
  void setSheetPageAdder(SheetPageAdder addPages) { addPages_ = std::move(addPages); }
  // The bytes of the quote just written, which the sheet is filled from
  // (rather than the file read back, which another copy of the program may
  // have replaced since).
  void setQuoteData(std::function<std::string()> quoteData) { quoteData_ = std::move(quoteData); }

 private:
  std::string folder_;
  SheetPageAdder addPages_;
  std::function<std::string()> quoteData_;
};

}  // namespace korvash
