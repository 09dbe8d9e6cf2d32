/*
 * Makes a uniquely named folder under the system temporary directory with mkdtemp and removes it
 * recursively on destruction, ignoring errors; also reads and writes whole files as raw bytes.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace korvash::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvash-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so after success the pattern holds the created
  // path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace korvash::test
