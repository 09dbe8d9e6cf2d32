#include <cstdio>

#include "cli/commands.h"
#include "core/files/locations.h"

namespace korvash::cli {

void Complain(const std::string& text) {
  const std::string line = "korvash-cli: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string ExecutableFolder() { return RunningExecutableFolder(); }

}  // namespace korvash::cli
