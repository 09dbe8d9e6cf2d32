#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"

namespace korvash::cli {

void Complain(const std::string& text) {
  const std::string line = "korvash-cli: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string ExecutableFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

}  // namespace korvash::cli
