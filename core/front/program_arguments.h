#pragma once
// The desktop program's command line: at most one session file, or --help or
// --version. The toolkit sees only the arguments before "--" and takes its
// own options off them before these rules see the arguments; everything from
// "--" on is the program's own.

#include <cstddef>
#include <string>
#include <vector>

namespace korvash {

inline constexpr const char* kDesktopUsage =
    "usage: korvash [JOB.dsd]\n"
    "       korvash --help | --version\n"
    "\n"
    "Starts the KORVASH driveshaft selection guide. Given a session file, it opens\n"
    "that job once the welcome window has closed, as File > Open Previous Session does.\n"
    "\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the program's version and exit\n"
    "  --           ends the options: a file name after it may begin with \"-\"\n";

struct DesktopArguments {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  std::string sessionFile;  // Run: the session file to open at start, or empty
  std::string problem;      // Usage: what is wrong with the arguments
};

// Reads the arguments after the program name. --help (-h) or --version
// anywhere before "--" wins over everything else; another argument that
// begins with "-" before "--" is an unknown option; a second file is one too
// many.
DesktopArguments ParseDesktopArguments(const std::vector<std::string>& arguments);

// How many of the arguments (after the program name) the toolkit may read:
// those before the first "--". Every argument after "--" is a file name, so
// the toolkit never sees one ("korvash -- -reverse" opens the file "-reverse").
size_t ToolkitArgumentCount(const std::vector<std::string>& arguments);

// "<program> <version>", the line --version prints.
std::string VersionLine(const std::string& program);

}  // namespace korvash
