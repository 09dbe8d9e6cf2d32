// The volumes, folders and files the session dialogs browse, on made-up mounts
// tables and real temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/drive_list.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

// Turns each volume into "name=path", so whole lists compare in one EXPECT_EQ.
std::vector<std::string> names(const std::vector<Volume>& volumes) {
  std::vector<std::string> result;
  for (const Volume& v : volumes) result.push_back(v.name + "=" + v.path);
  return result;
}

// mounts is the text of a mounts table and home is the home folder; volumes is the expected list,
// in order.
struct VolumesCase {
  const char* name;
  const char* mounts;
  const char* home;
  std::vector<std::string> volumes;
};

class Volumes : public ::testing::TestWithParam<VolumesCase> {};

// Every case starts with Computer=/. Home follows unless home is empty or "/", then media mounts
// come in table order.
TEST_P(Volumes, RootThenHomeThenMedia) { EXPECT_EQ(names(ListVolumes(GetParam().mounts, GetParam().home)), GetParam().volumes); }

// proc, tmpfs under /run/user, /boot/efi and a separate /home mount are not listed. \040 becomes a
// space, a volume is named by the last part of its path, and a trailing slash on home is dropped.
// A repeated mount appears once, /media and /mnt themselves are omitted, broken lines are skipped,
// and a last line without a newline is still read.
INSTANTIATE_TEST_SUITE_P(
    Tables, Volumes,
    ::testing::Values(
        VolumesCase{"RootOnly", "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n", "",
                    {"Computer=/"}},
        VolumesCase{"HomeOnItsOwnMount", "/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /home ext4 rw 0 0\n", "/home/ann/",
                    {"Computer=/", "Home=/home/ann"}},
        VolumesCase{"RemovableMediaByLabel",
                    "/dev/sda1 / ext4 rw 0 0\n"
                    "/dev/sdb1 /media/ann/JOBS\\040USB vfat rw 0 0\n"
                    "/dev/sdc1 /run/media/ann/Backup ext4 ro 0 0\n"
                    "/dev/sdd1 /mnt/data xfs rw 0 0\n"
                    "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                    "/dev/sda3 /boot/efi vfat rw 0 0\n",
                    "/home/ann",
                    {"Computer=/", "Home=/home/ann", "JOBS USB=/media/ann/JOBS USB", "Backup=/run/media/ann/Backup",
                     "data=/mnt/data"}},
        VolumesCase{"MountedTwiceListedOnce",
                    "/dev/sdb1 /media/ann/KEY vfat rw 0 0\n/dev/sdb1 /media/ann/KEY vfat rw 0 0\n", "/root",
                    {"Computer=/", "Home=/root", "KEY=/media/ann/KEY"}},
        VolumesCase{"MediaFoldersThemselvesAreNoVolume", "none /media tmpfs rw 0 0\nnone /mnt tmpfs rw 0 0\n", "/",
                    {"Computer=/"}},
        VolumesCase{"BrokenLinesSkipped", "garbage\n\n/dev/sdb1 /media/ann/KEY vfat rw 0 0", "",
                    {"Computer=/", "KEY=/media/ann/KEY"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct VolumeOfCase {
  const char* name;
  const char* folder;
  size_t volume;
};

class VolumeOfFolder : public ::testing::TestWithParam<VolumeOfCase> {};

// Returns the index of the volume whose path is the longest leading part of the folder ending on a
// whole name, so a folder that only starts with the home path's letters falls back to index 0.
TEST_P(VolumeOfFolder, LongestWholeLeadingPart) {
  const std::vector<Volume> volumes{{"Computer", "/"}, {"Home", "/home/ann"}, {"KEY", "/media/ann/KEY"}};
  EXPECT_EQ(VolumeOf(GetParam().folder, volumes), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Folders, VolumeOfFolder,
                         ::testing::Values(VolumeOfCase{"Root", "/", 0}, VolumeOfCase{"Tmp", "/tmp/jobs", 0},
                                           VolumeOfCase{"HomeItself", "/home/ann", 1},
                                           VolumeOfCase{"InHome", "/home/ann/jobs/2026", 1},
                                           VolumeOfCase{"NameThatOnlyStartsLikeHome", "/home/anna", 0},
                                           VolumeOfCase{"OnTheMedium", "/media/ann/KEY/jobs", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A separator is added only when the folder lacks one at its end, so an empty name leaves a
// trailing slash. FolderChain lists every ancestor from the root down to the folder itself.
TEST(FolderPaths, JoinAddsOneSeparatorAndChainRunsFromTheRoot) {
  EXPECT_EQ(JoinFolder("/home/ann/jobs", "job"), "/home/ann/jobs/job");
  EXPECT_EQ(JoinFolder("/", "job"), "/job") << "a root folder gets no second separator";
  EXPECT_EQ(JoinFolder("/jobs/", "job.dsd"), "/jobs/job.dsd");
  EXPECT_EQ(JoinFolder("/jobs", ""), "/jobs/");
  EXPECT_EQ(FolderChain("/"), std::vector<std::string>{"/"});
  EXPECT_EQ(FolderChain("/home/ann/jobs"), (std::vector<std::string>{"/", "/home", "/home/ann", "/home/ann/jobs"}));
}

class FolderListing : public ::testing::Test {
 protected:
  // The names test each rule at once: hidden entries, a folder named like a session file, an
  // upper-case extension, and ".dsd" that is not at the end of the name.
  void SetUp() override {
    for (const char* name : {"beta", "Alpha", ".hidden", "job.dsd"}) fs::create_directory(folder.file(name));
    for (const char* name : {"b.dsd", "A.DSD", "c.dsd.txt", "notes.txt", ".secret.dsd", "zeta.dsd"}) {
      test::writeFile(folder.file(name), "x");
    }
  }
  test::TempFolder folder;
};

TEST_F(FolderListing, VisibleFoldersAndSessionFilesSortedAsRead) {
  // Hidden entries stay out. The folder job.dsd counts as a folder, not a file. The pattern
  // matches A.DSD but not c.dsd.txt.
  EXPECT_EQ(ListSubfolders(folder.str()), (std::vector<std::string>{"Alpha", "beta", "job.dsd"}));
  EXPECT_EQ(ListFiles(folder.str(), kSessionFilePattern), (std::vector<std::string>{"A.DSD", "b.dsd", "zeta.dsd"}));
}

TEST_F(FolderListing, AFolderThatCannotBeListedGivesNothing) {
  // A missing path and a plain file both give a result that tests false for folders and for files.
  for (const fs::path& path : {folder.file("missing"), folder.file("notes.txt")}) {
    EXPECT_FALSE(ListSubfolders(path.string())) << path;
    EXPECT_FALSE(ListFiles(path.string(), kSessionFilePattern)) << path;
  }
}

// The probe removes only a file it created. With a file of the probe's name already present, it
// still reports writable, leaves that file's content alone, and the folder keeps just that one
// entry.
TEST(DriveProbe, CreatesAndDeletesItsFileAndLeavesTheUsersFileAlone) {
  test::TempFolder folder;
  EXPECT_TRUE(ProbeWritable(folder.str()));
  EXPECT_TRUE(fs::is_empty(folder.path())) << "the probe is deleted again";

  test::writeFile(folder.file(kDriveProbeName), "the user's own file");
  EXPECT_TRUE(ProbeWritable(folder.str()));
  EXPECT_EQ(test::readFile(folder.file(kDriveProbeName)), "the user's own file");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A plain file, a missing path and /proc all report not writable.
TEST(DriveProbe, FailsWhereNoFileCanBeCreated) {
  test::TempFolder folder;
  test::writeFile(folder.file("plain"), "a file, not a folder");
  EXPECT_FALSE(ProbeWritable(folder.file("plain").string()));
  EXPECT_FALSE(ProbeWritable(folder.file("missing").string()));
  // The kernel's process folder takes no new files, not even from root.
  EXPECT_FALSE(ProbeWritable("/proc"));
}

}  // namespace
}  // namespace korvash
