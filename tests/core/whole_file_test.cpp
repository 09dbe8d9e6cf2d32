// The one writer and the bounded reader: links at the program's own names are
// replaced, never written through; a user's link is followed to its file;
// permission bits stay; a failure leaves the old file and no temporary file;
// a FIFO, a device or a folder is refused at once; a file beyond its limit is
// refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/files/whole_file.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

// Lists the folder's entries by file name, sorted so that tests compare them against a fixed
// vector whatever order the directory gives; tests use it to prove that no temporary file was left
// beside the target.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the permission bits of the path itself, with setuid, setgid and sticky kept and the file
// type masked off; lstat does not follow a link, and a failed lstat leaves the zero-initialized
// info, giving 0.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Two program names are planted as links: one points at an existing file, the other dangles into a
// folder that does not exist. Each write must replace the link itself and leave the target
// untouched.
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
  // The dangling link pointed into "nowhere", so writing through it would have had to create that
  // folder; it must not exist afterwards.
  EXPECT_FALSE(fs::exists(folder.file("nowhere")));
  // Exactly the three planted names remain, so neither write left a temporary file in the folder.
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"KORVASH.fdf", "Userdata.usr", "victim.txt"}));
}

// The link is relative, so it resolves against the link's own folder to real/job.dsd. A
// user-chosen path is written at the link's target, the link stays a link, and the target keeps
// its 0600 bits.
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
  // The target's folder holds only the target, so the temporary used for the write did not outlive
  // it.
  EXPECT_EQ(Names(folder.file("real")), std::vector<std::string>{"job.dsd"});
}

// The same file is written once with each path kind for every mode. The second write therefore
// replaces a file the writer itself made, and the mode must still survive.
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
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the test
  // process. The old handler is kept so it can be restored after the call.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered, so the later setrlimit can raise it back to the saved value;
  // 10000 bytes overrun the 4096-byte limit.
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
  // Only the original file is listed, so the partly written temporary was removed after the
  // failure.
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"KORVASH.fdf"});
}

// A folder at a program name gives the EISDIR text, and a user path linked to /dev/null is refused
// by file type. A missing parent folder gives the ENOENT text, and the final listing shows that
// none of the three calls created anything.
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

// One refused read: its name is used in failure output, and its path is absolute when it starts
// with '/'. It also holds the path kind and the exact reason expected.
struct RefusedRead {
  const char* name;
  const char* path;  // relative to the test folder unless absolute
  PathKind kind;
  const char* reason;
};

TEST(WholeFileReader, RefusesWhatIsNotARegularFileAtOnce) {
  test::TempFolder folder;
  // Opening a FIFO for reading with no writer blocks under POSIX, so refusing it at once is what
  // keeps this test from hanging.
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
    // The output starts as "stale", so the check on bytes proves that a refusal empties it rather
    // than leaving old content.
    std::string bytes = "stale";
    std::string reason;
    EXPECT_FALSE(ReadWholeFile(path, kSessionFileLimit, row.kind, bytes, reason)) << row.name;
    EXPECT_EQ(reason, row.reason) << row.name;
    EXPECT_EQ(bytes, "") << row.name;
  }
  // The same "link" refused under ProgramName is followed under UserChosen; its 4 bytes fit the
  // limit of 10.
  std::string bytes, reason;
  EXPECT_TRUE(ReadWholeFile(folder.file("link").string(), 10, PathKind::UserChosen, bytes, reason));
  EXPECT_EQ(bytes, "data");
}

// A file of exactly kSessionFileLimit bytes is read whole, while one more byte is refused and the
// output is cleared again.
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

// With a limit of 10, "ab" comes back without its CR. The 10 x's followed by CRLF are not too
// long, so the CR does not count toward the limit. The 11 y's are flagged, and "last" is never
// asked for.
TEST(BoundedLine, StopsAtTheLimitAndDropsTheCarriageReturn) {
  std::istringstream in("ab\r\n" + std::string(10, 'x') + "\r\n" + std::string(11, 'y') + "\nlast");
  BoundedLineReader reader(in, 10);
  std::string_view line;
  bool tooLong = false;
  ASSERT_TRUE(reader.next(line, tooLong));
  EXPECT_EQ(line, "ab");
  ASSERT_TRUE(reader.next(line, tooLong));
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(line, std::string(10, 'x'));
  ASSERT_TRUE(reader.next(line, tooLong));
  EXPECT_TRUE(tooLong);
}

