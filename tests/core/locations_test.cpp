// Where the program's files live: the pure decisions for every kind of
// installation, the facts read from a real folder, and the preparation of the
// program folder in a scratch data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

struct PlaceCase {
  const char* what;
  PlaceFacts facts;
  const char* formSource;
  const char* programFolder;
};

// exe folder, form beside it, folder writable, $XDG_DATA_HOME, $HOME.
const PlaceCase kPlaces[] = {
    {"build tree", {"/src/build/bin", true, true, "", "/home/ann"}, "/src/build/bin", "/src/build/bin"},
    {"portable copy in a writable folder", {"/opt/tools/korvash", true, true, "/x/data", "/home/ann"},
     "/opt/tools/korvash", "/opt/tools/korvash"},
    {"portable copy on a read-only medium", {"/media/cd/korvash", true, false, "", "/home/ann"},
     "/media/cd/korvash", "/home/ann/.local/share/korvash"},
    {"installed under /usr", {"/usr/bin", false, false, "", "/home/ann"}, "/usr/share/korvash",
     "/home/ann/.local/share/korvash"},
    {"installed, XDG_DATA_HOME set", {"/usr/bin", false, false, "/srv/ann-data", "/home/ann"}, "/usr/share/korvash",
     "/srv/ann-data/korvash"},
    {"installed, XDG_DATA_HOME with a trailing slash", {"/usr/bin", false, false, "/srv/data/", "/home/ann"},
     "/usr/share/korvash", "/srv/data/korvash"},
    {"installed, relative XDG_DATA_HOME is ignored", {"/usr/bin", false, false, "data", "/home/ann"},
     "/usr/share/korvash", "/home/ann/.local/share/korvash"},
    // root may write /usr/bin, but the form is not beside the program there:
    // root's files go to root's data folder, never under the prefix.
    {"installed, run by root", {"/usr/bin", false, true, "", "/root"}, "/usr/share/korvash",
     "/root/.local/share/korvash"},
    {"installed under /usr/local", {"/usr/local/bin", false, false, "", "/home/ann"}, "/usr/local/share/korvash",
     "/home/ann/.local/share/korvash"},
    {"package unpacked in a scratch root", {"/tmp/root/usr/bin", false, false, "", "/tmp/home"},
     "/tmp/root/usr/share/korvash", "/tmp/home/.local/share/korvash"},
    {"no home at all", {"/usr/bin", false, false, "", ""}, "/usr/share/korvash", ""},
};

TEST(Locations, FormSourceAndProgramFolderForEachKindOfInstallation) {
  for (const auto& place : kPlaces) {
    SCOPED_TRACE(place.what);
    EXPECT_EQ(FormSourceFolder(place.facts), place.formSource);
    EXPECT_EQ(DesktopProgramFolder(place.facts), place.programFolder);
  }
}

// A scratch prefix laid out as an installation, or as a build tree.
struct Scratch {
  test::TempFolder root;
  fs::path bin() const { return root.path() / "usr" / "bin"; }
  fs::path share() const { return root.path() / "usr" / "share" / "korvash"; }
  fs::path data() const { return root.path() / "home" / "data"; }
};

TEST(Locations, FactsOfARealFolder) {
  Scratch s;
  fs::create_directories(s.bin());
  PlaceFacts facts = GatherPlaceFacts(s.bin().string());
  EXPECT_FALSE(facts.formBesideExecutable);
  EXPECT_TRUE(facts.executableFolderWritable);
  test::writeFile(s.bin() / kFormFileName, "%PDF-1.7 form");
  fs::permissions(s.bin(), fs::perms::owner_read | fs::perms::owner_exec);
  facts = GatherPlaceFacts(s.bin().string());
  EXPECT_TRUE(facts.formBesideExecutable);
  // root writes anywhere; the facts say what this user may do.
  EXPECT_EQ(facts.executableFolderWritable, ::geteuid() == 0);
  fs::permissions(s.bin(), fs::perms::owner_all);
}

