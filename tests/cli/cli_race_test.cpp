// Processes racing on the same files: two writers and a reader on one
// session file; two korvash-cli quote runs into one quote folder (which is
// their program folder) while a third process truncates and rewrites
// KORVASH.fdf there and a reader checks the files it finds; two quote runs of
// different jobs into one folder, whose sheet must be one job's on every
// page. Nothing may hang (every child is bounded and killed when late), no
// reader may see a part of a file, and a run that fails must say so with its
// exit code and a message. Bounded to a few seconds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace korvash {
namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 30;  // far beyond any honest run: reaching it is a hang

fs::path fixture(const std::string& name) { return fs::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / name; }

std::string binDir() {
  const char* dir = std::getenv("KORVASH_BIN_DIR");
  return dir ? dir : KORVASH_BIN_DIR;
}

// Runs body in a child process; its result is the child's exit code.
pid_t forkChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

pid_t spawnCli(const std::vector<std::string>& args, const fs::path& errPath) {
  const std::string program = binDir() + "/korvash-cli";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  // Quotes here never reach the register beside the build's program.
  static std::string noRegister = "--no-register";
  for (const auto& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.size() == 2 && a == "quote") argv.push_back(noRegister.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0 || ::dup2(err, 2) < 0 || ::dup2(null, 1) < 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  return pid;
}

// The child's exit code, or -1 when it had to be killed (a hang) or died of
// a signal.
int waitBounded(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    const timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// Kills the children still running when a test ends early (an assertion
// failed), so that no process outlives the test.
class Children {
 public:
  ~Children() {
    for (const pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t add(pid_t pid) {
    running_.push_back(pid);
    return pid;
  }
  int wait(pid_t pid) {
    running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
    return waitBounded(pid);
  }

 private:
  std::vector<pid_t> running_;
};

Session job(const char* name, double power) {
  Session s;
  s.CustName = name;
  // Texts as long as a job may hold: a file of several pages.
  s.Location = std::string(1000, name[0]);
  s.PhoneNo = std::string(1000, name[0]);
  s.CustPO = std::string(1000, name[0]);
  s.MotorKW = std::string(1000, name[0]);
  s.DriveKW = std::string(1000, name[0]);
  s.MotorHP = power;
  s.DBSE = power / 2;
  return s;
}

TEST(FileRace, TwoSessionWritersAndAReaderSeeOnlyWholeFiles) {
  test::TempFolder folder;
  const std::string path = folder.file("job.dsd").string();
  ScriptedServices setup(folder.str());
  ASSERT_TRUE(SaveSession(job("A", 100), path, setup));

  // A writer: every save succeeds, or fails with a message.
  const auto writer = [&](const char* name, double power) {
    return [&, name, power] {
      ScriptedServices services(folder.str());
      for (int i = 0; i < 60; ++i) {
        if (!SaveSession(job(name, power), path, services) && services.messages.empty()) return 1;
      }
      return 0;
    };
  };
  // The reader: every open gives job A or job B whole.
  const auto reader = [&] {
    ScriptedServices services(folder.str());
    for (int i = 0; i < 120; ++i) {
      Session opened;
      if (!OpenSession(opened, path, services)) return 2;
      const bool isA = opened.CustName == "A" && opened.MotorHP == 100 && opened.DBSE == 50 &&
                       opened.Location == std::string(1000, 'A');
      const bool isB = opened.CustName == "B" && opened.MotorHP == 150 && opened.DBSE == 75 &&
                       opened.Location == std::string(1000, 'B');
      if (!isA && !isB) return 3;
    }
    return 0;
  };
  Children children;
  const pid_t pids[] = {children.add(forkChild(writer("A", 100))), children.add(forkChild(writer("B", 150))),
                        children.add(forkChild(reader))};
  for (const pid_t pid : pids) EXPECT_EQ(children.wait(pid), 0);
  // Nothing but the session is left: no temporary file of either writer.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

bool wholePdf(const std::string& bytes) {
  if (bytes.size() < 1000) return false;
  QPDF pdf;
  try {
    pdf.processMemoryFile("sheet", bytes.data(), bytes.size());
    return pdf.getRoot().hasKey("/AcroForm");
  } catch (const std::exception&) {
    return false;
  }
}

TEST(FileRace, TwoQuotesIntoOneFolderWhileKorvashFdfIsCutAndRewritten) {
  test::TempFolder folder;
  const fs::path quote = folder.file("quote");
  fs::create_directory(quote);
  const fs::path fdf = quote / "KORVASH.fdf";
  std::string form;
  std::string reason;
  ASSERT_TRUE(ReadWholeFile(binDir() + "/KORVASH.pdf", kFormFileLimit, PathKind::UserChosen, form, reason)) << reason;
  const std::string sampleFdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  ASSERT_FALSE(sampleFdf.empty());

  // The third process: cuts the data file in place and writes it again, a
  // piece at a time, as an unlucky editor or a broken sync tool would.
  Children children;
  const pid_t cutter = children.add(forkChild([&] {
    for (;;) {
      const int fd = ::open(fdf.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd >= 0) {
        const size_t half = sampleFdf.size() / 2;
        [[maybe_unused]] ssize_t n = ::write(fd, sampleFdf.data(), half);
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
        n = ::write(fd, sampleFdf.data() + half, sampleFdf.size() - half);
        ::close(fd);
      }
      const timespec pause{0, 500'000};
      ::nanosleep(&pause, nullptr);
    }
    return 0;
  }));
  // The reader: the form copy and the sheet, whenever there, are whole.
  const fs::path stop = folder.file("stop");
  const pid_t checker = children.add(forkChild([&] {
    int sheetsSeen = 0;
    while (!fs::exists(stop)) {
      std::string bytes;
      std::string why;
      if (ReadWholeFile((quote / "KORVASH.pdf").string(), kFormFileLimit, PathKind::ProgramName, bytes, why) &&
          bytes != form) {
        return 4;
      }
      if (ReadWholeFile((quote / "KORVASH Selection Sheet.pdf").string(), kFormFileLimit, PathKind::ProgramName,
                        bytes, why) &&
          !wholePdf(bytes)) {
        return 5;
      }
      if (!bytes.empty()) ++sheetsSeen;
    }
    // The reader must have overlapped the runs, or it proved nothing.
    return sheetsSeen > 0 ? 0 : 6;
  }));

  const std::string job = fixture("cli_job.dsd").string();
  // Rounds go on until a run has come through the cutter's rewrites (the
  // reader then has a sheet to check), three at least, twenty at most.
  bool anyQuoted = false;
  for (int round = 0; round < 20 && !(round >= 3 && anyQuoted); ++round) {
    const fs::path err1 = folder.file("err1"), err2 = folder.file("err2");
    const pid_t first = children.add(spawnCli({"quote", job, quote.string()}, err1));
    const pid_t second = children.add(spawnCli({"quote", job, quote.string()}, err2));
    for (const auto& [pid, err] : {std::pair{first, err1}, std::pair{second, err2}}) {
      const int code = children.wait(pid);
      ASSERT_NE(code, -1) << "korvash-cli quote hung or died";
      // The quote is filled from memory: what the cutter does to
      // KORVASH.fdf cannot fail a run.
      EXPECT_EQ(code, 0) << test::readFile(err);
      if (code == 0) anyQuoted = true;
    }
  }
  test::writeFile(stop, "");
  EXPECT_EQ(children.wait(checker), 0);
  ::kill(cutter, SIGKILL);
  children.wait(cutter);

  // Once the folder is left alone a run quotes as usual.
  const pid_t last = children.add(spawnCli({"quote", job, quote.string()}, folder.file("err")));
  EXPECT_EQ(children.wait(last), 0) << test::readFile(folder.file("err"));
  EXPECT_EQ(test::readFile(quote / "KORVASH.pdf"), form);
  EXPECT_TRUE(wholePdf(test::readFile(quote / "KORVASH Selection Sheet.pdf")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(quote)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KORVASH Selection Sheet.pdf", "KORVASH.fdf", "KORVASH.pdf"}));
}

// Runs a program to its end with its standard output into a file; its text.
std::string outputOf(const std::vector<std::string>& args, const fs::path& outPath) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || ::dup2(out, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return waitBounded(pid) == 0 ? test::readFile(outPath) : std::string();
}

// The value of a field of a filled sheet (of its first two pages).
std::string fieldValue(const std::string& pdfPath, const std::string& name) {
  QPDF pdf;
  pdf.processFile(pdfPath.c_str());
  for (auto& field : pdf.getRoot().getKey("/AcroForm").getKey("/Fields").aitems())
    if (field.getKey("/T").getUTF8Value() == name) return field.getKey("/V").getUTF8Value();
  return {};
}

// Two quotes of different jobs (motor speeds 1780 and 1180 rpm) into one
// folder at once. Each run fills its sheet from the quote it wrote, held in
// memory, so whichever sheet is left is one job's on every page: the motor
// speed its first page shows is the one its speed analysis page (page 3)
// names. Filled from KORVASH.fdf read back, about one sheet in seven mixed
// the two jobs.
TEST(FileRace, TwoQuotesOfDifferentJobsLeaveASheetOfOneJob) {
  test::TempFolder folder;
  const fs::path quote = folder.file("quote");
  const std::string slow = test::readFile(fixture("cli_job.dsd"));
  const size_t speedLine = slow.find("\r\n 1780\r\n");
  ASSERT_NE(speedLine, std::string::npos);
  std::string fast = slow;
  fast.replace(speedLine, 9, "\r\n 1180\r\n");
  test::writeFile(folder.file("a.dsd"), slow);
  test::writeFile(folder.file("b.dsd"), fast);
  const std::string sheet = (quote / "KORVASH Selection Sheet.pdf").string();
  const std::regex analysed("Motor speed: (\\d+) rpm");
  Children children;
  int mixed = 0;
  for (int round = 0; round < 8; ++round) {
    const pid_t a = children.add(spawnCli({"quote", folder.file("a.dsd").string(), quote.string()}, folder.file("ea")));
    const pid_t b = children.add(spawnCli({"quote", folder.file("b.dsd").string(), quote.string()}, folder.file("eb")));
    ASSERT_EQ(children.wait(a), 0) << test::readFile(folder.file("ea"));
    ASSERT_EQ(children.wait(b), 0) << test::readFile(folder.file("eb"));
    const std::string third = outputOf({"pdftotext", "-f", "3", "-l", "3", sheet, "-"}, folder.file("p3"));
    std::smatch speed;
    ASSERT_TRUE(std::regex_search(third, speed, analysed)) << third;
    if (fieldValue(sheet, "MotorSpeed") != speed[1].str()) ++mixed;
  }
  EXPECT_EQ(mixed, 0) << "sheets whose first and third pages are of different jobs";
}

}  // namespace
}  // namespace korvash
