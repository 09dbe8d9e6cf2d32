#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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

// Filling a sheet builds the whole PDF in memory, about 2 MB of heap for
// the program's own form, and a fresh page costs a page fault at its first
// touch: some 500 of them, a fifth of a quote's time on a virtual machine.
// The heap is grown by that much at once and its pages made present in one
// call; freed again, the block stays as the heap's free top (korvash-cli
// keeps freed memory, see main.cpp), from which the fill then allocates. A
// kernel without MADV_POPULATE_WRITE (before Linux 5.14) leaves the pages to
// be faulted in as before.
void reserveFillMemory() {
  constexpr std::size_t kFillHeap = 2u << 20;
  constexpr std::uintptr_t kPage = 4096;
  // Taken from the heap itself, not mapped apart, so that it stays.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  void* block = std::malloc(kFillHeap);
  if (block == nullptr) return;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(from), kFillHeap - kPage, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace

std::string ModulePath(const std::string& executableFolder, bool formBesideExecutable, const std::string& fileName) {
  const std::filesystem::path folder(executableFolder);
  if (formBesideExecutable) return (folder / fileName).string();
  return (folder.parent_path() / "lib" / kModuleFolder / fileName).string();
}

const SheetModule* LoadSheetModule() {
  static const SheetModule* loaded = [] {
    reserveFillMemory();
    return load<SheetModule>(kSheetModuleFileName, "korvash_sheet_module", "fill the selection sheet", "sheet");
  }();
  return loaded;
}

const RegisterModule* LoadRegisterModule() {
  static const RegisterModule* loaded =
      load<RegisterModule>(kRegisterModuleFileName, "korvash_register_module", "open the quote register", "register");
  return loaded;
}

}  // namespace korvash::cli
