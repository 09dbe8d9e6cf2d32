// The user data file through the main window: its states at start-up, the
// question and the user information window, "Change User Data", and a
// program folder that takes no file.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/files/user_data.h"
#include "desktop/main_window.h"
#include "desktop/user_data_window.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;
using test::twips;

// The question's exact text; questions() matches recorded messages against it character for
// character, so the window's wording and this string must agree exactly, including the closing
// "?.".
const char* const kQuestion = "Would you like to store common information so that it will automatically be entered?.";

// The three details in the order a stored user data file holds them: name on the first line,
// location on the second, phone on the third.
struct Details {
  std::string name;
  std::string location;
  std::string phone;
};

// What the user does in the user information window: types the three
// details and presses "START!", or closes the window without it.
struct WindowPlay {
  // Typed with keyClicks into txtCustName, txtLocation and txtPhoneNo, in that order.
  Details typed;
  // True clicks cmdSelectDS ("START!"); false closes the window, which the cases expect to store
  // nothing the user typed.
  bool start;
};

// Must be called before whatever opens the user information window, because the handler is queued
// for the next modal window and that window blocks until it is dealt with; `shown` must outlive
// that window.
void playUserWindow(const WindowPlay& play, bool* shown) {
  // The play is captured by copy, so the caller's WindowPlay may go out of scope before the window
  // appears.
  test::whenModalShown([play, shown](QWidget* window) {
    *shown = window->objectName() == "frmUserData";
    // On failure this returns only from the handler, so nothing is typed and the window stays
    // open.
    ASSERT_TRUE(test::activate(window));
    QTest::keyClicks(window->findChild<QLineEdit*>("txtCustName"), QString::fromStdString(play.typed.name));
    QTest::keyClicks(window->findChild<QLineEdit*>("txtLocation"), QString::fromStdString(play.typed.location));
    QTest::keyClicks(window->findChild<QLineEdit*>("txtPhoneNo"), QString::fromStdString(play.typed.phone));
    if (play.start) {
      QTest::mouseClick(window->findChild<QPushButton*>("cmdSelectDS"), Qt::LeftButton);
    } else {
      window->close();
    }
  });
}

class UserData : public ::testing::Test {
 protected:
  // The welcome window's handler is queued first and the user window's second, both before show(),
  // since both windows come up while the main window starts.
  void start() {
    test::closeNextModal();  // the welcome window
    window = std::make_unique<frmFrontGUI>(session, state, services);
    if (play) playUserWindow(*play, &userWindowShown);
    window->show();
    ASSERT_TRUE(test::activate(window.get()));
  }

  // Reads the main window's boxes, which carry the same object names as the user information
  // window's.
  Details boxes() {
    return {window->findChild<QLineEdit*>("txtCustName")->text().toStdString(),
            window->findChild<QLineEdit*>("txtLocation")->text().toStdString(),
            window->findChild<QLineEdit*>("txtPhoneNo")->text().toStdString()};
  }

  // Counts every question recorded since services.messages was last cleared, so counts add up
  // across consultations; each match must also be Yes/No, carry no icon and have the expected
  // title.
  int questions() const {
    int count = 0;
    for (const auto& message : services.messages) {
      if (message.text != kQuestion) continue;
      ++count;
      EXPECT_EQ(message.buttons, Buttons::YesNo);
      EXPECT_EQ(message.icon, Icon::None);
      EXPECT_EQ(message.title, "Automatically fill in fields?");
    }
    return count;
  }

  // The temp folder is also the services' program folder, so this is where the program reads and
  // writes the user data file.
  fs::path userFile() const { return folder.file(kUserDataName); }

  // Members are built in declaration order: the folder before the services that take its path.
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  std::optional<WindowPlay> play;
  bool userWindowShown = false;
  // Declared last, so it is destroyed first, before the session, state and services it was built
  // with.
  std::unique_ptr<frmFrontGUI> window;
};

void expectDetails(const Details& actual, const Details& expected, const char* what) {
  EXPECT_EQ(actual.name, expected.name) << what;
  EXPECT_EQ(actual.location, expected.location) << what;
  EXPECT_EQ(actual.phone, expected.phone) << what;
}

// One start-up state of the user data file and what must follow from it.
struct StateCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  // Answers handed out, in order, to the message boxes that ask; an empty deque means no question
  // is expected.
  std::deque<int> answers;
  std::optional<WindowPlay> play;
  // Whether the question must appear exactly once (true) or never (false).
  bool asked;
  // The file's exact bytes after start-up.
  std::string fileAfter;
  Details record;  // CustName, Location, PhoneNo after the load
  Details shown;   // the main window's three boxes
};

