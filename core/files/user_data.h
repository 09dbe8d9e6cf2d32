#pragma once
// The user data file "Userdata.usr" in the program folder remembers the
// customer name, location and phone number between runs. Its first line is
// its state: "empty" (ask the user), "rejected" (the user declined), or the
// stored name, followed by the location and the phone number.

#include <functional>
#include <string>

#include "core/job/services.h"
#include "core/job/session.h"

namespace korvash {

inline constexpr const char* kUserDataName = "Userdata.usr";
inline constexpr const char* kUserDataEmpty = "empty";
inline constexpr const char* kUserDataRejected = "rejected";
inline constexpr const char* kUserDataQuestion =
    "Would you like to store common information so that it will automatically be entered?.";
inline constexpr const char* kUserDataQuestionTitle = "Automatically fill in fields?";

// What the consultation needs from the windows.
struct UserDataWindows {
  // Shows the user information window modally; its "START!" puts the three
  // details into the job.
  std::function<void()> askDetails;
  // Puts the job's name, location and phone number into the main window.
  std::function<void()> fillBoxes;
};

// The text told to the user when the file cannot be kept at path.
std::string UserDataUnavailableText(const std::string& path);

// The text told to the user when line 1, 2 or 3 of stored details is longer
// than a field takes (kLongestText characters): the details are not used.
std::string UserDataRefusedText(const std::string& path, int line, long characters);

// Consults the file. A missing file is created as "empty". "empty" asks
// whether to store the details (the answer goes to QuestionAnswer) and stores
// either the details the user gives or "rejected". Stored details go into the
// job; the main window's boxes are filled only when all three lines are
// there. An empty file does nothing. When the file can neither be read nor
// created, or the answer cannot be written to it, one message says so and the
// program goes on without it.
void GetUserData(Session& session, SelectionState& state, Services& services, const UserDataWindows& windows);

// "Change User Data": resets the file to "empty" (a file that cannot be
// written stays as it is) and consults it again.
void ChangeUserData(Session& session, SelectionState& state, Services& services, const UserDataWindows& windows);

}  // namespace korvash
