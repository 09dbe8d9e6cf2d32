// korvash-cli: the selection without a display, for scripts and tests.

#include <malloc.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/modules.h"
#include "core/front/program_arguments.h"

namespace {

constexpr const char* kUsage =
    "usage: korvash-cli batch INPUT.csv OUTPUT.csv\n"
    "       korvash-cli quote [--no-register] [--register FILE] JOB.dsd OUTDIR\n"
    "       korvash-cli analysis JOB.dsd [--json] [--svg OUT.svg] [--supply 50|60] [--min-speed PCT]\n"
    "       korvash-cli sheet FILE.fdf [OUT.pdf]\n"
    "       korvash-cli register list|show|sheet|session|export|delete|backup|restore ... [--register FILE]\n"
    "       korvash-cli --help | --version\n"
    "\n"
    "batch  runs every case of a case file and writes one model designation per case\n"
    "quote  opens a session file, selects the driveshaft and writes OUTDIR/KORVASH.fdf\n"
    "analysis  the job's lockout bands, margins and interference chart; writes no quote\n"
    "sheet  fills the form a form data file names and writes the filled selection sheet,\n"
    "       by default \"KORVASH Selection Sheet.pdf\" beside FILE.fdf\n"
    "register  the quotes kept in the quote register (korvash-cli register for its commands)\n";

// A batch run tells one line per case that meets a limit: unbuffered, each
// line was a write of its own, most of the run's time. Its messages are
// buffered instead, in order with everything else written to standard error
// (the complaints share the buffer); the buffer goes out when full, before
// the run's figures go to standard output, and when the program ends, also
// by an uncaught exception.
void bufferMessages() {
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  std::set_terminate([] {
    std::fflush(stderr);
    __gnu_cxx::__verbose_terminate_handler();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a write fail with its reason (EFBIG), which the
  // command reports, instead of ending the program half way: standard output
  // and standard error redirected into files are written long before any
  // file of the program's own.
  std::signal(SIGXFSZ, SIG_IGN);
  // Freed memory stays with the process for its next allocations instead of
  // going back to the system whenever 128 KB lie free at the top of the
  // heap: filling a sheet allocates and frees the PDF's objects in waves,
  // and each page given back and taken again costs a page fault.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "batch") bufferMessages();
  if (argc == 2 && (command == "-h" || command == "--help")) {
    std::fputs(kUsage, stdout);
    return korvash::cli::kExitOk;
  }
  if (argc == 2 && command == "--version") {
    std::puts(korvash::VersionLine("korvash-cli").c_str());
    return korvash::cli::kExitOk;
  }
  // The environment's locale, as the desktop program gets it from Qt: both
  // front ends then run under the same conditions (the C library's messages
  // and character classes; the numbers in files never follow it).
  std::setlocale(LC_ALL, "");
  // "sheet --help" asks for help, not for a data file of that name.
  if (argc == 3 && (command == "sheet" || command == "analysis" || command == "batch" || command == "quote") &&
      (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h")) {
    std::fputs(kUsage, stdout);
    return korvash::cli::kExitOk;
  }
  if (argc == 4 && command == "batch") return korvash::cli::RunBatchCommand(argv[2], argv[3]);
  if (argc >= 4 && command == "quote") {
    std::vector<std::string> args(argv + 2, argv + argc);
    if (korvash::cli::TakeQuoteRegisterOptions(args)) {
      if (args.size() == 2) return korvash::cli::RunQuoteCommand(args[0], args[1]);
      if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return korvash::cli::kExitOk;
      }
    }
  }
  if (argc >= 2 && command == "register") {
    const korvash::cli::RegisterModule* registers = korvash::cli::LoadRegisterModule();
    if (registers == nullptr) return korvash::cli::kExitFileFailure;
    return registers->runRegisterCommand({argv + 2, argv + argc});
  }
  if (argc >= 3 && command == "analysis") return korvash::cli::RunAnalysisCommand({argv + 2, argv + argc});
  if ((argc == 3 || argc == 4) && command == "sheet") {
    const korvash::cli::SheetModule* sheets = korvash::cli::LoadSheetModule();
    if (sheets == nullptr) return korvash::cli::kExitFileFailure;
    return sheets->runSheetCommand(argv[2], argc == 4 ? argv[3] : "");
  }
  std::fputs(kUsage, stderr);
  return korvash::cli::kExitUsage;
}
