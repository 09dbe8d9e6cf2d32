/*
 * Gives the fuzz targets a scratch folder for the process, a failure that reports and aborts, and
 * an escaped view of raw bytes. The folder is a function-local static, so it is made on the first
 * call and removed when static objects are destroyed.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace korvash::fuzz {
namespace {

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvash-fuzz-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer of pattern.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** korvash fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // A backslash is escaped too, so it cannot be mistaken for the start of an escape; a newline
    // byte shows as \x0A.
    if (u < 0x20 || u == 0x7F || u == '\\') {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvash::fuzz