TEST(Locations, FactsReadXdgDataHomeAndHome) {
  const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/scratch/data", 1);
  ::setenv("HOME", "/scratch/home", 1);
  PlaceFacts facts = GatherPlaceFacts("/nowhere");
  EXPECT_EQ(facts.xdgDataHome, "/scratch/data");
  EXPECT_EQ(facts.home, "/scratch/home");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  facts = GatherPlaceFacts("/nowhere");
  EXPECT_EQ(facts.xdgDataHome, "");
  EXPECT_FALSE(facts.home.empty()) << "the password database's home folder stands in for $HOME";
  oldData.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
  oldHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(Locations, FirstStartCreatesThePrivateDataFolderWithTheForm) {
  Scratch s;
  fs::create_directories(s.share());
  test::writeFile(s.share() / kFormFileName, "form v1");
  const fs::path folder = s.data() / "korvash";
  std::string problem;
  ASSERT_TRUE(PrepareProgramFolder(folder.string(), s.share().string(), problem)) << problem;
  EXPECT_EQ(test::readFile(folder / kFormFileName), "form v1");
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder keeps customer details";
  ASSERT_EQ(::stat((folder / kFormFileName).c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u) << "the form copy is an ordinary readable file";
  // Only the form was written.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(Locations, TheCopyIsReplacedOnlyWhenTheInstalledFormDiffers) {
  Scratch s;
  fs::create_directories(s.share());
  const fs::path folder = s.data() / "korvash";
  std::string problem;
  test::writeFile(s.share() / kFormFileName, "form v1");
  ASSERT_TRUE(PrepareProgramFolder(folder.string(), s.share().string(), problem)) << problem;
  // The same bytes: the copy is left alone (its time stamp stays).
  const auto written = fs::last_write_time(folder / kFormFileName);
  fs::last_write_time(folder / kFormFileName, written - std::chrono::hours(1));
  ASSERT_TRUE(PrepareProgramFolder(folder.string(), s.share().string(), problem)) << problem;
  EXPECT_EQ(fs::last_write_time(folder / kFormFileName), written - std::chrono::hours(1));
  // An upgrade brings a new form of the same size; the user's files stay.
  test::writeFile(folder / "Userdata.usr", "rejected\r\n");
  test::writeFile(s.share() / kFormFileName, "form v2");
  ASSERT_TRUE(PrepareProgramFolder(folder.string(), s.share().string(), problem)) << problem;
  EXPECT_EQ(test::readFile(folder / kFormFileName), "form v2");
  EXPECT_EQ(test::readFile(folder / "Userdata.usr"), "rejected\r\n");
  // A link planted at the copy's name is replaced, never written through.
  const fs::path elsewhere = s.root.path() / "elsewhere.pdf";
  test::writeFile(elsewhere, "form v2");
  fs::remove(folder / kFormFileName);
  fs::create_symlink(elsewhere, folder / kFormFileName);
  test::writeFile(s.share() / kFormFileName, "form v3");
  ASSERT_TRUE(PrepareProgramFolder(folder.string(), s.share().string(), problem)) << problem;
  EXPECT_FALSE(fs::is_symlink(folder / kFormFileName));
  EXPECT_EQ(test::readFile(folder / kFormFileName), "form v3");
  EXPECT_EQ(test::readFile(elsewhere), "form v2");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(Locations, ABuildTreeIsItsOwnFormSourceAndIsNotWritten) {
  Scratch s;
  fs::create_directories(s.bin());
  test::writeFile(s.bin() / kFormFileName, "form");
  std::string problem;
  ASSERT_TRUE(PrepareProgramFolder(s.bin().string(), s.bin().string(), problem)) << problem;
  EXPECT_EQ(std::distance(fs::directory_iterator(s.bin()), fs::directory_iterator()), 1);
}

TEST(Locations, FailuresSayWhat) {
  Scratch s;
  std::string problem;
  // No form where the installation should hold it.
  EXPECT_FALSE(PrepareProgramFolder((s.data() / "korvash").string(), s.share().string(), problem));
  EXPECT_NE(problem.find("the form " + (s.share() / kFormFileName).string() + " cannot be read"), std::string::npos)
      << problem;
  // A form that is not a regular file is refused, not read.
  fs::create_directories(s.share() / kFormFileName);
  EXPECT_FALSE(PrepareProgramFolder((s.data() / "korvash").string(), s.share().string(), problem));
  EXPECT_NE(problem.find("Is a directory"), std::string::npos) << problem;
  // A file where the data folder should be.
  test::writeFile(s.root.path() / "blocked", "");
  EXPECT_FALSE(PrepareProgramFolder((s.root.path() / "blocked" / "korvash").string(), s.share().string(), problem));
  EXPECT_NE(problem.find("cannot be created"), std::string::npos) << problem;
  // Nowhere to keep the files.
  EXPECT_FALSE(PrepareProgramFolder("", s.share().string(), problem));
  EXPECT_NE(problem.find("HOME"), std::string::npos) << problem;
}

}  // namespace
}  // namespace korvash
