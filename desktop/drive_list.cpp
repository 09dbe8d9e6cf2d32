/*
 * Gathers what a drive and folder picker shows. ListVolumes turns mounts-table text into a list
 * that starts with Computer ("/"), then Home when known, then each mount below the media folders,
 * each path once; SystemVolumes feeds it this process's mounts table and the home folder. VolumeOf
 * picks the volume that holds a folder most closely, and FolderChain and JoinFolder build paths.
 * ListSubfolders and ListFiles give the non-hidden names in case-insensitive order, or nothing on
 * any read error. ProbeWritable tests a folder by creating and deleting a file of its own.
 */
#include "desktop/drive_list.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvash {
namespace {

namespace fs = std::filesystem;

// Folders under which the desktop mounts removable media and other drives.
constexpr std::string_view kMediaFolders[] = {"/media/", "/run/media/", "/mnt/"};

// The mounts table writes space, tab, line feed and backslash in a folder
// name as three octal digits after a backslash.
std::string unescapeMountField(std::string_view field) {
  std::string result;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by exactly three octal digits is decoded, e.g. "\040" gives 4 * 8
    // = 32; any other backslash is kept as it is.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<long>(i) + 1, field.begin() + static_cast<long>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      result += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      result += field[i];
    }
  }
  return result;
}

bool isMediaMount(const std::string& mountPoint) {
  return std::any_of(std::begin(kMediaFolders), std::end(kMediaFolders), [&](std::string_view folder) {
    // The mount point must be strictly longer than the folder, so a mount at the media folder
    // itself is not listed.
    return mountPoint.size() > folder.size() && mountPoint.compare(0, folder.size(), folder) == 0;
  });
}

std::string lastName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool holds(const std::string& volume, const std::string& folder) {
  if (volume == "/") return !folder.empty() && folder.front() == '/';
  // The prefix must end at a separator: "/media/a" holds "/media/a/x" but not "/media/ab".
  return folder.compare(0, volume.size(), volume) == 0 && (folder.size() == volume.size() || folder[volume.size()] == '/');
}

// Comparing ignoring case both ways shows whether two names differ only in case; then plain byte
// order decides, e.g. "ABC" sorts before "abc", so the sort gets a strict weak order.
bool readsBefore(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool shorter = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                    [&](char x, char y) { return lower(x) < lower(y); });
  const bool longer = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                   [&](char x, char y) { return lower(x) < lower(y); });
  if (shorter != longer) return shorter;
  return a < b;  // names that differ only in letter case keep one fixed order
}

template <class Keep>
std::optional<std::vector<std::string>> listFolder(const std::string& folder, Keep keep) {
  std::error_code error;
  // A missing path or a non-folder gives nothing, unlike an empty folder, which gives an empty
  // list.
  if (!fs::is_directory(folder, error)) return std::nullopt;
  fs::directory_iterator entry(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  // The error code is checked on each step and again after the loop, so a listing that fails
  // midway gives nothing rather than a partial list.
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    if (error) return std::nullopt;
    const std::string name = entry->path().filename().string();
    // Names starting with a dot are hidden and skipped.
    if (name.empty() || name.front() == '.') continue;
    if (keep(*entry, name)) names.push_back(name);
  }
  if (error) return std::nullopt;
  std::sort(names.begin(), names.end(), readsBefore);
  return names;
}

// Closes the probe file and deletes it, but only while its name still is the
// file this program created: never a file someone else put there meanwhile.
void closeAndDeleteOwn(int fd, const std::string& path) {
  struct stat created {};
  // The identity is read before closing so the later comparison has something to match.
  const bool known = ::fstat(fd, &created) == 0;
  ::close(fd);
  struct stat now {};
  // lstat looks at the name itself, so a link put there in place of the file never matches and is
  // left alone.
  if (known && ::lstat(path.c_str(), &now) == 0 && now.st_dev == created.st_dev && now.st_ino == created.st_ino) {
    ::unlink(path.c_str());
  }
}

