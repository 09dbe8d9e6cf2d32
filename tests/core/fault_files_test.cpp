// Faults of the files in the program folder, made by the shape of a path so
// that they happen to root as well: a folder where a file must go, a regular
// file where the program folder must be, a program folder that is missing, and
// a file on a full disk (the process's file size limit, which holds for root
// too; a link to /dev/full no longer works, since a link at the program's own
// names is replaced, not written through). Each file gives its message or
// its quiet recovery, and once the fault is gone the same records work again:
// the program goes on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/entry/numeric_entry.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/front/batch.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"
#include "tests/support/sample_jobs.h"
#include "tests/sweep/job_checks.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

enum class Shape {
  FileIsAFolder,    // a folder stands where the file must be written
  FullDisk,         // the file size limit is 1 byte: the file opens, writing it fails
  FolderIsAFile,    // a regular file stands where the program folder must be
  FolderIsMissing,  // the program folder does not exist
};

struct FaultRow {
  const char* name;
  Shape shape;
  const char* reason;  // the system's words for the failure
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

std::string RowName(const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; }

rlimit gUnlimited{};

// A disk that takes one byte more: writes beyond it fail with EFBIG, and the
// signal that would end the process is ignored.
void FillTheDisk() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &gUnlimited);
  rlimit full = gUnlimited;
  full.rlim_cur = 1;
  ::setrlimit(RLIMIT_FSIZE, &full);
}

void EmptyTheDisk() {
  if (gUnlimited.rlim_max != 0) ::setrlimit(RLIMIT_FSIZE, &gUnlimited);
}

// Gives the program folder `folder` (inside `base`) the fault, on `file`.
void MakeFault(Shape shape, const fs::path& folder, const fs::path& file) {
  switch (shape) {
    case Shape::FileIsAFolder:
      fs::create_directories(file);
      break;
    case Shape::FullDisk:
      FillTheDisk();
      break;
    case Shape::FolderIsAFile:
      fs::remove_all(folder);
      test::writeFile(folder, "not a folder");
      break;
    case Shape::FolderIsMissing:
      fs::remove_all(folder);
      break;
  }
}

// Takes the fault away again: an ordinary, writable program folder.
void ClearFault(const fs::path& folder, const fs::path& file) {
  EmptyTheDisk();
  if (!fs::is_directory(folder)) {
    fs::remove_all(folder);
    fs::create_directory(folder);
  }
  fs::remove_all(file);
}

std::vector<std::string> Texts(const ScriptedServices& services) {
  std::vector<std::string> texts;
  for (const auto& message : services.messages) texts.push_back(message.text);
  return texts;
}

// A job the desktop would quote: TQ67 275L.
constexpr const char* kPrintHint =
    "Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote";

// The quote file: the run reports the file and the reason once, announces and
// opens nothing; the next "Select Driveshaft" quotes as usual.
class QuoteFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(QuoteFault, ReportsOnceAndTheNextRunQuotes) {
  test::TempFolder base;
  const fs::path folder = base.file("program");
  const fs::path quote = folder / kQuoteFileName;
  fs::create_directory(folder);
  MakeFault(GetParam().shape, folder, quote);
  auto [s, st] = test::QuotableJob();
  ScriptedServices services(folder.string());

  SelectDriveshaft(s, st, services, "", "");

  EXPECT_EQ(Texts(services), std::vector<std::string>{"The quote file " + quote.string() +
                                                      " could not be written: " + GetParam().reason + "."});
  EXPECT_EQ(services.messages[0].icon, Icon::Warning);
  EXPECT_TRUE(services.openedDocuments.empty());
  EXPECT_FALSE(st.PrintHintShown);
  EXPECT_EQ(s.SeriesCode, 67);
  EXPECT_EQ(s.TubeIndex, 2);
  EXPECT_EQ(sweep::RunProblems(s, st), sweep::Problems{});

  ClearFault(folder, quote);
  services.messages.clear();
  SelectDriveshaft(s, st, services, "", "");

  EXPECT_EQ(Texts(services), std::vector<std::string>{kPrintHint});
  EXPECT_EQ(services.openedDocuments, std::vector<std::string>{quote.string()});
  EXPECT_EQ(sweep::QuoteProblems(quote.string(), s), sweep::Problems{});
}

INSTANTIATE_TEST_SUITE_P(Shapes, QuoteFault,
                         ::testing::Values(FaultRow{"QuoteIsAFolder", Shape::FileIsAFolder, "Is a directory"},
                                           FaultRow{"DiskFull", Shape::FullDisk, "File too large"},
                                           FaultRow{"ProgramFolderIsAFile", Shape::FolderIsAFile, "Not a directory"},
                                           FaultRow{"ProgramFolderMissing", Shape::FolderIsMissing,
                                                    "No such file or directory"}),
                         RowName);

// The decimal-marker probe: when "temp.txt" cannot be written and read back,
// the flag follows the locale's own marker, without a word; once the folder is
// writable the probe works again.
class ProbeFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ProbeFault, FollowsTheLocaleQuietlyAndProbesAgainOnceWritable) {
  test::TempFolder base;
  const fs::path folder = base.file("program");
  const fs::path probe = folder / "temp.txt";
  fs::create_directory(folder);
  MakeFault(GetParam().shape, folder, probe);
  ScriptedServices services(folder.string());
  Session session;

