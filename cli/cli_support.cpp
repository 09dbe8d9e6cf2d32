/*
 * Holds helpers shared by the command-line commands. Complain writes one line to standard error.
 * Each output check complains and returns true when the output path names a file the command
 * reads, the quote register or one of its SQLite side files, or the selection sheet form, so the
 * caller can stop before writing.
 */
#include <cstdio>

#include "cli/commands.h"
#include "core/files/locations.h"
#include "core/files/whole_file.h"

namespace korvash::cli {

// A complaint is one line: a line break or any other control byte in it came
// from outside (a path, a field name) and is shown escaped.
void Complain(const std::string& text) {
  const std::string line = "korvash-cli: " + EscapeText(text, std::string::npos) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    if (!SameFile(output, input)) continue;
    Complain("the output " + ShowPath(output) + " is the same file as " + ShowPath(input) +
             ", which the command reads; nothing was written");
    return true;
  }
  return false;
}

bool OutputIsTheRegister(const std::string& output, const std::string& registerPath) {
  // Resolved names are compared as well as file identity: a side file that does not exist yet
  // cannot match by identity, only by name.
  const std::string out = ResolveUserPath(output);
  const std::string reg = ResolveUserPath(registerPath);
  // The empty suffix is the register itself; for a register q.db, the names checked are q.db,
  // q.db-wal, q.db-shm and q.db-journal.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = reg + suffix;
    if (out != file && !SameFile(output, file)) continue;
    Complain("the output " + ShowPath(output) + " is " +
             (*suffix == 0 ? "the quote register " + ShowPath(reg)
                           : "the name of a file that SQLite keeps beside the quote register " + ShowPath(reg)) +
             "; nothing was written");
    return true;
  }
  return false;
}

bool OutputIsTheForm(const std::string& output, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    if (!SameFile(output, form)) continue;
    Complain("the output " + ShowPath(output) + " is the selection sheet form " + ShowPath(form) +
             "; nothing was written");
    return true;
  }
  return false;
}

std::string ExecutableFolder() { return RunningExecutableFolder(); }

}  // namespace korvash::cli
