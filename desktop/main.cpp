// The desktop program. One job record and one selection state live as long as
// the program; the main window works on them and closing it ends the program.
#include <QApplication>
#include <QTimer>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/whole_file.h"
#include "core/front/program_arguments.h"
#include "desktop/main_window.h"
#include "desktop/qt_look.h"
#include "desktop/qt_services.h"

namespace {

std::vector<std::string> argumentsOf(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display.
  using Action = korvash::DesktopArguments::Action;
  const korvash::DesktopArguments early = korvash::ParseDesktopArguments(argumentsOf(argc, argv));
  if (early.action == Action::Help) {
    std::fputs(korvash::kDesktopUsage, stdout);
    return 0;
  }
  if (early.action == Action::Version) {
    std::puts(korvash::VersionLine("korvash").c_str());
    return 0;
  }

  // The toolkit reads only the arguments before "--" (its own options, such
  // as -platform, go there); from "--" on every argument is a file name and
  // reaches the program's rules untouched.
  const std::vector<std::string> given = argumentsOf(argc, argv);
  const size_t toolkitCount = korvash::ToolkitArgumentCount(given);
  int toolkitArgc = argc > 0 ? static_cast<int>(1 + toolkitCount) : 0;
  std::vector<char*> toolkitArgv(argv, argv + toolkitArgc);
  toolkitArgv.push_back(nullptr);
  QApplication app(toolkitArgc, toolkitArgv.data());
  // The toolkit has taken its own options off its part; what is left of it,
  // and the rest, is ours.
  std::vector<std::string> ours = argumentsOf(toolkitArgc, toolkitArgv.data());
  ours.insert(ours.end(), given.begin() + static_cast<std::ptrdiff_t>(toolkitCount), given.end());
  const korvash::DesktopArguments arguments = korvash::ParseDesktopArguments(ours);
  if (arguments.action == Action::Usage) {
    // The problem quotes the argument, which may hold any byte.
    std::fprintf(stderr, "korvash: %s\n%s", korvash::EscapeText(arguments.problem, std::string::npos).c_str(),
                 korvash::kDesktopUsage);
    return 2;
  }

  // The designs colour their buttons and boxes; Fusion paints them as asked on
  // every desktop.
  QApplication::setStyle(QStringLiteral("Fusion"));
  korvash::look::initResources();
  QApplication::setWindowIcon(korvash::look::programIcon());
  // The desktop entry's name, so that the window is matched to its menu entry
  // and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("korvash"));

  // Beside the executable in a build tree or portable copy, in the user's
  // data folder when installed.
  const korvash::PlaceFacts places = korvash::GatherPlaceFacts(korvash::RunningExecutableFolder());
  const std::string programFolder = korvash::DesktopProgramFolder(places);
  std::string placeProblem;
  const bool placed = korvash::PrepareProgramFolder(programFolder, korvash::FormSourceFolder(places), placeProblem);

  korvash::Session session;
  korvash::SelectionState state;
  korvash::QtServices services(programFolder);
  korvash::frmFrontGUI window(session, state, services);
  // The sheet of the program's own quote gets the speed analysis of the run
  // as a third page; should that fail, the two pages of the quote still open.
  // The sheet is filled from the quote as this run wrote it.
  services.setQuoteData([&] { return korvash::FDFText(session, state, services); });
  services.setSheetAnalysis([&] { return korvash::AnalyseSpeeds(session, state, window.analysisSettings()); });
  // Once the window is up: what could not be prepared, then the file the
  // program was started with. Queued before the window is shown, so both come
  // before the first-start question that the window's load queues; an opened
  // file settles that question, as the File menu's open does.
  QTimer::singleShot(0, &window, [&] {
    if (!placed) {
      services.showMessage("The program cannot keep its files: " + placeProblem +
                               ".\r\nQuotes and the stored customer details cannot be written.",
                           korvash::Buttons::Ok, korvash::Icon::Warning);
    }
    if (!arguments.sessionFile.empty()) {
      std::error_code error;
      const auto path = std::filesystem::absolute(arguments.sessionFile, error);
      window.openSessionFile(error ? arguments.sessionFile : path.string());
    }
  });
  window.show();
  return app.exec();
}
