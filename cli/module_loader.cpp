#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "cli/commands.h"
#include "cli/modules.h"
#include "core/files/locations.h"
#include "korvash_version.h"

namespace korvash::cli {
namespace {

// The table the library's entry gives, or nothing once the user has been
// told why (what, for the message: "fill the selection sheet"). Every table
// begins with the interface and the version.
template <class Table>
const Table* load(const char* fileName, const char* entryName, const std::string& what, const std::string& kind) {
  const std::string folder = ExecutableFolder();
  const std::string path = ModulePath(folder, GatherPlaceFacts(folder).formBesideExecutable, fileName);
  const auto refuse = [&](const std::string& why) -> const Table* {
    Complain("cannot " + what + ": the program's " + kind + " library " + ShowPath(path) + " " + why +
             "; install the program again");
    return nullptr;
  };
  // An absolute path: the dynamic loader searches nothing.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return refuse("cannot be loaded (" + std::string(reason != nullptr ? reason : "unknown reason") + ")");
  }
  using Entry = const Table* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(library, entryName));
  const Table* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->interface != kModuleInterface || std::strcmp(table->version, build::kVersionText) != 0) {
    return refuse("belongs to another version of korvash-cli");
  }
  return table;
}

}  // namespace

std::string ModulePath(const std::string& executableFolder, bool formBesideExecutable, const std::string& fileName) {
  const std::filesystem::path folder(executableFolder);
  if (formBesideExecutable) return (folder / fileName).string();
  return (folder.parent_path() / "lib" / kModuleFolder / fileName).string();
}

const SheetModule* LoadSheetModule() {
  static const SheetModule* loaded =
      load<SheetModule>(kSheetModuleFileName, "korvash_sheet_module", "fill the selection sheet", "sheet");
  return loaded;
}

const RegisterModule* LoadRegisterModule() {
  static const RegisterModule* loaded =
      load<RegisterModule>(kRegisterModuleFileName, "korvash_register_module", "open the quote register", "register");
  return loaded;
}

}  // namespace korvash::cli
