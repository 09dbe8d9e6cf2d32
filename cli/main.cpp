// korvash-cli: the selection without a display, for scripts and tests.

#include <cstdio>
#include <string>

#include "cli/commands.h"

namespace {

constexpr const char* kUsage =
    "usage: korvash-cli batch INPUT.csv OUTPUT.csv\n"
    "       korvash-cli quote JOB.dsd OUTDIR\n"
    "       korvash-cli sheet FILE.fdf [OUT.pdf]\n"
    "\n"
    "batch  runs every case of a case file and writes one model designation per case\n"
    "quote  opens a session file, selects the driveshaft and writes OUTDIR/KORVASH.fdf\n"
    "sheet  fills the form a form data file names and writes the filled selection sheet,\n"
    "       by default \"KORVASH Selection Sheet.pdf\" beside FILE.fdf\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "-h" || command == "--help")) {
    std::fputs(kUsage, stdout);
    return korvash::cli::kExitOk;
  }
  if (argc == 4 && command == "batch") return korvash::cli::RunBatchCommand(argv[2], argv[3]);
  if (argc == 4 && command == "quote") return korvash::cli::RunQuoteCommand(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && command == "sheet") {
    return korvash::cli::RunSheetCommand(argv[2], argc == 4 ? argv[3] : "");
  }
  std::fputs(kUsage, stderr);
  return korvash::cli::kExitUsage;
}
