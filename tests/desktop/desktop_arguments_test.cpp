// The desktop program's own command line, through the real program: the
// toolkit sees only the arguments before "--", so every argument after it
// reaches the program's rules as a file name. Each case ends at the usage
// check, right after the toolkit starts, so no window is ever shown.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace korvash {
namespace {

std::string binDir() {
  const char* dir = std::getenv("KORVASH_BIN_DIR");
  return dir ? dir : KORVASH_BIN_DIR;
}

struct Outcome {
  int exitCode = -1;  // -1: killed after the time limit (the window came up) or died
  std::string err;
};

Outcome runKorvash(const std::vector<std::string>& args) {
  test::TempFolder folder;
  const std::string program = binDir() + "/korvash";
  const std::string errPath = folder.file("err").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::dup2(err, 2) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 0) < 0) ::_exit(126);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (::chdir(folder.str().c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  Outcome run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  run.err = test::readFile(errPath);
  return run;
}

TEST(DesktopArguments, AfterTheOptionsEndEveryArgumentIsAFileName) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } rows[] = {
      // The toolkit would take both as its right-to-left option; they are
      // two session files, one too many.
      {{"--", "-reverse", "-reverse"}, "korvash: one session file at most, not 2\n"},
      {{"--", "-style", "Fusion"}, "korvash: one session file at most, not 2\n"},
      // Before "--" the toolkit's options are still its own.
      {{"-reverse", "-platform", "offscreen", "--", "-a", "-b"}, "korvash: one session file at most, not 2\n"},
      {{"-platform", "offscreen", "-bogus"}, "korvash: unknown option -bogus\n"},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const auto& a : row.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Outcome run = runKorvash(row.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(row.problem), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace korvash
