/*
 * Sorts the arguments after the program name into an action. Help or version returns at once; an
 * unknown option, a second file or an empty file name makes Usage with the first problem found;
 * otherwise Run carries the session file, if one was given.
 */
#include "core/front/program_arguments.h"

#include "korvash_version.h"

namespace korvash {

DesktopArguments ParseDesktopArguments(const std::vector<std::string>& arguments) {
  DesktopArguments result;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      return {DesktopArguments::Action::Help, {}, {}};
    } else if (!optionsEnded && argument == "--version") {
      return {DesktopArguments::Action::Version, {}, {}};
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      // Only the first unknown option is kept, and the loop goes on, so a later --help still wins.
      if (result.problem.empty()) result.problem = "unknown option " + argument;
    } else {
      files.push_back(argument);
    }
  }
  // "a.dsd b.dsd" gives "one session file at most, not 2".
  if (result.problem.empty() && files.size() > 1) result.problem = "one session file at most, not " + std::to_string(files.size());
  if (result.problem.empty() && files.size() == 1 && files.front().empty()) result.problem = "the session file name is empty";
  if (!result.problem.empty()) {
    result.action = DesktopArguments::Action::Usage;
    return result;
  }
  if (!files.empty()) result.sessionFile = files.front();
  return result;
}

size_t ToolkitArgumentCount(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i] == "--") return i;
  return arguments.size();
}

std::string VersionLine(const std::string& program) { return program + " " + build::kVersionText; }

}  // namespace korvash