  for (const auto& [markers, comma] : {std::pair{kCommaLocale, true}, std::pair{kPeriodLocale, false}}) {
    services.markers = markers;
    CheckDecimalMarker(session, services);
    EXPECT_EQ(session.CommaDecimal, comma) << markers.decimal;
  }
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(services.beeps, 0);

  ClearFault(folder, probe);
  services.markers = kCommaLocale;
  CheckDecimalMarker(session, services);
  EXPECT_TRUE(session.CommaDecimal);
  EXPECT_EQ(test::readFile(probe), "5,000\r\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProbeFault,
                         ::testing::Values(FaultRow{"DiskFull", Shape::FullDisk, ""},
                                           FaultRow{"ProgramFolderIsAFile", Shape::FolderIsAFile, ""},
                                           FaultRow{"ProgramFolderMissing", Shape::FolderIsMissing, ""}),
                         RowName);

Session OldJob() {
  Session s = test::QuotableJob().session;
  s.CustName = "Old Cooling";
  s.Location = "Tulsa";
  s.Quantity = 4;
  return s;
}

Session NewJob() {
  Session s = OldJob();
  s.CustName = "New Cooling";
  s.MotorHP = 150;
  s.DBSE = 120.5;
  return s;
}

// A session saved over an existing one: when the save fails, the old file is
// still there, byte for byte, and opens as the old job; the save says so; a
// later save replaces it.
class SessionSaveFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(SessionSaveFault, OldFileStaysReadableAndALaterSaveReplacesIt) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  const std::string path = folder.file("job.dsd").string();
  ASSERT_TRUE(SaveSession(OldJob(), path, services));
  const std::string oldBytes = test::readFile(path);
  const fs::path temporary = path + ".tmp";
  MakeFault(GetParam().shape, folder.path(), temporary);

  EXPECT_FALSE(SaveSession(NewJob(), path, services));
  EmptyTheDisk();

  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "The session file " + path + " could not be saved: " + GetParam().reason +
                                           ". Any earlier file of that name is unchanged.");
  EXPECT_EQ(test::readFile(path), oldBytes);
  Session opened = NewJob();
  ASSERT_TRUE(OpenSession(opened, path, services));
  EXPECT_EQ(sweep::FirstDifference(opened, OldJob()), "");

  ClearFault(folder.path(), temporary);
  services.messages.clear();
  ASSERT_TRUE(SaveSession(NewJob(), path, services));
  opened = OldJob();
  ASSERT_TRUE(OpenSession(opened, path, services));
  EXPECT_EQ(sweep::FirstDifference(opened, NewJob()), "");
  EXPECT_TRUE(services.messages.empty());
  // Nothing but the session is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SessionSaveFault,
                         ::testing::Values(FaultRow{"DiskFull", Shape::FullDisk, "File too large"}), RowName);

// A file at the name the save once used for its temporary file (left by an
// older release) is not the save's to use or delete: the save goes through
// its own unique temporary file and leaves it alone.
TEST(SessionSaveFault, FileAtTheOldTemporaryNameIsLeftAlone) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  const std::string path = folder.file("job.dsd").string();
  ASSERT_TRUE(SaveSession(OldJob(), path, services));
  test::writeFile(path + ".tmp", std::string(100000, '~'));

  ASSERT_TRUE(SaveSession(NewJob(), path, services));

  EXPECT_EQ(test::readFile(path), SessionText(NewJob(), services.markers));
  EXPECT_EQ(test::readFile(path + ".tmp"), std::string(100000, '~'));
  EXPECT_TRUE(services.messages.empty());
}

// The batch harness: a program folder that cannot hold its files gives the
// harness's read message and names the output it could not write; an output
// on a full disk is reported as not written whole. Once the folder is sound
// the next run writes one line per case.
class BatchFault : public ::testing::TestWithParam<FaultRow> {};

constexpr const char* kTwoCases = "HP,RPM,\r\n100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n";

TEST_P(BatchFault, ReportsAndTheNextRunWritesEveryCase) {
  test::TempFolder base;
  const fs::path folder = base.file("program");
  const fs::path output = folder / kBatchOutputName;
  fs::create_directory(folder);
  test::writeFile(folder / kBatchInputName, kTwoCases);
  MakeFault(GetParam().shape, folder, output);
  auto [s, st] = test::QuotableJob();
  ScriptedServices services(folder.string());

  RunProgramTesting(s, st, services, "", "");

  std::vector<std::string> expected;
  if (GetParam().shape == Shape::FullDisk) {
    // The reason of the failed write is told (a full disk, a size limit).
    expected = {"The file " + output.string() + " could not be written whole: " + GetParam().reason + "."};
  } else {
    expected = {kBatchReadFailure,
                "The file " + output.string() + " could not be written: " + GetParam().reason + "."};
  }
  EXPECT_EQ(Texts(services), expected);

  ClearFault(folder, output);
  test::writeFile(folder / kBatchInputName, kTwoCases);
  services.messages.clear();
  RunProgramTesting(s, st, services, "", "");

  EXPECT_TRUE(services.messages.empty()) << services.messages[0].text;
  EXPECT_EQ(test::readFile(output), "TQ67 275L\r\nTQ67 275M\r\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, BatchFault,
                         ::testing::Values(FaultRow{"OutputDiskFull", Shape::FullDisk, "File too large"},
                                           FaultRow{"ProgramFolderIsAFile", Shape::FolderIsAFile, "Not a directory"},
                                           FaultRow{"ProgramFolderMissing", Shape::FolderIsMissing,
                                                    "No such file or directory"}),
                         RowName);

}  // namespace
}  // namespace korvash
