/*
 * Loads the sheet library on first use and hands back its table, or nothing once the user has been
 * told why. The path is fixed from the executable's folder. The library is opened with dlopen, its
 * entry symbol is found and called, and the table's interface number and version text are checked.
 * The result lives in a function-local static, so loading and any complaint happen at most once
 * per run. The handle is never closed, so the table stays valid.
 */
#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "cli/commands.h"
#include "cli/sheet_module.h"
#include "core/files/locations.h"
#include "korvash_version.h"

namespace korvash::cli {

// Beside the executable when the form lies beside it; otherwise under lib/kSheetModuleFolder in
// the executable folder's parent, which stands for the prefix.
std::string SheetModulePath(const std::string& executableFolder, bool formBesideExecutable) {
  const std::filesystem::path folder(executableFolder);
  if (formBesideExecutable) return (folder / kSheetModuleFileName).string();
  return (folder.parent_path() / "lib" / kSheetModuleFolder / kSheetModuleFileName).string();
}

const SheetModule* LoadSheetModule() {
  static const SheetModule* loaded = [] () -> const SheetModule* {
    const std::string folder = ExecutableFolder();
    const std::string path = SheetModulePath(folder, GatherPlaceFacts(folder).formBesideExecutable);
    const auto refuse = [&](const std::string& why) -> const SheetModule* {
      Complain("cannot fill the selection sheet: the program's sheet library " + ShowPath(path) + " " + why +
               "; install the program again");
      return nullptr;
    };
    // An absolute path: the dynamic loader searches nothing.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      return refuse("cannot be loaded (" + std::string(reason != nullptr ? reason : "unknown reason") + ")");
    }
    using Entry = const SheetModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kSheetModuleSymbol));
    const SheetModule* module = entry != nullptr ? entry() : nullptr;
    // A missing symbol, a null table, an interface number other than kSheetModuleInterface or a
    // differing version text all get the same refusal.
    if (module == nullptr || module->interface != kSheetModuleInterface ||
        std::strcmp(module->version, build::kVersionText) != 0) {
      return refuse("belongs to another version of korvash-cli");
    }
    return module;
  }();
  return loaded;
}

}  // namespace korvash::cli
