#pragma once
// What the open and save dialogs browse: the machine's volumes, the folders
// and session files of a folder, and whether a folder takes new files. Plain
// file-system code, so the rules can be tried on any mounts table and folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvash {

// The file a drive check creates and deletes again to learn whether the
// chosen folder takes new files.
inline constexpr const char* kDriveProbeName = "CheckDrive";
// The files the dialogs' file list shows.
inline constexpr const char* kSessionFilePattern = "*.dsd";

struct Volume {
  std::string name;  // as the desktop names it: "Computer", "Home" or a medium's label
  std::string path;  // the folder it opens on
};

// The volumes a user picks from, in this order: the whole file system, the
// home folder, then each removable medium or other mounted drive under
// /media, /run/media or /mnt, named by its mount folder (the medium's label).
// mountsText is a mounts table as /proc/self/mounts gives it.
std::vector<Volume> ListVolumes(std::string_view mountsText, const std::string& homeFolder);

// ListVolumes for this machine and user.
std::vector<Volume> SystemVolumes();

// Index of the volume that holds the folder: the one whose path is the
// longest leading part of it, whole folder names only. The whole file system
// holds everything, so with it first in the list the answer is always a
// volume.
size_t VolumeOf(const std::string& folder, const std::vector<Volume>& volumes);

// The folder and name as one path, with one separator between them and none
// added after a root folder that already ends in one.
std::string JoinFolder(const std::string& folder, const std::string& name);

// The folders from the root down to the folder itself: "/", "/jobs",
// "/jobs/2026" for "/jobs/2026".
std::vector<std::string> FolderChain(const std::string& folder);

// Names of the folder's visible subfolders, or nothing when it cannot be
// listed (missing, not a folder, not readable). Names starting with a period
// are hidden, as the desktop hides them. Sorted as a user reads them: letter
// case does not part names.
std::optional<std::vector<std::string>> ListSubfolders(const std::string& folder);

// Names of the folder's visible files that match the pattern, letter case
// ignored, so a job.DSD copied from another machine shows too. Sorted like
// ListSubfolders; nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> ListFiles(const std::string& folder, const std::string& pattern);

// Whether a new file can be created in the folder: creates the probe file
// and deletes it again. A file that already carries the probe's name belongs
// to the user and is left alone; a probe of a unique name stands in for it.
bool ProbeWritable(const std::string& folder);

}  // namespace korvash
