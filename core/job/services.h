#pragma once
// The program reaches the user only through this interface: message boxes, the
// modal manual selection and weights windows, the beep, focus moves, the program
// folder and version, today's date, the locale's number markers and the shell's
// open-document call. The desktop program implements it with Qt, the headless
// front end with the console, the tests with a scripted stand-in.

#include <optional>
#include <string>

#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Information, Warning };

// Message box answers as the callers compare them.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// The title a message box shows when its caller gives none.
inline constexpr const char* kProgramTitle = "KORVASH";

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  int revision = 0;
};

// Open-document result codes: above 32 means the viewer was started.
inline constexpr int kOpenFileNotFound = 2;
inline constexpr int kOpenPathNotFound = 3;
inline constexpr int kOpenNoAssociation = 31;
inline constexpr int kOpenAccessDenied = 5;   // the filled sheet could not be written
inline constexpr int kOpenBadFormat = 11;     // the form data file or the form is not readable as such
inline constexpr int kOpenLaunchFailed = 27;  // the associated application could not be started
inline constexpr int kOpenStarted = 42;       // the viewer was started

class Services {
 public:
  virtual ~Services() = default;

  // Modal message box. An empty title shows kProgramTitle. Returns kAnswerOk for
  // an OK box, kAnswerYes or kAnswerNo for a Yes/No question.
  virtual int showMessage(const std::string& text, Buttons buttons, Icon icon,
                          const std::string& title = {}) = 0;

  // Shows the manual selection window modally for the job (it greys out models
  // from InitialSeries, InitialTubeIndex and ModulusOverride). Returns the index
  // 0..28 of the clicked model, or nothing when the window was closed without a
  // pick.
  virtual std::optional<int> showManualSelection(const Session& session) = 0;

  // Shows the component weights window modally.
  virtual void showWeights(const WeightTableData& table) = 0;

  virtual void beep() = 0;
  // The effect of Tab in the current window (Enter advances between fields).
  virtual void focusNextField() = 0;

  // The folder holding the program, without a trailing separator.
  virtual std::string programFolder() const = 0;
  virtual ProgramVersion programVersion() const = 0;
  // Today's date in the machine's short date form.
  virtual std::string todayText() const = 0;
  // The machine locale's decimal marker and group separator.
  virtual LocaleMarkers localeMarkers() const = 0;

  // Opens a document with the desktop's associated application; see the
  // kOpen* codes.
  virtual int openDocument(const std::string& path) = 0;
};

// The program folder joined with a fixed file name.
inline std::string programFile(const Services& services, const std::string& name) {
  return services.programFolder() + "/" + name;
}

}  // namespace korvash
