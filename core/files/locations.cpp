/*
 * Decides where the program's files live and gets that place ready. FormSourceFolder,
 * UserDataFolder and DesktopProgramFolder work only from the PlaceFacts they are given, while
 * GatherPlaceFacts, RunningExecutableFolder and ResolveUserPath look at this process and its file
 * system. PrepareProgramFolder first creates the chosen folder through MakePrivateFolders. Unless
 * that folder is the form source itself, it then hands over to RefreshFormCopy, which rewrites the
 * copy of the form only when it is missing or its bytes differ.
 */
#include "core/files/locations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/files/fdf_writer.h"
#include "core/files/whole_file.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

std::string systemReason(int error) { return std::generic_category().message(error); }

// A path joined and folded (".." resolved by name), without a trailing
// separator.
std::string joined(const std::string& folder, const std::string& tail) {
  // The path is folded by name alone, without following links: "/opt/k/bin" joined with
  // "../share/korvash" gives "/opt/k/share/korvash".
  std::string text = (fs::path(folder) / tail).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string FormSourceFolder(const PlaceFacts& facts) {
  if (facts.formBesideExecutable) return facts.executableFolder;
  // An executable in /usr/local/bin gives /usr/local/share/korvash.
  return joined(facts.executableFolder, std::string("../share/") + kProgramDataFolderName);
}

std::string UserDataFolder(const PlaceFacts& facts) {
  if (!facts.xdgDataHome.empty() && facts.xdgDataHome.front() == '/') {
    return joined(facts.xdgDataHome, kProgramDataFolderName);
  }
  if (!facts.home.empty() && facts.home.front() == '/') {
    return joined(facts.home, std::string(".local/share/") + kProgramDataFolderName);
  }
  return {};
}

std::string DesktopProgramFolder(const PlaceFacts& facts) {
  // Both facts are needed: a folder that holds the form but cannot be written falls back to the
  // user's data folder.
  if (facts.formBesideExecutable && facts.executableFolderWritable) return facts.executableFolder;
  return UserDataFolder(facts);
}

PlaceFacts GatherPlaceFacts(const std::string& executableFolder) {
  PlaceFacts facts;
  facts.executableFolder = executableFolder;
  std::error_code error;
  // The error_code form makes an unreadable folder count as "no form" instead of throwing.
  facts.formBesideExecutable = fs::is_regular_file(fs::path(executableFolder) / kFormFileName, error);
  // Creating files in a folder needs both write and search permission on it.
  facts.executableFolderWritable = ::access(executableFolder.c_str(), W_OK | X_OK) == 0;
  if (const char* data = std::getenv("XDG_DATA_HOME")) facts.xdgDataHome = data;
  if (const char* home = std::getenv("HOME")) facts.home = home;
  // When this lookup also fails, home stays empty, and UserDataFolder may then give an empty path.
  if (facts.home.empty()) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      facts.home = found->pw_dir;
    }
  }
  return facts;
}

std::string RunningExecutableFolder() {
  std::error_code error;
  const auto self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

std::string ResolveUserPath(const std::string& given) {
  std::error_code error;
  fs::path path = fs::absolute(given, error);
  if (error) return given;
  // At most 40 hops, so a loop of links cannot spin forever. A relative link target is taken from
  // the folder of the link itself.
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  // weakly_canonical also accepts a tail that does not exist yet. If it fails, the lexically
  // folded path is used instead.
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal().string() : resolved.string();
}

bool MakePrivateFolders(const std::string& folder, std::string& reason) {
  std::string path;
  // The path is built up one part at a time; the root and the empty part after a trailing
  // separator are skipped.
  for (const auto& part : fs::path(folder).lexically_normal()) {
    path = (fs::path(path) / part).string();
    if (part == "/" || part.empty()) continue;
    // EEXIST is accepted, so folders that are already there keep their mode; a file standing in
    // the final place is caught by the stat check below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = systemReason(errno);
      return false;
    }
  }
  struct stat info {};
  // stat follows links, so a link to a folder is accepted as the folder.
  if (::stat(folder.c_str(), &info) != 0) {
    reason = systemReason(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    reason = "a file of that name is in the way";
    return false;
  }
  return true;
}

bool RefreshFormCopy(const std::string& formSource, const std::string& folder, std::string& problem) {
  const std::string source = joined(formSource, kFormFileName);
  const std::string copy = joined(folder, kFormFileName);
  std::string formBytes;
  std::string reason;
  if (!ReadWholeFile(source, kFormFileLimit, PathKind::UserChosen, formBytes, reason)) {
    problem = "the form " + ShowPath(source) + " cannot be read: " + reason;
    return false;
  }
  std::string copyBytes;
  // A copy that is missing or unreadable is not an error here; it simply leads on to writing a
  // fresh copy.
  if (ReadWholeFile(copy, kFormFileLimit, PathKind::ProgramName, copyBytes, reason) && copyBytes == formBytes) {
    return true;
  }
  if (!WriteWholeFile(copy, formBytes, PathKind::ProgramName, reason)) {
    problem = "the form cannot be copied to " + ShowPath(copy) + ": " + reason;
    return false;
  }
  return true;
}

bool PrepareProgramFolder(const std::string& programFolder, const std::string& formSource, std::string& problem) {
  if (programFolder.empty()) {
    problem = "there is no folder for the program's files: neither XDG_DATA_HOME nor HOME names one";
    return false;
  }
  std::string reason;
  if (!MakePrivateFolders(programFolder, reason)) {
    problem = "the folder " + programFolder + " cannot be created: " + reason;
    return false;
  }
  std::error_code error;
  // When the comparison reports an error, the result is false and the copy is still attempted.
  if (fs::equivalent(programFolder, formSource, error)) return true;
  return RefreshFormCopy(formSource, programFolder, problem);
}

}  // namespace korvash
