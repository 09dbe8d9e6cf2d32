#pragma once
// The "Speed Analysis" window: the interference chart, the margins and the
// lockout band table of the last successful run, with the two settings the
// analysis needs (supply frequency, minimum drive speed). The settings live
// in the program, not in the session file. The window is an ordinary window,
// not modal and not kept above the main window: it stays open beside it and
// follows the job when the run is repeated;
// once the job changes after the run it shows no figures until the next run.

#include <QDialog>

#include "core/analysis/speed_analysis.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "ui_speed_analysis_window.h"

class QPrinter;

namespace korvash {

class frmSpeedAnalysis : public QDialog {
  Q_OBJECT

 public:
  // session, state: the records as the analysed run left them.
  // settings: the program's analysis settings, changed by the window's boxes.
  frmSpeedAnalysis(const Session& session, const SelectionState& state, AnalysisSettings& settings,
                   Services& services, QWidget* parent = nullptr);

  // Shows the analysis of the run as the records hold it.
  void refresh();

  // false once the job differs from the job of the run: the figures give way
  // to "Run Select Driveshaft again to update the analysis".
  void setCurrent(bool current);
  bool isCurrent() const { return current_; }

  // Size and place: beside the owner where the screen has room for every
  // column of the table, otherwise against the screen's edge; never larger
  // than the screen's free area.
  void placeBeside(QWidget* owner);

  // The width that shows every column of the band table, each flag wrapped
  // on two lines at most.
  int widthForEveryColumn() const;

  // "Print...": the chart above, then the summary, margins and the band
  // table, over as many pages as the table needs.
  void printAnalysis(QPrinter& printer) const;

  // "Save Chart As...": SVG or PNG by the name's extension (SVG when it has
  // neither). false + reason when the file cannot be written.
  bool saveChart(const QString& path, std::string& reason) const;

  const SpeedAnalysis& analysis() const { return analysis_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void settingsChanged();
  void printCommand();
  void saveChartCommand();

  Ui::frmSpeedAnalysis ui;
  const Session& session_;
  const SelectionState& state_;
  AnalysisSettings& settings_;
  Services& services_;
  SpeedAnalysis analysis_;
  bool current_ = true;
};

}  // namespace korvash
