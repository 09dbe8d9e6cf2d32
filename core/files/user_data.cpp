#include "core/files/user_data.h"

#include <optional>
#include <vector>

#include "core/files/whole_file.h"
#include "core/job/field_limits.h"

namespace korvash {
namespace {

// The file's lines: each ends at a line feed (a carriage return before it is
// dropped); text after the last line feed is a last line. Nothing when the
// file cannot be opened or read, is not a regular file (a link at the name
// included) or is larger than any the program writes: then it is made afresh.
std::optional<std::vector<std::string>> readLines(const std::string& path) {
  std::string text;
  std::string reason;
  if (!ReadWholeFile(path, kSessionFileLimit, PathKind::ProgramName, text, reason)) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// One item per line, CRLF. A line break inside an item becomes a space, so a
// name can never shift the location into the phone number's line.
bool writeLines(const std::string& path, const std::vector<std::string>& items) {
  std::string text;
  for (std::string item : items) {
    for (char& c : item) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    text += item + "\r\n";
  }
  std::string reason;
  return WriteWholeFile(path, text, PathKind::ProgramName, reason);
}

void tellUnavailable(Services& services, const std::string& path) {
  services.showMessage(UserDataUnavailableText(path), Buttons::Ok, Icon::Warning);
}

}  // namespace

std::string UserDataUnavailableText(const std::string& path) {
  return "The customer name, location and phone number cannot be remembered: the file " + ShowPath(path) +
         " cannot be written. The program goes on without it.";
}

std::string UserDataRefusedText(const std::string& path, int line, long characters) {
  return "The stored customer details in " + ShowPath(path) + " are not used: line " + std::to_string(line) +
         " holds a text of " + std::to_string(characters) + " characters, and a field takes at most " +
         std::to_string(kLongestText) + ". \"Change User Data\" in the Edit menu stores them again.";
}

void GetUserData(Session& session, SelectionState& state, Services& services, const UserDataWindows& windows) {
  const std::string path = programFile(services, kUserDataName);
  auto lines = readLines(path);
  if (!lines) {
    // Usually the first start: the file begins as "empty", so the user is asked.
    if (!writeLines(path, {kUserDataEmpty}) || !(lines = readLines(path))) {
      tellUnavailable(services, path);
      return;
    }
  }
  if (lines->empty()) return;

  const std::string& first = lines->front();
  if (first == kUserDataEmpty) {
    state.QuestionAnswer = static_cast<int16_t>(
        services.showMessage(kUserDataQuestion, Buttons::YesNo, Icon::None, kUserDataQuestionTitle));
    std::vector<std::string> stored{kUserDataRejected};
    if (state.QuestionAnswer == kAnswerYes) {
      windows.askDetails();
      windows.fillBoxes();
      stored = {session.CustName, session.Location, session.PhoneNo};
    }
    // Written once the answer is complete: a program ended while the user
    // information window is open leaves "empty", and asks again next time.
    if (!writeLines(path, stored)) tellUnavailable(services, path);
    return;
  }
  if (first == kUserDataRejected) return;

  // Stored details hold what a session line holds: a longer line would go
  // into every new job and make each job saved from it one that cannot be
  // opened again. Such details are not used at all.
  for (size_t i = 0; i < lines->size() && i < 3; ++i) {
    if (!TextAllowed((*lines)[i])) {
      services.showMessage(UserDataRefusedText(path, static_cast<int>(i) + 1, TextLength((*lines)[i])), Buttons::Ok,
                           Icon::Warning);
      return;
    }
  }
  // Stored details; a short file keeps what it gave and leaves the boxes.
  session.CustName = first;
  if (lines->size() < 2) return;
  session.Location = (*lines)[1];
  if (lines->size() < 3) return;
  session.PhoneNo = (*lines)[2];
  windows.fillBoxes();
}

void ChangeUserData(Session& session, SelectionState& state, Services& services, const UserDataWindows& windows) {
  // A file that cannot be reset is consulted as it stands.
  writeLines(programFile(services, kUserDataName), {kUserDataEmpty});
  GetUserData(session, state, services, windows);
}

}  // namespace korvash
