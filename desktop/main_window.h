#pragma once
// The program's start window: the customer part of the job, the buttons that
// open the two data windows and start the selection, and the menus. It lives
// as long as the program; closing it ends the program without saving.

#include <QMainWindow>
#include <optional>

#include "core/analysis/analysed_run.h"
#include "core/analysis/speed_analysis.h"
#include "core/files/user_data.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "ui_main_window.h"

namespace korvash {

class frmFrontGUI : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the version text, shows the welcome window until it closes and puts
  // the unit defaults into the job record.
  frmFrontGUI(Session& session, SelectionState& state, Services& services, QWidget* parent = nullptr);

  // Makes the window show what the job record holds. Runs when the window is
  // first shown, and again after a session file has been opened.
  void load();

  // The speed analysis settings of this program run (never saved with a job);
  // the sheet's analysis page reads them too.
  const AnalysisSettings& analysisSettings() const { return analysisSettings_; }

  // Opens a session file as "&Open Previous Session" does once its dialog
  // has chosen the file: the program is started with one, or a file manager
  // opens one with it. A refused file is reported and leaves the job as it was.
  void openSessionFile(const std::string& path);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the controls and connects them; once.
  void build();

  // The session files, the user data file and the batch test harness enter
  // the window here.
  void saveSessionCommand();
  void openSessionCommand();
  void consultUserData();
  void changeUserDataCommand();
  void runTestCases();
  UserDataWindows userDataWindows();

  void focusEntered(QObject* control);
  void focusLeft(QObject* control);
  void selectAfterClick(QObject* control);
  void showServiceFactorEntry();

  void custNameLeft();
  void serviceFactorLeft();
  void quantityChanged();
  void motorDataSequence();
  void driveDataSequence();
  void motorButtonFocused();
  void driveButtonFocused();
  void selectDriveshaft();
  void showAbout();
  void showSpeedAnalysis();
  // After a run: the analysis is offered for a quoted run only, and an open
  // analysis window follows the job or closes with it.
  void analysisFollowsRun(bool quoted);
  // After any change that may have touched the job: the analysis stays on
  // offer while the job is the one its run was made for.
  void analysisFollowsJob();
  // Checks the job once the event being handled has done its work.
  void watchJobSoon();
  void showServiceFactorState();
  void focusReturnsTo(QWidget* button);

  Ui::frmFrontGUI ui;
  Session& session_;
  SelectionState& state_;
  Services& services_;
  bool built_ = false;
  bool loaded_ = false;
  AnalysisSettings analysisSettings_;
  class frmSpeedAnalysis* analysisWindow_ = nullptr;
  // The last quoted run; the analysis window reads these records, never the
  // live ones, so its settings re-analyse that run only.
  AnalysedRun analysedRun_;
  bool haveRun_ = false;
  bool jobCheckQueued_ = false;
  class QObject* jobWatch_ = nullptr;
  // The box the user has just clicked into, until the click's release.
  QObject* clickedInto_ = nullptr;
};

}  // namespace korvash