class UserDataAtStart : public UserData, public ::testing::WithParamInterface<StateCase> {};

TEST_P(UserDataAtStart, ConsultedOnceByTheFirstLoad) {
  const auto& c = GetParam();
  if (c.file) test::writeFile(userFile(), *c.file);
  // The record before the load: what a short file leaves alone shows.
  session.Location = "Tulsa";
  // Queued before start() because the question comes during start-up.
  services.answers = c.answers;
  play = c.play;
  start();
  EXPECT_EQ(questions(), c.asked ? 1 : 0);
  EXPECT_EQ(userWindowShown, c.play.has_value());
  if (c.asked) {
    // The answer the question got is kept in the selection state.
    EXPECT_EQ(state.QuestionAnswer, c.answers.front());
  }
  EXPECT_EQ(test::readFile(userFile()), c.fileAfter);
  // "ShortFileFillsTheNameOnly" shows that the record and the boxes can differ: "Acme Cooling\r\n"
  // sets CustName and leaves Location at "Tulsa", yet the name box stays empty.
  expectDetails({session.CustName, session.Location, session.PhoneNo}, c.record, "record");
  expectDetails(boxes(), c.shown, "boxes");
  // The flag stays false after the consultation, so the refresh below would consult the file again
  // unless the flag is set first.
  EXPECT_FALSE(session.UserDataChecked) << "the consultation itself never sets it";

  // A refresh after a session file was opened never consults the file.
  services.messages.clear();
  // With the flag set, even a file reading "empty", which asks at start-up, must bring no message.
  session.UserDataChecked = true;
  test::writeFile(userFile(), "empty\r\n");
  window->load();
  EXPECT_TRUE(services.messages.empty());
}

