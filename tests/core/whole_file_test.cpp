// The one writer and the bounded reader: links at the program's own names are
// replaced, never written through; a user's link is followed to its file;
// permission bits stay; a failure leaves the old file and no temporary file;
// a FIFO, a device or a folder is refused at once; a file beyond its limit is
// refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/files/whole_file.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WholeFileWriter, ProgramNameReplacesALinkAndLeavesItsTargetAlone) {
  test::TempFolder folder;
  const fs::path victim = folder.file("victim.txt");
  test::writeFile(victim, "precious");
  const fs::path fixed = folder.file("KORVASH.fdf");
  fs::create_symlink(victim, fixed);
  const fs::path dangling = folder.file("Userdata.usr");
  fs::create_symlink(folder.file("nowhere/new"), dangling);

  std::string reason;
  ASSERT_TRUE(WriteWholeFile(fixed.string(), "new", PathKind::ProgramName, reason)) << reason;
  ASSERT_TRUE(WriteWholeFile(dangling.string(), "empty\r\n", PathKind::ProgramName, reason)) << reason;

  EXPECT_EQ(test::readFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(fixed));
  EXPECT_EQ(test::readFile(fixed), "new");
  EXPECT_FALSE(fs::is_symlink(dangling));
  EXPECT_FALSE(fs::exists(folder.file("nowhere")));
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"KORVASH.fdf", "Userdata.usr", "victim.txt"}));
}

TEST(WholeFileWriter, UserChosenFollowsTheUsersLinkAndKeepsTheLink) {
  test::TempFolder folder;
  fs::create_directory(folder.file("real"));
  const fs::path target = folder.file("real/job.dsd");
  test::writeFile(target, "old");
  ::chmod(target.c_str(), 0600);
  const fs::path link = folder.file("job.dsd");
  fs::create_symlink("real/job.dsd", link);

  std::string reason;
  ASSERT_TRUE(WriteWholeFile(link.string(), "new", PathKind::UserChosen, reason)) << reason;

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::readFile(target), "new");
  EXPECT_EQ(Mode(target), 0600u);
  EXPECT_EQ(Names(folder.file("real")), std::vector<std::string>{"job.dsd"});
}

TEST(WholeFileWriter, KeepsPermissionBitsOfTheFileItReplaces) {
  test::TempFolder folder;
  for (const unsigned mode : {0600u, 0640u, 0755u}) {
    const fs::path path = folder.file("file");
    test::writeFile(path, "old");
    ::chmod(path.c_str(), mode);
    for (const PathKind kind : {PathKind::ProgramName, PathKind::UserChosen}) {
      std::string reason;
      ASSERT_TRUE(WriteWholeFile(path.string(), "new", kind, reason)) << reason;
      EXPECT_EQ(Mode(path), mode);
    }
  }
}

// A full disk, made by the process's file size limit: the write fails, the
// old file is whole and the temporary file is gone.
TEST(WholeFileWriter, FailedWriteLeavesTheOldFileAndNoTemporary) {
  test::TempFolder folder;
  const fs::path path = folder.file("KORVASH.fdf");
  test::writeFile(path, "old quote");
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);

  std::string reason;
  const bool written = WriteWholeFile(path.string(), std::string(10000, 'x'), PathKind::ProgramName, reason);

  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(test::readFile(path), "old quote");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"KORVASH.fdf"});
}

