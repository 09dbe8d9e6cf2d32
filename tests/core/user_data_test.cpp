// The program folder's small files at start: "Userdata.usr" and the decimal
// marker probe "temp.txt". A link planted at either name is replaced, never
// followed; a user data file that is a device or far larger than the program
// writes is not read, and is made afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/entry/numeric_entry.h"
#include "core/files/user_data.h"
#include "core/job/field_limits.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

struct PlantedRow {
  const char* name;
  void (*plant)(const test::TempFolder&, const fs::path& userData);
};

TEST(UserDataFile, WhatIsPlantedAtItsNameIsNeitherFollowedNorReadWhole) {
  const PlantedRow rows[] = {
      {"DanglingLink", [](const test::TempFolder& f,
                          const fs::path& u) { fs::create_symlink(f.file("elsewhere/victim"), u); }},
      {"LinkToAFile",
       [](const test::TempFolder& f, const fs::path& u) {
         test::writeFile(f.file("elsewhere/victim"), "precious");
         fs::create_symlink(f.file("elsewhere/victim"), u);
       }},
      {"LinkToAnEndlessDevice", [](const test::TempFolder&, const fs::path& u) { fs::create_symlink("/dev/zero", u); }},
      {"LargerThanOneMegabyte",
       [](const test::TempFolder&, const fs::path& u) { test::writeFile(u, std::string((1 << 20) + 1, 'x')); }},
  };
  for (const auto& row : rows) {
    test::TempFolder folder;
    fs::create_directory(folder.file("elsewhere"));
    const fs::path userData = folder.file(kUserDataName);
    row.plant(folder, userData);
    ScriptedServices services(folder.str());
    services.answers.push_back(kAnswerNo);
    Session session;
    SelectionState state;

    GetUserData(session, state, services, UserDataWindows{[] {}, [] {}});

    // Made afresh: the user is asked, the answer is stored in a file of its own.
    ASSERT_EQ(services.messages.size(), 1u) << row.name;
    EXPECT_EQ(services.messages[0].text, kUserDataQuestion) << row.name;
    EXPECT_FALSE(fs::is_symlink(userData)) << row.name;
    EXPECT_EQ(test::readFile(userData), "rejected\r\n") << row.name;
    // The link's target is neither created nor changed.
    if (fs::exists(folder.file("elsewhere/victim"))) {
      EXPECT_EQ(test::readFile(folder.file("elsewhere/victim")), "precious") << row.name;
    }
  }
}

TEST(DecimalMarkerProbe, LinkAtTheProbeNameIsReplaced) {
  test::TempFolder folder;
  test::writeFile(folder.file("victim"), "precious");
  fs::create_symlink(folder.file("victim"), folder.file("temp.txt"));
  ScriptedServices services(folder.str());
  services.markers = kCommaLocale;
  Session session;

  CheckDecimalMarker(session, services);

  EXPECT_TRUE(session.CommaDecimal);
  EXPECT_EQ(test::readFile(folder.file("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(folder.file("temp.txt")));
  EXPECT_EQ(test::readFile(folder.file("temp.txt")), "5,000\r\n");
}


// Stored details longer than a field takes would go into every new job, and
// every job saved from them could not be opened again: one message, and the
// details are not used. Up to the limit they are.
TEST(UserDataFile, ALineLongerThanAFieldTakesIsRefusedWithOneMessage) {
  for (const int line : {1, 2, 3}) {
    for (const long length : {long{kLongestText}, long{kLongestText} + 1, 5000L}) {
      SCOPED_TRACE("line " + std::to_string(line) + " of " + std::to_string(length) + " characters");
      test::TempFolder folder;
      std::vector<std::string> stored{"Acme Cooling", "Dallas", "555-0100"};
      std::string longLine;
      for (long i = 0; i < length; ++i) longLine += i % 2 == 0 ? "\xC5\x81" : "x";  // two-byte characters too
      stored[static_cast<size_t>(line - 1)] = longLine;
      test::writeFile(folder.file(kUserDataName), stored[0] + "\r\n" + stored[1] + "\r\n" + stored[2] + "\r\n");
      ScriptedServices services(folder.str());
      Session session;
      SelectionState state;
      bool filled = false;

      GetUserData(session, state, services, UserDataWindows{[] {}, [&] { filled = true; }});

      if (length <= kLongestText) {
        EXPECT_TRUE(services.messages.empty());
        EXPECT_TRUE(filled);
        EXPECT_EQ(session.CustName, stored[0]);
        EXPECT_EQ(session.PhoneNo, stored[2]);
        continue;
      }
      ASSERT_EQ(services.messages.size(), 1u);
      EXPECT_EQ(services.messages[0].text,
                UserDataRefusedText(folder.file(kUserDataName).string(), line, length));
      EXPECT_NE(services.messages[0].text.find("line " + std::to_string(line) + " holds a text of " +
                                                std::to_string(length) + " characters"),
                std::string::npos);
      EXPECT_FALSE(filled);
      EXPECT_TRUE(session.CustName.empty());
      EXPECT_TRUE(session.Location.empty());
      EXPECT_TRUE(session.PhoneNo.empty());
      // The file stays as it is: "Change User Data" replaces it.
      EXPECT_EQ(test::readFile(folder.file(kUserDataName)).substr(0, stored[0].size()), stored[0]);
    }
  }
}

}  // namespace
}  // namespace korvash