// In "YesButWindowClosedStoresTheRecord" the window closes without START!, so the record as it
// stood ("", "Tulsa", "") is written as three CRLF lines: "\r\nTulsa\r\n\r\n". Files written with
// line feeds only are read and left as they are.
INSTANTIATE_TEST_SUITE_P(
    States, UserDataAtStart,
    ::testing::Values(
        StateCase{"AbsentAnsweredNo", std::nullopt, {kAnswerNo}, std::nullopt, true, "rejected\r\n",
                  {"", "Tulsa", ""}, {"", "Tulsa", ""}},
        StateCase{"AbsentAnsweredYes", std::nullopt, {kAnswerYes},
                  WindowPlay{{"Acme Cooling", "Dallas", "555-0100"}, true}, true,
                  "Acme Cooling\r\nDallas\r\n555-0100\r\n", {"Acme Cooling", "Dallas", "555-0100"},
                  {"Acme Cooling", "Dallas", "555-0100"}},
        StateCase{"YesButWindowClosedStoresTheRecord", std::nullopt, {kAnswerYes},
                  WindowPlay{{"Acme Cooling", "Dallas", "555-0100"}, false}, true, "\r\nTulsa\r\n\r\n",
                  {"", "Tulsa", ""}, {"", "Tulsa", ""}},
        StateCase{"EmptyWrittenByHand", "empty\r\n", {kAnswerNo}, std::nullopt, true, "rejected\r\n",
                  {"", "Tulsa", ""}, {"", "Tulsa", ""}},
        StateCase{"EmptyWithoutLineEnd", "empty", {kAnswerNo}, std::nullopt, true, "rejected\r\n",
                  {"", "Tulsa", ""}, {"", "Tulsa", ""}},
        StateCase{"Rejected", "rejected\r\n", {}, std::nullopt, false, "rejected\r\n", {"", "Tulsa", ""},
                  {"", "Tulsa", ""}},
        StateCase{"Stored", "Acme Cooling\r\nDallas\r\n555-0100\r\n", {}, std::nullopt, false,
                  "Acme Cooling\r\nDallas\r\n555-0100\r\n", {"Acme Cooling", "Dallas", "555-0100"},
                  {"Acme Cooling", "Dallas", "555-0100"}},
        StateCase{"StoredWithLineFeedsOnly", "Acme\nDallas\n555\n", {}, std::nullopt, false, "Acme\nDallas\n555\n",
                  {"Acme", "Dallas", "555"}, {"Acme", "Dallas", "555"}},
        StateCase{"ShortFileFillsTheNameOnly", "Acme Cooling\r\n", {}, std::nullopt, false, "Acme Cooling\r\n",
                  {"Acme Cooling", "Tulsa", ""}, {"", "Tulsa", ""}},
        StateCase{"TwoLinesFillNameAndLocation", "Acme Cooling\r\nDallas\r\n", {}, std::nullopt, false,
                  "Acme Cooling\r\nDallas\r\n", {"Acme Cooling", "Dallas", ""}, {"", "Tulsa", ""}},
        StateCase{"EmptyFileDoesNothing", "", {}, std::nullopt, false, "", {"", "Tulsa", ""}, {"", "Tulsa", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// "Change User Data" consults the file even when it reads "rejected", and unlike a short file at
// start-up it fills the boxes at once.
TEST_F(UserData, ChangeUserDataAsksAgainAndFillsTheBoxesAtOnce) {
  test::writeFile(userFile(), "rejected\r\n");
  start();
  // "rejected" at start-up means no question.
  EXPECT_EQ(questions(), 0);

  services.answers = {kAnswerYes};
  // Queued before the menu action, which opens the window modally.
  playUserWindow({{"Acme Cooling", "Dallas", "555-0100"}, true}, &userWindowShown);
  window->findChild<QAction*>("mnuUserData")->trigger();
  EXPECT_EQ(questions(), 1);
  EXPECT_TRUE(userWindowShown);
  expectDetails(boxes(), {"Acme Cooling", "Dallas", "555-0100"}, "boxes");
  EXPECT_EQ(test::readFile(userFile()), "Acme Cooling\r\nDallas\r\n555-0100\r\n");

  // Asked again even though details are stored; No now declines.
  services.answers = {kAnswerNo};
  window->findChild<QAction*>("mnuUserData")->trigger();
  EXPECT_EQ(questions(), 2);
  // Answering No rewrites the stored details as "rejected".
  EXPECT_EQ(test::readFile(userFile()), "rejected\r\n");
  // The boxes keep the details from the first round.
  expectDetails(boxes(), {"Acme Cooling", "Dallas", "555-0100"}, "the boxes keep what they show");
}

struct UnavailableCase {
  const char* name;
  // True points the services' program folder at a regular file; false puts a folder at the user
  // data file's own name.
  bool folderIsAFile;  // otherwise the user data file's name is taken by a folder
};

class UserDataUnavailable : public UserData, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(UserDataUnavailable, ProgramGoesOnAndTellsTheUserOncePerConsultation) {
  fs::path programFolder = folder.path();
  if (GetParam().folderIsAFile) {
    programFolder /= "program";
    test::writeFile(programFolder, "a file where the program folder should be");
    // The user data file's path then runs through a regular file, so it can be neither read nor
    // written.
    services.folder = programFolder.string();
  } else {
    fs::create_directory(folder.file(kUserDataName));
  }
  // The expected message names the full path of the user data file inside the program folder.
  const std::string told = UserDataUnavailableText((programFolder / kUserDataName).string());
  // Counts every message with that text recorded so far; the list is never cleared, so the second
  // count includes the first.
  const auto countTold = [&] {
    return std::count_if(services.messages.begin(), services.messages.end(),
                         [&](const RecordedMessage& m) { return m.text == told; });
  };
  start();
  EXPECT_EQ(countTold(), 1);
  EXPECT_EQ(questions(), 0);
  // A filled tube table is taken as proof that start-up went past the user data step.
  EXPECT_GT(state.TubeModulus[1], 0) << "the load went on to its end";
  EXPECT_TRUE(window->isVisible());

  // The menu consults the file again and meets the same obstacle.
  window->findChild<QAction*>("mnuUserData")->trigger();
  EXPECT_EQ(countTold(), 2) << "the user asked again, and is told again";
  EXPECT_EQ(questions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UserDataUnavailable,
                         ::testing::Values(UnavailableCase{"ProgramFolderIsAFile", true},
                                           UnavailableCase{"FileNameTakenByAFolder", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserDataRecordedAnswer, AFileThatTakesNoAnswerIsReported) {
  // The file is read and asks; before the answer is written a folder has
  // taken its place (a read-only file cannot be made for root).
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  services.answers = {kAnswerNo};
  test::writeFile(folder.file(kUserDataName), "empty\r\n");
  Session session;
  SelectionState state;
  // Two empty callables, so the consultation opens no window.
  UserDataWindows windows{[] {}, [] {}};
  // Runs as each message is recorded; on the question it puts a folder where the file was, before
  // the No answer can be written.
  services.onMessage = [&](const RecordedMessage& message) {
    if (message.text != kQuestion) return;
    fs::remove(folder.file(kUserDataName));
    fs::create_directory(folder.file(kUserDataName));
  };
  GetUserData(session, state, services, windows);
  // Exactly two messages: the question, then the warning that the file could not be written.
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(services.messages[1].text, UserDataUnavailableText(folder.file(kUserDataName).string()));
  EXPECT_EQ(services.messages[1].icon, Icon::Warning);
}

class UserWindow : public ::testing::Test {
 protected:
  void open() {
    window = std::make_unique<frmUserData>(session);
    window->show();
    ASSERT_TRUE(test::activate(window.get()));
  }
  // Records a failure naming the control when it is absent, and then returns nullptr.
  template <class T = QWidget>
  T* control(const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  Session session;
  std::unique_ptr<frmUserData> window;
};

TEST_F(UserWindow, ControlsFollowTheDesign) {
  open();
  EXPECT_EQ(window->windowTitle(), "User Information");
  EXPECT_EQ(window->size(), twips(0, 0, 8775, 3510).size());
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed dialog frame";
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
  // caption is nullptr for the boxes and is only read for widgets that are QLabel; the button's
  // caption is checked separately below.
  const struct {
    const char* name;
    const char* caption;
    const char* tip;
    QRect geometry;
  } rows[] = {
      {"lblCustName", "&Customer Name", "", twips(480, 240, 1935, 300)},
      {"txtCustName", nullptr, "Type your company name here", twips(480, 600, 7335, 315)},
      {"Label3", "Customer &Location", "", twips(480, 1320, 2280, 300)},
      {"txtLocation", nullptr, "", twips(480, 1680, 3495, 315)},
      {"Label6", "Customer P&hone Number", "", twips(4680, 1320, 3015, 300)},
      {"txtPhoneNo", nullptr, "", twips(4680, 1680, 3495, 315)},
      {"cmdSelectDS", "START!", "", twips(3600, 2520, 1600, 735)},
  };
  for (const auto& row : rows) {
    QWidget* widget = control(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
    EXPECT_EQ(widget->toolTip().toStdString(), row.tip) << row.name;
    // The caption, size and boldness checks apply only to labels, so the boxes and the button pass
    // through with geometry and tip alone.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text().toStdString(), row.caption) << row.name;
      EXPECT_EQ(label->font().pointSize(), 12) << row.name;
      EXPECT_TRUE(label->font().bold()) << row.name;
    }
  }
  EXPECT_EQ(control<QPushButton>("cmdSelectDS")->text(), "START!");
  EXPECT_EQ(control("cmdSelectDS")->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));

  // Four Tabs from the name box give five entries; the fifth must come back to txtCustName, so the
  // order wraps.
  control("txtCustName")->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order{"txtCustName"};
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"txtCustName", "txtLocation", "txtPhoneNo", "cmdSelectDS", "txtCustName"}));
}

// The window starts empty whatever the session holds, and only START! writes the boxes back.
TEST_F(UserWindow, OpensEmptyAndOnlyStartStoresTheBoxes) {
  session.CustName = "Old name";
  session.Location = "Old place";
  session.PhoneNo = "000";
  open();
  for (const char* name : {"txtCustName", "txtLocation", "txtPhoneNo"}) {
    EXPECT_EQ(control<QLineEdit>(name)->text(), "") << name;
  }
  QLineEdit* name = control<QLineEdit>("txtCustName");
  QTest::keyClicks(name, "Acme");
  // Leaving and entering again by Tab is what selects the typed text.
  control("txtLocation")->setFocus(Qt::TabFocusReason);
  name->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(name->selectedText(), "Acme") << "a box selects its text on entry";

  // Enter in a box means nothing here.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(session.CustName, "Old name");

  window->close();
  // Closing discards what was typed.
  EXPECT_EQ(session.CustName, "Old name") << "closed without START!";

  open();
  QTest::keyClicks(control("txtCustName"), "Acme");
  QTest::keyClicks(control("txtPhoneNo"), "555");
  control("cmdSelectDS")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(control("cmdSelectDS"), Qt::Key_Return);  // a focused button takes Enter
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(session.CustName, "Acme");
  // START! stores all three boxes, the empty one too: "Old place" becomes "".
  EXPECT_EQ(session.Location, "");
  EXPECT_EQ(session.PhoneNo, "555");
}

}  // namespace
}  // namespace korvash