// Creates the file only when nothing of that name exists (a link planted
// there is not followed), then closes and deletes it. errno tells why it
// failed.
bool createAndDelete(const std::string& path) {
  // O_EXCL makes the call fail with EEXIST when the name already exists, which ProbeWritable
  // relies on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  closeAndDeleteOwn(fd, path);
  return true;
}

std::string homeFolder() {
  // A non-empty HOME wins; then the password database; empty means ListVolumes adds no Home entry.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

}  // namespace

std::vector<Volume> ListVolumes(std::string_view mountsText, const std::string& homeFolder) {
  // Computer is always index 0, which VolumeOf also returns when no volume holds the folder.
  std::vector<Volume> volumes{{"Computer", "/"}};
  const std::string home = withoutTrailingSeparators(homeFolder);
  // A home of "/" would only repeat Computer.
  if (!home.empty() && home != "/") volumes.push_back({"Home", home});

  std::istringstream lines{std::string(mountsText)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountField;
    // Only the first two fields, device and mount point, are read; shorter lines are skipped.
    if (!(fields >> device >> mountField)) continue;
    const std::string mountPoint = withoutTrailingSeparators(unescapeMountField(mountField));
    if (!isMediaMount(mountPoint)) continue;
    // A path mounted twice, or already listed as Home, keeps its first entry.
    const bool listed = std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.path == mountPoint; });
    if (!listed) volumes.push_back({lastName(mountPoint), mountPoint});
  }
  return volumes;
}

std::vector<Volume> SystemVolumes() {
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream text;
  text << mounts.rdbuf();
  return ListVolumes(text.str(), homeFolder());
}

size_t VolumeOf(const std::string& folder, const std::vector<Volume>& volumes) {
  // Example: among "/", "/home/u" and "/media/usb", folder "/home/u/docs" is held by "/" and
  // "/home/u"; the longer one, index 1, wins.
  size_t best = 0;
  size_t bestLength = 0;
  for (size_t i = 0; i < volumes.size(); ++i) {
    const std::string& path = volumes[i].path;
    if (holds(path, folder) && path.size() > bestLength) {
      best = i;
      bestLength = path.size();
    }
  }
  return best;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  // Avoids a double slash when the folder is "/".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::vector<std::string> FolderChain(const std::string& folder) {
  // Empty parts are skipped, so "/a//b/" gives "/", "/a", "/a/b".
  std::vector<std::string> chain{"/"};
  std::string path;
  std::istringstream parts(folder);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    path += "/" + part;
    chain.push_back(path);
  }
  return chain;
}

std::optional<std::vector<std::string>> ListSubfolders(const std::string& folder) {
  return listFolder(folder, [](const fs::directory_entry& entry, const std::string&) {
    std::error_code error;
    return entry.is_directory(error);
  });
}

std::optional<std::vector<std::string>> ListFiles(const std::string& folder, const std::string& pattern) {
  return listFolder(folder, [&](const fs::directory_entry& entry, const std::string& name) {
    std::error_code error;
    // FNM_CASEFOLD matches ignoring case, so "*.pdf" also finds "A.PDF".
    return entry.is_regular_file(error) && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  });
}

bool ProbeWritable(const std::string& folder) {
  if (createAndDelete(JoinFolder(folder, kDriveProbeName))) return true;
  // errno still holds the open failure; only a probe name that already exists leads to a second
  // try, and any other failure means not writable.
  if (errno != EEXIST) return false;
  // mkstemp creates with O_EXCL too; its name is the probe's own.
  std::string unique = JoinFolder(folder, std::string(kDriveProbeName) + ".XXXXXX");
  // mkstemp puts the unique name into unique in place, so the file it creates can be deleted by
  // that name.
  const int fd = ::mkstemp(unique.data());
  if (fd < 0) return false;
  closeAndDeleteOwn(fd, unique);
  return true;
}

}  // namespace korvash
