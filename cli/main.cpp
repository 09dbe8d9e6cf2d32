// korvash-cli: the selection without a display, for scripts and tests.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "core/front/program_arguments.h"

namespace {

constexpr const char* kUsage =
    "usage: korvash-cli batch INPUT.csv OUTPUT.csv\n"
    "       korvash-cli quote JOB.dsd OUTDIR\n"
    "       korvash-cli --help | --version\n"
    "\n"
    "batch  runs every case of a case file and writes one model designation per case\n"
    "quote  opens a session file, selects the driveshaft and writes OUTDIR/KORVASH.fdf\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "-h" || command == "--help")) {
    std::fputs(kUsage, stdout);
    return korvash::cli::kExitOk;
  }
  if (argc == 2 && command == "--version") {
    std::puts(korvash::VersionLine("korvash-cli").c_str());
    return korvash::cli::kExitOk;
  }
  if (argc == 4 && command == "batch") return korvash::cli::RunBatchCommand(argv[2], argv[3]);
  if (argc == 4 && command == "quote") return korvash::cli::RunQuoteCommand(argv[2], argv[3]);
  std::fputs(kUsage, stderr);
  return korvash::cli::kExitUsage;
}