TEST(WholeFileWriter, RefusesAFolderAndAUserPathToADevice) {
  test::TempFolder folder;
  fs::create_directory(folder.file("dir"));
  fs::create_symlink("/dev/null", folder.file("null"));
  std::string reason;
  EXPECT_FALSE(WriteWholeFile(folder.file("dir").string(), "x", PathKind::ProgramName, reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_FALSE(WriteWholeFile(folder.file("null").string(), "x", PathKind::UserChosen, reason));
  EXPECT_EQ(reason, "it is not a regular file");
  EXPECT_FALSE(WriteWholeFile(folder.file("missing/file").string(), "x", PathKind::ProgramName, reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"dir", "null"}));
}

struct RefusedRead {
  const char* name;
  const char* path;  // relative to the test folder unless absolute
  PathKind kind;
  const char* reason;
};

TEST(WholeFileReader, RefusesWhatIsNotARegularFileAtOnce) {
  test::TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  fs::create_directory(folder.file("dir"));
  test::writeFile(folder.file("real"), "data");
  fs::create_symlink("real", folder.file("link"));
  fs::create_symlink("/dev/zero", folder.file("zero"));
  const RefusedRead rows[] = {
      {"FIFO", "fifo", PathKind::UserChosen, "it is not a regular file"},
      {"folder", "dir", PathKind::UserChosen, "Is a directory"},
      {"device", "/dev/zero", PathKind::UserChosen, "it is not a regular file"},
      {"link to a device", "zero", PathKind::UserChosen, "it is not a regular file"},
      {"link at a program name", "link", PathKind::ProgramName,
       "it is a link, and the program does not follow links at its own file names"},
      {"missing", "none", PathKind::UserChosen, "No such file or directory"},
  };
  for (const auto& row : rows) {
    const std::string path = row.path[0] == '/' ? row.path : folder.file(row.path).string();
    std::string bytes = "stale";
    std::string reason;
    EXPECT_FALSE(ReadWholeFile(path, kSessionFileLimit, row.kind, bytes, reason)) << row.name;
    EXPECT_EQ(reason, row.reason) << row.name;
    EXPECT_EQ(bytes, "") << row.name;
  }
  std::string bytes, reason;
  EXPECT_TRUE(ReadWholeFile(folder.file("link").string(), 10, PathKind::UserChosen, bytes, reason));
  EXPECT_EQ(bytes, "data");
}

TEST(WholeFileReader, ReadsUpToTheLimitAndRefusesOneByteMore) {
  test::TempFolder folder;
  test::writeFile(folder.file("exact"), std::string(kSessionFileLimit, 'a'));
  test::writeFile(folder.file("over"), std::string(kSessionFileLimit + 1, 'a'));
  std::string bytes, reason;
  EXPECT_TRUE(ReadWholeFile(folder.file("exact").string(), kSessionFileLimit, PathKind::UserChosen, bytes, reason));
  EXPECT_EQ(bytes.size(), kSessionFileLimit);
  EXPECT_FALSE(ReadWholeFile(folder.file("over").string(), kSessionFileLimit, PathKind::UserChosen, bytes, reason));
  EXPECT_EQ(reason, "it is larger than 1 MB");
  EXPECT_TRUE(bytes.empty());
}

TEST(BoundedLine, StopsAtTheLimitAndDropsTheCarriageReturn) {
  std::istringstream in("ab\r\n" + std::string(10, 'x') + "\r\n" + std::string(11, 'y') + "\nlast");
  std::string line;
  bool tooLong = false;
  ASSERT_TRUE(ReadBoundedLine(in, line, 10, tooLong));
  EXPECT_EQ(line, "ab");
  ASSERT_TRUE(ReadBoundedLine(in, line, 10, tooLong));
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(line, std::string(10, 'x'));
  ASSERT_TRUE(ReadBoundedLine(in, line, 10, tooLong));
  EXPECT_TRUE(tooLong);
}

TEST(QuoteLine, ShortensToEightyCharactersAndEscapesControlBytes) {
  EXPECT_EQ(QuoteLine("a\r\n\t\x01\x7F" "b"), "\"a\\r\\n\\t\\x01\\x7Fb\"");
  EXPECT_EQ(QuoteLine(std::string(5'000'000, 'z')), "\"" + std::string(80, 'z') + "...\"");
  EXPECT_EQ(QuoteLine(std::string(80, 'z')), "\"" + std::string(80, 'z') + "\"");
  // A character of several bytes is never cut.
  std::string umlauts;
  for (int i = 0; i < 90; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(QuoteLine(umlauts).size(), 2 + 160 + 3u);
  EXPECT_EQ(LimitText(kTextLineLimit), "64 KB");
  EXPECT_EQ(LimitText(kFormFileLimit), "50 MB");
}

}  // namespace
}  // namespace korvash
