// The desktop program's command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/front/program_arguments.h"
#include "korvash_version.h"

namespace korvash {
namespace {

using Action = DesktopArguments::Action;

struct ArgumentCase {
  // The arguments after the program name; the expected session file and problem text are empty
  // where none is due.
  std::vector<std::string> arguments;
  Action action;
  std::string sessionFile;
  std::string problem;
};

// A help or version option anywhere wins over a file name or an unknown option. After "--", even
// dashed names are files, and a lone "-" is a file too. Two file names or an empty one give Usage
// with the problem text shown.
TEST(ProgramArguments, EachFormOfTheCommandLine) {
  const ArgumentCase cases[] = {
      {{}, Action::Run, "", ""},
      {{"job.dsd"}, Action::Run, "job.dsd", ""},
      {{"/home/ann/Jobs/Acme tower #2.dsd"}, Action::Run, "/home/ann/Jobs/Acme tower #2.dsd", ""},
      {{"--help"}, Action::Help, "", ""},
      {{"-h"}, Action::Help, "", ""},
      {{"--version"}, Action::Version, "", ""},
      {{"job.dsd", "--help"}, Action::Help, "", ""},
      {{"--bogus", "--version"}, Action::Version, "", ""},
      {{"--", "-job.dsd"}, Action::Run, "-job.dsd", ""},
      {{"--", "--help"}, Action::Run, "--help", ""},
      {{"-"}, Action::Run, "-", ""},
      {{"--bogus"}, Action::Usage, "", "unknown option --bogus"},
      {{"-x", "job.dsd"}, Action::Usage, "", "unknown option -x"},
      {{"a.dsd", "b.dsd"}, Action::Usage, "", "one session file at most, not 2"},
      {{""}, Action::Usage, "", "the session file name is empty"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Each argument goes in brackets so that an empty argument still shows in the trace.
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const DesktopArguments parsed = ParseDesktopArguments(c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.sessionFile, c.sessionFile);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

// The toolkit reads only what stands before the first "--".
TEST(ProgramArguments, TheToolkitSeesOnlyWhatComesBeforeTheOptionsEnd) {
  const struct {
    std::vector<std::string> arguments;
    // How many leading arguments the toolkit is given.
    size_t toolkit;
  } cases[] = {
      {{}, 0},
      {{"job.dsd"}, 1},
      {{"-platform", "offscreen", "job.dsd"}, 3},
      {{"--", "-reverse"}, 0},
      {{"-reverse", "--", "-style", "--"}, 1},
  };
  // The argument count is streamed so a failure shows which case it was.
  for (const auto& c : cases) EXPECT_EQ(ToolkitArgumentCount(c.arguments), c.toolkit) << c.arguments.size();
}

// The line is the given name, a space and the build's major.minor.patch numbers.
TEST(ProgramArguments, VersionLineCarriesTheProjectVersion) {
  EXPECT_EQ(VersionLine("korvash"), "korvash " + std::to_string(build::kVersionMajor) + "." +
                                        std::to_string(build::kVersionMinor) + "." +
                                        std::to_string(build::kVersionPatch));
}

}  // namespace
}  // namespace korvash