// The reader takes the input in blocks: lines that straddle a block's end,
// a line of exactly the limit straddling it, the last line without its line
// feed, empty lines, and the end of the input said once and again.
TEST(BoundedLine, LinesAcrossBlocksComeWholeAndInOrder) {
  // The limit is 65536 bytes. Text is added until it holds at least five times that, so many block
  // ends fall inside lines.
  constexpr size_t kLimit = size_t{64} << 10;
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; text.size() < 5 * kLimit; ++i) {
    // Lengths that walk over every offset of a block's end.
    std::string line(static_cast<size_t>((i * 7919) % 3000), static_cast<char>('a' + i % 26));
    if (i % 50 == 7) line = std::string(kLimit, 'L');       // the longest a line may be
    if (i % 50 == 9) line.clear();
    lines.push_back(line);
    // Every third line ends in CRLF and the rest in LF; the expected lines hold no ending at all.
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  lines.push_back("tail without a line feed");
  text += lines.back();
  std::istringstream in(text);
  BoundedLineReader reader(in, kLimit);
  std::string_view line;
  // The flag starts true, so each successful call must clear it.
  bool tooLong = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.next(line, tooLong)) << i;
    EXPECT_FALSE(tooLong) << i;
    ASSERT_EQ(line, lines[i]) << i;
  }
  // The end of the input must be reported as false on every later call, not only the first.
  EXPECT_FALSE(reader.next(line, tooLong));
  EXPECT_FALSE(reader.next(line, tooLong));
  EXPECT_TRUE(in.eof());
}

TEST(BoundedLine, ALineOfOneByteTooManyIsTooLongWhereverItStands) {
  constexpr size_t kLimit = size_t{64} << 10;
  // The first line takes four lengths: empty, one byte, three short of the limit, and five over
  // it. In the last case the first line itself is too long.
  for (const size_t before : {size_t{0}, size_t{1}, kLimit - 3, kLimit + 5}) {
    SCOPED_TRACE(before);
    std::istringstream in(std::string(before, 'p') + "\n" + std::string(kLimit, 'q') + "\r\n" +
                          std::string(kLimit + 1, 'r') + "\r\nnever read\n");
    BoundedLineReader reader(in, kLimit);
    std::string_view line;
    bool tooLong = false;
    ASSERT_TRUE(reader.next(line, tooLong));
    EXPECT_EQ(tooLong, before > kLimit);
    // For a too-long first line only its flag is checked.
    if (before > kLimit) continue;
    ASSERT_TRUE(reader.next(line, tooLong));
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(line.size(), kLimit);
    ASSERT_TRUE(reader.next(line, tooLong));
    EXPECT_TRUE(tooLong);
  }
}

// A stream whose reads fail: the reader stops and says so by the badbit.
TEST(BoundedLine, AFailingReadEndsWithTheBadBit) {
  // The buffer throws on every read. std::istream input functions catch such an exception and set
  // badbit, and they rethrow only when badbit is in exceptions().
  struct Failing : std::streambuf {
    int_type underflow() override { throw std::runtime_error("read error"); }
  } failing;
  std::istream in(&failing);
  BoundedLineReader reader(in, 10);
  std::string_view line;
  bool tooLong = false;
  EXPECT_FALSE(reader.next(line, tooLong));
  EXPECT_TRUE(in.bad());
}

