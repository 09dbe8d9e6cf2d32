#include "sheet/harfbuzz_subsetter.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace korvash {
namespace {

// The subsetter's library, which needs HarfBuzz's own: looking a name up in
// it searches both.
constexpr const char* kLibrary = "libharfbuzz-subset.so.0";

struct Loaded {
  HarfBuzz functions;
  std::string error;
};

Loaded Load() {
  Loaded loaded;
  // Never unloaded: the functions stay valid for the life of the process.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = ::dlerror();
    loaded.error = std::string("cannot load HarfBuzz's subsetter (") + kLibrary + ", package libharfbuzz-subset0)" +
                   (reason ? std::string(": ") + reason : std::string());
    return loaded;
  }
#define KORVASH_HARFBUZZ_LOOKUP(name)                                                                   \
  if (loaded.error.empty()) {                                                                           \
    loaded.functions.name = reinterpret_cast<decltype(&::hb_##name)>(::dlsym(library, "hb_" #name));    \
    if (!loaded.functions.name) loaded.error = std::string(kLibrary) + " lacks hb_" #name;              \
  }
  KORVASH_HARFBUZZ_FUNCTIONS(KORVASH_HARFBUZZ_LOOKUP)
#undef KORVASH_HARFBUZZ_LOOKUP
  return loaded;
}

}  // namespace

const HarfBuzz& Hb() {
  static const Loaded loaded = Load();
  if (!loaded.error.empty()) throw std::runtime_error(loaded.error);
  return loaded.functions;
}

}  // namespace korvash
