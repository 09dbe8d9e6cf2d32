/*
 * Resolves where the sheet library lives and loads it through the dynamic loader, returning its
 * function table. DesktopSheetLibraryPath supplies the path that LoadDesktopSheetLibrary opens;
 * the loader then calls the exported entry and keeps the table in a static only after its
 * interface number and version text match the program's.
 */
#include "desktop/sheet_library.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "core/files/locations.h"
#include "korvash_version.h"

namespace korvash {

std::string DesktopSheetLibraryPath(const std::string& executableFolder) {
  const std::filesystem::path folder(executableFolder);
  const std::filesystem::path beside = folder / kDesktopSheetLibraryName;
  std::error_code error;
  // An error while checking counts as absent, so /opt/x/bin falls through to /opt/x/lib/<data
  // folder>/<library name>.
  if (std::filesystem::exists(beside, error)) return beside.string();
  return (folder.parent_path() / "lib" / kProgramDataFolderName / kDesktopSheetLibraryName).string();
}

const DesktopSheetLibrary* LoadDesktopSheetLibrary(std::string& problem) {
  // Set only on success; every failure returns with this still null.
  static const DesktopSheetLibrary* loaded = nullptr;
  if (loaded != nullptr) return loaded;
  const std::string path = DesktopSheetLibraryPath(RunningExecutableFolder());
  const std::string named = "the program's sheet library " + ShowPath(path);
  // An absolute path: the dynamic loader searches nothing. A library of
  // another version is never unloaded again: its constructors have run.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Read right after the failed dlopen, since dlerror reports the latest loader error.
    const char* reason = ::dlerror();
    problem = named + " cannot be loaded (" + EscapeText(reason != nullptr ? reason : "no reason given", std::string::npos) +
              ")";
    return nullptr;
  }
  using Entry = const DesktopSheetLibrary* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(library, "korvash_desktop_sheet_library"));
  const DesktopSheetLibrary* table = entry != nullptr ? entry() : nullptr;
  // A missing entry symbol, a null table or either mismatch all give the same version message.
  if (table == nullptr || table->interface != kDesktopSheetInterface ||
      std::strcmp(table->version, build::kVersionText) != 0) {
    problem = named + " belongs to another version of the program";
    return nullptr;
  }
  loaded = table;
  return loaded;
}

}  // namespace korvash