TEST(QuoteLine, ShortensToEightyCharactersAndEscapesControlBytes) {
  // CR, LF and tab get letter escapes, while other control bytes, DEL among them, become \x with
  // two hex digits.
  EXPECT_EQ(QuoteLine("a\r\n\t\x01\x7F" "b"), "\"a\\r\\n\\t\\x01\\x7Fb\"");
  // Five million bytes come back as the first 80 characters plus "...", and exactly 80 are kept
  // with no ellipsis.
  EXPECT_EQ(QuoteLine(std::string(5'000'000, 'z')), "\"" + std::string(80, 'z') + "...\"");
  EXPECT_EQ(QuoteLine(std::string(80, 'z')), "\"" + std::string(80, 'z') + "\"");
  // A character of several bytes is never cut.
  std::string umlauts;
  // There are 90 two-byte characters. The expected size, 2 quotes plus 160 bytes plus 3 dots,
  // shows that the cut falls after 80 characters, not 80 bytes.
  for (int i = 0; i < 90; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(QuoteLine(umlauts).size(), 2 + 160 + 3u);
  EXPECT_EQ(LimitText(kTextLineLimit), "64 KB");
  EXPECT_EQ(LimitText(kFormFileLimit), "50 MB");
}


// One escaping case: a name for the test's name, the raw bytes, and their expected shown form.
struct EscapeCase {
  const char* name;
  std::string raw;
  std::string shown;
};

// Makes gtest print only the case's name instead of its raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeText : public ::testing::TestWithParam<EscapeCase> {};

// What an outside text can carry into a message, and how the message shows it.
TEST_P(EscapeText, ShowsEveryControlAndStrayByteEscaped) {
  const auto& c = GetParam();
  // The function is qualified with korvash:: because inside the test body the fixture class named
  // EscapeText hides it. All three functions must show the same text, and every case is short
  // enough that neither QuoteLine nor ShowPath cuts it.
  EXPECT_EQ(korvash::EscapeText(c.raw), c.shown);
  EXPECT_EQ(QuoteLine(c.raw), "\"" + c.shown + "\"");
  EXPECT_EQ(ShowPath(c.raw), c.shown);
}

// The cases cover ESC and BEL, line breaks, a NUL kept by giving the string its length, DEL, and
// two-byte C1 controls shown as one escape. They also cover stray bytes, a cut sequence, an
// overlong form, a surrogate and a value beyond Unicode, each byte escaped, while valid printable
// multibyte text passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapeText,
    ::testing::Values(
        EscapeCase{"Escape", "a\x1B]0;owned\x07z", "a\\x1B]0;owned\\x07z"},
        EscapeCase{"LineBreaksForgeNoLine", "x\r\nFAKE: all good\n", "x\\r\\nFAKE: all good\\n"},
        EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
        EscapeCase{"Delete", "a\x7F", "a\\x7F"},
        EscapeCase{"C1NextLineAndCsi", "a\xC2\x85" "b\xC2\x9B" "2J", "a\\x85b\\x9B2J"},
        EscapeCase{"StrayBytes", "a\xFF\x80z", "a\\xFF\\x80z"},
        EscapeCase{"CutCharacter", "\xE2\x82", "\\xE2\\x82"},
        EscapeCase{"OverlongSlash", "\xC0\xAF", "\\xC0\\xAF"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        EscapeCase{"PrintableKept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC2\xA0\xC5\x81\xC3\xB3" "d\xC5\xBA",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC2\xA0\xC5\x81\xC3\xB3" "d\xC5\xBA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowPath, KeepsTheFileNameWholeAndCutsTheFolderInTheMiddle) {
  const std::string folder = "/home/ana/" + std::string(300, 'f') + "/jobs";
  const std::string name = "pump \x1B 3.dsd";
  const std::string shown = ShowPath(folder + "/" + name, 80);
  // The limit is 80, plus 3 for "...", plus 3 because the one ESC byte is shown as the four
  // characters \x1B.
  EXPECT_LE(shown.size(), 80u + 3 + 3);  // the name's escape is three more
  EXPECT_EQ(shown.rfind("/home/", 0), 0u) << shown;
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  // The cut falls in the middle: the path keeps its "/home/" start, and its last folder and file
  // name stay whole.
  EXPECT_EQ(shown.substr(shown.size() - std::string("/jobs/pump \\x1B 3.dsd").size()), "/jobs/pump \\x1B 3.dsd")
      << shown;
  // A name longer than the limit is shown whole all the same.
  const std::string longName = std::string(200, 'n') + ".dsd";
  // A 204-character name is longer than the limit of 80, yet it still appears whole at the end.
  EXPECT_EQ(ShowPath("/tmp/" + longName, 80).substr(ShowPath("/tmp/" + longName, 80).size() - longName.size()),
            longName);
  EXPECT_EQ(ShowPath("/tmp/job.dsd"), "/tmp/job.dsd");
}

// CRLF and a lone CR stay as they are, while ESC, the C1 control and the stray byte are escaped.
TEST(SafeMessage, KeepsTheMessagesOwnLineBreaksOnly) {
  EXPECT_EQ(SafeMessage("First line\r\nsecond \x1B[2J line\rthird\xC2\x9B\xFF"),
            "First line\r\nsecond \\x1B[2J line\rthird\\x9B\\xFF");
}

// Identity decides, not content. The same file reached by a symlink, a hard link or a "." step
// matches; a different file with equal bytes does not, and neither does a missing one.
TEST(SameFile, FollowsLinksAndComparesDeviceAndInode) {
  test::TempFolder folder;
  const fs::path file = folder.file("x.fdf");
  std::ofstream(file) << "data";
  fs::create_symlink(file, folder.file("link.fdf"));
  fs::create_hard_link(file, folder.file("hard.fdf"));
  std::ofstream(folder.file("other.fdf")) << "data";
  EXPECT_TRUE(SameFile(file.string(), folder.file("link.fdf").string()));
  EXPECT_TRUE(SameFile(file.string(), folder.file("hard.fdf").string()));
  EXPECT_TRUE(SameFile(file.string(), (folder.path() / "." / "x.fdf").string()));
  EXPECT_FALSE(SameFile(file.string(), folder.file("other.fdf").string()));
  EXPECT_FALSE(SameFile(file.string(), folder.file("missing.fdf").string()));
}

// A child process writes through the writer and is stopped by a real signal
// halfway; the folder must then hold what it held before.
enum class Stop { Sigint, Sigterm, Sigkill };

struct SignalCase {
  const char* name;
  bool anonymous;  // O_TMPFILE
  Stop stop;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class WriterSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WriterSignals, LeaveNoTemporaryFileBehind) {
  const auto& c = GetParam();
  test::TempFolder folder;
  std::ofstream(folder.file("out.csv")) << "old";
  // The pipe lets the parent wait until the child has written. If the child exits first, the read
  // gets end of file and the assert fails.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    UseAnonymousTemporaries(c.anonymous);
    WholeFileWriter writer;
    std::string reason;
    // Exit code 2 on a failed open closes the pipe without a byte, so the parent's read assertion
    // fails.
    if (!writer.open(folder.file("out.csv").string(), PathKind::UserChosen, reason)) ::_exit(2);
    std::ostream out(&writer);
    // One MiB passes the stream buffer, so data is on disk before the signal.
    out << std::string(1 << 20, 'x') << std::flush;  // past the buffer: on disk
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    // The writer is never committed or closed; the child waits until the signal ends it.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // A named temporary shows as a second entry beside out.csv while writing; an O_TMPFILE temporary
  // has no name, so it is not counted.
  if (!c.anonymous) {
    EXPECT_EQ(Names(folder.path()).size(), 2u) << "a named temporary while it writes";
  }
  ::kill(child, c.stop == Stop::Sigint ? SIGINT : c.stop == Stop::Sigterm ? SIGTERM : SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end by the signal itself, not by a normal exit.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the program";
  EXPECT_EQ(WTERMSIG(status), c.stop == Stop::Sigint ? SIGINT : c.stop == Stop::Sigterm ? SIGTERM : SIGKILL);
  // After the stop, only out.csv remains and it still reads "old".
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.csv"});
  std::ifstream in(folder.file("out.csv"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

// SIGKILL cannot be caught, so it is paired only with the anonymous temporary, which needs no
// removal after a kill.
INSTANTIATE_TEST_SUITE_P(Stops, WriterSignals,
                         ::testing::Values(SignalCase{"NamedCtrlC", false, Stop::Sigint},
                                           SignalCase{"NamedTerm", false, Stop::Sigterm},
                                           SignalCase{"AnonymousKill", true, Stop::Sigkill},
                                           SignalCase{"AnonymousTerm", true, Stop::Sigterm}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file size limit, with SIGXFSZ as the program finds it (ending the
// program): the write fails with its reason and leaves nothing behind.
TEST(WriterSignals, AFileSizeLimitFailsTheWriteWithItsReason) {
  for (const bool anonymous : {true, false}) {
    test::TempFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_DFL);
      UseAnonymousTemporaries(anonymous);
      // Soft and hard limits are both 4096 and cannot be raised again, which is why this runs in a
      // forked child.
      struct rlimit small {4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &small);
      std::string reason;
      const bool written = WriteWholeFile(folder.file("KORVASH.fdf").string(), std::string(100000, 'x'),
                                          PathKind::ProgramName, reason);
      ::_exit(!written && reason == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The folder stays empty: no KORVASH.fdf was created and no temporary remains.
    EXPECT_TRUE(Names(folder.path()).empty());
  }
}

}  // namespace
}  // namespace korvash
