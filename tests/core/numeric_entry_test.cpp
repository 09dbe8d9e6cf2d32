/*
 * Tests the key filters behind numeric and keyway entry fields, the whole-text number check, the
 * decimal-marker hint and the probe that sets Session::CommaDecimal. All of them run against
 * ScriptedServices, which counts beeps and focus moves and keeps each message instead of showing
 * it. The fixture gives each test its own temporary folder, and the services are rooted there, so
 * the probe file lands inside it. Beep and message counts build up over a test, so the order of
 * the calls within a test matters.
 */
#include "core/entry/numeric_entry.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

class NumericEntry : public ::testing::Test {
 protected:
  test::TempFolder folder;
  // Declared after folder so that folder is built first and its path exists when the services take
  // it.
  ScriptedServices services{folder.str()};

  // The key is handed over in the variable code, and the result is compared with code after the
  // call, so every check covers both the returned value and whatever the filter leaves in code.
  int16_t numeric(const std::string& text, char key, bool decimals) {
    int16_t code = key;
    const int16_t result = FilterNumericKey(text, code, decimals, services);
    EXPECT_EQ(result, code);
    return result;
  }
};

// Accepted keys come back unchanged with no beep. With decimals allowed, a second marker is
// refused whichever kind is already typed ("1.5" refuses '.', and so does "2,5"), as are minus,
// letters and control codes. Five refusals give five beeps and no message.
TEST_F(NumericEntry, FilterTakesDigitsBackspaceAndOneMarker) {
  EXPECT_EQ(numeric("1", '5', true), '5');
  EXPECT_EQ(numeric("1", '.', true), '.');
  EXPECT_EQ(numeric("1", ',', true), ',');
  EXPECT_EQ(numeric("1.5", '8', true), '8');
  EXPECT_EQ(numeric("1.5", kKeyBackspace, true), kKeyBackspace);
  // Taken before the refusals, so the beeps counted afterwards come from them alone.
  EXPECT_EQ(services.beeps, 0);
  EXPECT_EQ(numeric("1.5", '.', true), 0);
  EXPECT_EQ(numeric("2,5", '.', true), 0);
  EXPECT_EQ(numeric("1", '-', true), 0);
  EXPECT_EQ(numeric("1", 'a', true), 0);
  EXPECT_EQ(numeric("1", 22, true), 0);  // the paste shortcut's control code
  EXPECT_EQ(services.beeps, 5);
  EXPECT_TRUE(services.messages.empty());
}

// Where decimals are not allowed, a marker of either kind is refused with one message per key and
// no beep.
TEST_F(NumericEntry, MarkerWhereDecimalsAreNotAllowedShowsAMessageWithoutBeep) {
  EXPECT_EQ(numeric("12", '.', false), 0);
  EXPECT_EQ(numeric("12", ',', false), 0);
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(services.messages[0].text, "Decimal values are not allowed here");
  EXPECT_EQ(services.messages[0].title, "KORVASH");
  EXPECT_EQ(services.messages[0].icon, Icon::None);
  EXPECT_EQ(services.beeps, 0);
}

// Enter is swallowed by both filters, and each moves the focus once.
TEST_F(NumericEntry, EnterMovesToTheNextField) {
  EXPECT_EQ(numeric("12", kKeyEnter, false), 0);
  int16_t code = kKeyEnter;
  EXPECT_EQ(FilterKeywayKey("1/4", code, services), 0);
  EXPECT_EQ(services.focusMoves, 2);
}

// The keyway filter takes digits, space, x in both cases, slash, the letters of "in" and "mm", and
// both markers. A comma is refused once the text already holds a period, which makes the third
// beep.
TEST_F(NumericEntry, KeywayFilter) {
  auto keyway = [&](const std::string& text, char key) {
    int16_t code = key;
    return FilterKeywayKey(text, code, services);
  };
  // Streaming c names the character when a case fails.
  for (char c : std::string("0123456789 xX/inm.,")) EXPECT_EQ(keyway("", c), c) << c;
  EXPECT_EQ(keyway("6 x 2", kKeyBackspace), kKeyBackspace);
  EXPECT_EQ(services.beeps, 0);
  EXPECT_EQ(keyway("", 'T'), 0);
  EXPECT_EQ(keyway("", 'a'), 0);
  EXPECT_EQ(keyway("6 x 2.8", ','), 0);
  EXPECT_EQ(services.beeps, 3);
}

// A leading plus is allowed, a sign inside the text is not, and a marker is refused unless
// decimals is true. Only the comma with decimals allowed shows a message, asking for a period.
TEST_F(NumericEntry, CheckNumber) {
  EXPECT_TRUE(CheckNumber("15", false, services));
  EXPECT_TRUE(CheckNumber("+15", false, services));
  EXPECT_TRUE(CheckNumber("1.5", true, services));
  EXPECT_FALSE(CheckNumber("", false, services));
  EXPECT_FALSE(CheckNumber("1+5", false, services));
  EXPECT_FALSE(CheckNumber("1-5", false, services));
  EXPECT_FALSE(CheckNumber("a", false, services));
  EXPECT_FALSE(CheckNumber("1.5", false, services));
  EXPECT_FALSE(CheckNumber("1.2.3", true, services));
  EXPECT_TRUE(services.messages.empty());
  EXPECT_FALSE(CheckNumber("1,5", true, services));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Please use a . instead of a ,");
}

// A text holding a comma gets the periods hint, even with a period before it. A text with only a
// period gets the commas hint, and one with no marker gets an empty string.
TEST(DecimalHint, ReasonsFromTheTypedText) {
  EXPECT_EQ(GetDecimalHint("12.5"), "This computer is configured for commas as decimal marker.");
  EXPECT_EQ(GetDecimalHint("12,5"), "This computer is configured for periods as decimal marker.");
  EXPECT_EQ(GetDecimalHint("1.2,5"), "This computer is configured for periods as decimal marker.");
  EXPECT_EQ(GetDecimalHint("125"), "");
}

// With the default markers the probe writes "5,000" and a CRLF into temp.txt, leaves the file
// there, and sets CommaDecimal false. Switching services.markers to the comma locale turns the
// flag true.
TEST_F(NumericEntry, ProbeFollowsTheLocaleAndLeavesTheFile) {
  Session session;
  CheckDecimalMarker(session, services);
  EXPECT_FALSE(session.CommaDecimal);
  EXPECT_EQ(test::readFile(folder.file("temp.txt")), "5,000\r\n");
  services.markers = kCommaLocale;
  CheckDecimalMarker(session, services);
  EXPECT_TRUE(session.CommaDecimal);
}

TEST_F(NumericEntry, ProbeThatCannotWriteFollowsTheDecimalMarker) {
  // A folder where the probe file should be: it can be neither written nor read.
  std::filesystem::create_directory(folder.file("temp.txt"));
  Session session;
  services.markers = kCommaLocale;
  CheckDecimalMarker(session, services);
  EXPECT_TRUE(session.CommaDecimal);
  services.markers = kPeriodLocale;
  CheckDecimalMarker(session, services);
  EXPECT_FALSE(session.CommaDecimal);
}

}  // namespace
}  // namespace korvash
