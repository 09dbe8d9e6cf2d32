#pragma once
// The "Speed Analysis" window: the interference chart, the margins and the
// lockout band table of the last successful run, with the two settings the
// analysis needs (supply frequency, minimum drive speed). The settings live
// in the program, not in the session file. The window is not modal: it stays
// open beside the main window and follows the job when the run is repeated.

#include <QDialog>

#include "core/analysis/speed_analysis.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "ui_speed_analysis_window.h"

namespace korvash {

class frmSpeedAnalysis : public QDialog {
  Q_OBJECT

 public:
  // settings: the program's analysis settings, changed by the window's boxes.
  frmSpeedAnalysis(const Session& session, const SelectionState& state, AnalysisSettings& settings,
                   const Services& services, QWidget* parent = nullptr);

  // Shows the analysis of the job as the records now hold it.
  void refresh();

  const SpeedAnalysis& analysis() const { return analysis_; }

 private:
  void settingsChanged();

  Ui::frmSpeedAnalysis ui;
  const Session& session_;
  const SelectionState& state_;
  AnalysisSettings& settings_;
  const Services& services_;
  SpeedAnalysis analysis_;
};

}  // namespace korvash
