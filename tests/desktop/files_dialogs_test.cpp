// The open and save dialogs driven as a user drives them, on their own and
// through the main window's "File" menu.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/files/session_file.h"
#include "core/files/user_data.h"
#include "desktop/main_window.h"
#include "desktop/session_dialogs.h"
#include "tests/desktop/desktop_support.h"
#include "tests/desktop/files_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;
using test::twips;

// Chooses which of the two dialog classes the fixture builds, so the parameterised tests run each
// check on both.
enum class Kind { Open, Save };

// Returns either dialog as its common base SessionDialog, so every test drives both kinds through
// one pointer; the volume list and start folder are passed straight through, with nullptr as the
// third argument.
std::unique_ptr<SessionDialog> makeDialog(Kind kind, Session& session, Services& services,
                                          std::vector<Volume> volumes, std::string start) {
  if (kind == Kind::Open) return std::make_unique<frmDialog>(session, services, nullptr, volumes, start);
  return std::make_unique<frmSaveDialog>(session, services, nullptr, volumes, start);
}

// A program folder holding a folder of jobs with two session files, a home
// folder, and volumes for the whole file system, that home folder, a medium
// that is gone and one that takes no files.
class Dialog : public ::testing::Test {
 protected:
  // Builds a jobs folder with one subfolder, two .dsd files and one .txt file, so listings can
  // show that only the session pattern reaches the file list; SessionFile starts as "before" so a
  // test can tell an untouched path from one the dialog cleared or set.
  void SetUp() override {
    fs::create_directories(jobs / "2026");
    fs::create_directories(home);
    test::writeFile(jobs / "job.dsd", "x");
    test::writeFile(jobs / "other.dsd", "x");
    test::writeFile(jobs / "notes.txt", "x");
    session.SessionFile = "before";
  }

  // Each call replaces the held dialog and destroys any earlier one; the dialog is activated so
  // the focus and key checks that follow act on its window.
  void open(Kind kind, const fs::path& start) {
    dialog = makeDialog(kind, session, services, volumes, start.string());
    dialog->show();
    ASSERT_TRUE(test::activate(dialog.get()));
  }

  template <class T = QWidget>
  T* control(const char* name) {
    // Searches the whole child tree below the dialog; a missing name is a non-fatal failure that
    // carries the name, and nullptr comes back, so a caller that dereferences it needs its own
    // ASSERT, as the design test has.
    T* found = dialog->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Typed shortcuts for the four controls the tests drive most; each goes through control, so a
  // missing one fails with its object name.
  QLineEdit* fileName() { return control<QLineEdit>("txtFilename"); }
  QListWidget* files() { return control<QListWidget>("filDialog"); }
  QTreeWidget* folders() { return control<QTreeWidget>("dirDialog"); }
  QComboBox* drives() { return control<QComboBox>("drvDialog"); }
  // Presses the left button at the control's centre, so the dialog's own click handling runs
  // rather than a slot called directly.
  void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

  // The user opens the volume list and clicks an entry.
  void pickVolume(int index) {
    QComboBox* list = drives();
    // The popup is opened and clicked the way a user would do it, so the combo box changes its
    // entry through its own view.
    list->showPopup();
    QAbstractItemView* popup = list->view();
    // visualRect and the click only hit the right place once the popup window is exposed and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    const QRect entry = popup->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, entry.center());
    // Waiting for the popup to close lets the dialog's reaction, including any drive message,
    // finish before the test reads the messages.
    ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
  }

  // Returns the recorded messages and empties the record, so each check sees only the messages its
  // own step raised.
  std::vector<RecordedMessage> takeMessages() { return std::exchange(services.messages, {}); }

  // Declared first, so it is built before the paths derived from it and removed last, after the
  // dialog that browses it.
  test::TempFolder folder;
  fs::path jobs = folder.path() / "jobs";
  fs::path home = folder.path() / "home";
  // The order is fixed because pickVolume uses indices: 0 is the whole file system, 1 is home, 2
  // is a path under the temp folder that is never created, and 3 is /proc, which exists but takes
  // no new files.
  std::vector<Volume> volumes{{"Computer", "/"},
                              {"Home", home.string()},
                              {"Gone", (folder.path() / "gone").string()},
                              {"Process", "/proc"}};
  // Built on the temp folder as the program folder; the tests read its recorded messages and focus
  // moves and feed it the answers.
  ScriptedServices services{folder.str()};
  Session session;
  // Declared last, so it is destroyed before the session and services it was built with.
  std::unique_ptr<SessionDialog> dialog;
};

// One control's expected rectangle, given through test::twips, and its expected caption.
struct DesignRow {
  const char* name;
  const char* caption;  // nullptr: none to check
  QRect geometry;
};

// fixedFrame is true when the dialog's minimum and maximum sizes are equal, so the user cannot
// resize it.
struct DesignCase {
  const char* name;
  Kind kind;
  const char* title;
  QSize size;
  bool fixedFrame;
  std::vector<DesignRow> rows;
};

class DialogDesign : public Dialog, public ::testing::WithParamInterface<DesignCase> {};

TEST_P(DialogDesign, ControlsColoursAndTabOrder) {
  const auto& c = GetParam();
  open(c.kind, jobs);
  EXPECT_EQ(dialog->windowTitle().toStdString(), c.title);
  EXPECT_EQ(dialog->size(), c.size);
  // Per the cases below, only the open dialog has a fixed frame.
  EXPECT_EQ(dialog->minimumSize() == dialog->maximumSize(), c.fixedFrame);
  EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  for (const auto& row : c.rows) {
    QWidget* widget = control(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
    // Lists and the name box have nullptr here because their text is content, not a caption.
    if (row.caption) {
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
      if (auto* button = qobject_cast<QPushButton*>(widget)) caption = button->text();
      EXPECT_EQ(caption.toStdString(), row.caption) << row.name;
    }
    // Labels carry white text; the dialog's green window colour is checked after the loop.
    if (qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(Qt::white)) << row.name;
    }
    // Every button must carry the same grey face colour.
    if (qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(widget->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0)) << row.name;
    }
  }
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(0x00, 0x80, 0x00));
  // The buddies tie the "&in" and "&name" mnemonics to the volume list and the name box, so Alt
  // with the letter moves focus there.
  EXPECT_EQ(control<QLabel>("Label2")->buddy(), drives());
  EXPECT_EQ(control<QLabel>("lblDialog")->buddy(), fileName());

  // Six Tab presses must visit the other five controls in order and wrap back to the volume list;
  // the focus widget is read again after each press because Tab moves it.
  drives()->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order{"drvDialog"};
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"drvDialog", "dirDialog", "filDialog", "txtFilename", "cmdOK",
                                             "cmdCancel", "drvDialog"}));
}

// The two designs differ. The save dialog's "in" label starts at x 0 and is taller, its name label
// and buttons sit 120 lower, its size is slightly smaller, and its frame is not fixed; the lambda
// names each case by its name field for gtest.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogDesign,
    ::testing::Values(DesignCase{"Open",
                                 Kind::Open,
                                 "Open Previous Session",
                                 twips(0, 0, 8880, 4800).size(),
                                 true,
                                 {{"Label2", "Look &in:", twips(120, 360, 855, 255)},
                                  {"drvDialog", nullptr, twips(960, 240, 3255, 315)},
                                  {"dirDialog", nullptr, twips(120, 720, 4095, 2790)},
                                  {"Label1", "DriveShaft Data (.dsd) Files", twips(4560, 360, 2775, 255)},
                                  {"filDialog", nullptr, twips(4560, 720, 4095, 2040)},
                                  {"lblDialog", "File &name:", twips(4560, 2880, 855, 255)},
                                  {"txtFilename", nullptr, twips(4560, 3240, 4095, 285)},
                                  {"cmdOK", "&OK", twips(3120, 3840, 1215, 615)},
                                  {"cmdCancel", "&Cancel", twips(4560, 3840, 1215, 615)}}},
                      DesignCase{"Save",
                                 Kind::Save,
                                 "Save Current Session",
                                 twips(0, 0, 8850, 4770).size(),
                                 false,
                                 {{"Label2", "Save &in:", twips(0, 360, 855, 375)},
                                  {"drvDialog", nullptr, twips(960, 240, 3255, 315)},
                                  {"dirDialog", nullptr, twips(120, 720, 4095, 2790)},
                                  {"Label1", "DriveShaft Data (.dsd) Files", twips(4560, 360, 2775, 255)},
                                  {"filDialog", nullptr, twips(4560, 720, 4095, 2040)},
                                  {"lblDialog", "File &name:", twips(4560, 3000, 855, 255)},
                                  {"txtFilename", nullptr, twips(4560, 3240, 4095, 285)},
                                  {"cmdOK", "&OK", twips(3120, 3960, 1215, 615)},
                                  {"cmdCancel", "&Cancel", twips(4560, 3960, 1215, 615)}}}),
    [](const auto& info) { return std::string(info.param.name); });

class DialogKind : public Dialog, public ::testing::WithParamInterface<Kind> {};

// Supplies the suffix gtest appends to each DialogKind test name.
std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Open ? "Open" : "Save";
}

// Uses the constructor without volumes or start folder, so the dialog must start in the process's
// current folder, which inJobs sets to jobs for this test.
TEST_P(DialogKind, ListsStartOnTheCurrentFolderEachTime) {
  test::CurrentFolder inJobs(jobs);
  // The dialog is shown twice: the second showing must start in jobs again, although the first
  // moved into 2026 before Cancel.
  for (int showing = 0; showing < 2; ++showing) {
    // The explicit unique_ptr<SessionDialog> gives both branches of the conditional one type; the
    // save branch converts to it.
    dialog = GetParam() == Kind::Open ? std::unique_ptr<SessionDialog>(std::make_unique<frmDialog>(session, services))
                                      : std::make_unique<frmSaveDialog>(session, services);
    dialog->show();
    ASSERT_TRUE(test::activate(dialog.get()));
    EXPECT_EQ(dialog->folder(), jobs.string());
    // Only the two .dsd files are listed, sorted; notes.txt stays out, and 2026 appears in the
    // folder tree instead.
    EXPECT_EQ(test::entries(files()), (std::vector<std::string>{"job.dsd", "other.dsd"}));
    EXPECT_NE(test::folderEntry(folders(), (jobs / "2026").string()), nullptr);
    // The tree's current entry must be jobs itself, not one of its parents or children.
    EXPECT_EQ(folders()->currentItem(), test::folderEntry(folders(), jobs.string()));
    // Moving elsewhere is forgotten with the window.
    ASSERT_TRUE(test::doubleClickFolder(folders(), (jobs / "2026").string()));
    EXPECT_EQ(dialog->folder(), (jobs / "2026").string());
    click("cmdCancel");
  }
}

TEST_P(DialogKind, CaptionNamesTheFileListsFolderOnceItMoves) {
  open(GetParam(), jobs);
  const std::string title = dialog->windowTitle().toStdString();
  EXPECT_EQ(title, GetParam() == Kind::Open ? "Open Previous Session" : "Save Current Session");

  ASSERT_TRUE(test::doubleClickFolder(folders(), (jobs / "2026").string()));
  // Once the folder changes, the caption becomes "Dialog Box - [folder]"; 2026 holds no files, so
  // the file list empties.
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Dialog Box - [" + (jobs / "2026").string() + "]");
  EXPECT_TRUE(test::entries(files()).empty());

  // At the root the bracketed part is just "/".
  ASSERT_TRUE(test::doubleClickFolder(folders(), "/"));
  EXPECT_EQ(dialog->windowTitle(), "Dialog Box - [/]");
  EXPECT_EQ(dialog->folder(), "/");
}

// jobs lies under none of the other volume paths, so its volume is Computer.
TEST_P(DialogKind, DriveCheckReportsAVolumeThatIsGoneOrTakesNoFiles) {
  open(GetParam(), jobs);
  EXPECT_EQ(drives()->currentText(), "Computer");

  // Index 2's path was never created. The result is one OK message with no icon and the program
  // title, and the list snaps back to the volume of the folder still shown.
  pickVolume(2);  // gone
  auto messages = takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Drive Unavailable");
  EXPECT_EQ(messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(messages[0].icon, Icon::None);
  EXPECT_EQ(messages[0].title, kProgramTitle) << "no title of its own";
  EXPECT_EQ(drives()->currentText(), "Computer") << "back to the volume of the folder shown";
  EXPECT_EQ(dialog->folder(), jobs.string());

  // /proc exists, so the dialog moves there and keeps Process chosen, but the write check fails
  // and reports it.
  pickVolume(3);  // the kernel's process folder: listed, but takes no file
  messages = takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Drive Not Writeable");
  EXPECT_EQ(messages[0].icon, Icon::None);
  EXPECT_EQ(drives()->currentText(), "Process") << "the volume stays chosen";
  EXPECT_EQ(dialog->folder(), "/proc");

  // Home exists and takes files. No message appears, the folder and caption change, and home stays
  // empty because the check's probe file is removed again.
  pickVolume(1);
  EXPECT_TRUE(takeMessages().empty());
  EXPECT_EQ(dialog->folder(), home.string());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Dialog Box - [" + home.string() + "]");
  EXPECT_TRUE(fs::is_empty(home)) << "the probe file is deleted again";
}

// Starting in home selects Home. Double-clicking the root in the tree selects Computer without
// running a drive check.
TEST_P(DialogKind, VolumeListFollowsTheFolderTheUserMovesTo) {
  open(GetParam(), home);
  EXPECT_EQ(drives()->currentText(), "Home");
  ASSERT_TRUE(test::doubleClickFolder(folders(), "/"));
  EXPECT_EQ(drives()->currentText(), "Computer");
  EXPECT_TRUE(takeMessages().empty()) << "moving by the folder list checks no drive";
  // Picking Home after moving away must go back there, although Home was the volume at the start.
  pickVolume(1);
  EXPECT_EQ(dialog->folder(), home.string()) << "picking the home volume again goes there";
}

// For both ways out, a file is selected first and SessionFile is reset to "before", so an empty
// value afterwards proves the dialog cleared the path rather than keeping the old one or taking
// the selection.
TEST_P(DialogKind, CancelAndTheCloseBoxReturnNoPath) {
  for (const bool closeBox : {false, true}) {
    open(GetParam(), jobs);
    ASSERT_TRUE(test::clickFile(files(), "job.dsd"));
    session.SessionFile = "before";
    if (closeBox) {
      dialog->close();
    } else {
      click("cmdCancel");
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(session.SessionFile, "") << (closeBox ? "close box" : "Cancel");
  }
}

// Return in the tree, the file list and the name box each moves focus once, as counted by
// services.focusMoves; in the volume list only the open dialog does so.
TEST_P(DialogKind, EnterMovesOnAndEscapeDoesNothing) {
  open(GetParam(), jobs);
  for (const char* name : {"dirDialog", "filDialog", "txtFilename"}) {
    const int before = services.focusMoves;
    control(name)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control(name), Qt::Key_Return);
    EXPECT_EQ(services.focusMoves, before + 1) << name;
  }
  const int before = services.focusMoves;
  drives()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(drives(), Qt::Key_Return);
  EXPECT_EQ(services.focusMoves - before, GetParam() == Kind::Open ? 1 : 0) << "the open dialog's volume list moves on";
  // Escape neither closes the dialog nor touches SessionFile, unlike Cancel.
  QTest::keyClick(fileName(), Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(session.SessionFile, "before");

  // A focused button takes Enter.
  control("cmdCancel")->setFocus(Qt::TabFocusReason);
  // Return on a focused Cancel button presses it, so the dialog closes with SessionFile cleared.
  QTest::keyClick(control("cmdCancel"), Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(session.SessionFile, "");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKind, ::testing::Values(Kind::Open, Kind::Save), kindName);

TEST_F(Dialog, OpenTakesTheSelectedFileNotTheTypedName) {
  open(Kind::Open, jobs);
  ASSERT_TRUE(test::clickFile(files(), "other.dsd"));
  EXPECT_EQ(fileName()->text(), "other.dsd") << "a click shows the name";
  // Up from other.dsd reaches job.dsd, the entry above it, and the name box follows the selection.
  QTest::keyClick(files(), Qt::Key_Up);
  EXPECT_EQ(fileName()->text(), "job.dsd") << "so does a selection moved with the keys";
  // Text typed after selecting is ignored on OK; the path comes from the selected entry.
  fileName()->setText("typed.dsd");
  click("cmdOK");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(session.SessionFile, (jobs / "job.dsd").string());

  // A fresh dialog has no selection, so OK gives the folder with a trailing separator, as
  // JoinFolder does for an empty name.
  open(Kind::Open, jobs);
  click("cmdOK");
  EXPECT_EQ(session.SessionFile, jobs.string() + "/") << "no file selected: the folder alone";
}

// One row of the save dialog's OK handling: where it starts, what the user selects and types, the
// answers given, and the expected messages, visibility and path.
struct SaveCase {
  const char* name;
  const char* start;      // under the program folder; "/" for the root
  const char* selected;   // file clicked in the list, "" for none
  const char* typed;      // typed over the name box afterwards; nullptr keeps the click's text
  // Handed to the scripted services in order, one per Yes/No question; an empty deque means no
  // question is expected.
  std::deque<int> answers;
  std::vector<std::string> messages;
  bool closed;
  // nullptr means SessionFile must still read "before" after OK.
  const char* path;  // SessionFile afterwards, under the start folder
};

class SaveDialogOk : public Dialog, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveDialogOk, NameRulesAndTheReplaceQuestion) {
  const auto& c = GetParam();
  // "/" is taken literally; any other start is a folder under the temp folder.
  const fs::path start = std::string(c.start) == "/" ? fs::path("/") : folder.path() / c.start;
  open(Kind::Save, start);
  // An empty string means no click; the test checks only its first character.
  if (*c.selected) {
    ASSERT_TRUE(test::clickFile(files(), c.selected));
  }
  if (c.typed) {
    fileName()->setFocus(Qt::TabFocusReason);
    // Selecting all first makes the typed text replace what the click put in the box.
    fileName()->selectAll();
    QTest::keyClicks(fileName(), c.typed);
  }
  // Kept so the test can check after OK that the dialog leaves the name as typed, with no
  // extension added.
  const QString typedText = fileName()->text();
  services.answers = c.answers;
  click("cmdOK");

  std::vector<std::string> texts;
  for (const auto& message : services.messages) texts.push_back(message.text);
  EXPECT_EQ(texts, c.messages);
  // Only a Yes/No message is the replace question, and it must carry a warning icon and the save
  // dialog's title.
  if (!services.messages.empty() && services.messages[0].buttons == Buttons::YesNo) {
    EXPECT_EQ(services.messages[0].icon, Icon::Warning);
    EXPECT_EQ(services.messages[0].title, "Save Current Session");
  }
  EXPECT_EQ(dialog->isVisible(), !c.closed);
  EXPECT_EQ(fileName()->text(), typedText) << "the name stays as typed";
  // The expected path joins the start folder and the name as the dialog does, so the root row
  // gives "/job".
  const std::string expected = c.path ? JoinFolder(start.string(), c.path) : "before";
  EXPECT_EQ(session.SessionFile, expected);
  // OK only sets the path; the file keeps its content "x" even after a Yes to replace.
  EXPECT_EQ(test::readFile(jobs / "job.dsd"), "x") << "the dialog itself writes nothing";
}

// The exact question text, including the two spaces after the first sentence.
const char* const kReplace = "The file job.dsd already exists.  Do you want to replace the existing file?";

// The question comes only while the box still holds the selected entry's exact text. Typing
// job.dsd without selecting, typing a shorter name, or changing the extension's case while
// selected all save without asking.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveDialogOk,
    ::testing::Values(
        SaveCase{"EmptyName", "jobs", "", "", {}, {"Please enter a file name."}, false, nullptr},
        SaveCase{"NewName", "jobs", "", "job2", {}, {}, true, "job2"},
        SaveCase{"SelectedEntryReplacedOnYes", "jobs", "job.dsd", nullptr, {kAnswerYes}, {kReplace}, true, "job.dsd"},
        SaveCase{"SelectedEntryKeptOnNo", "jobs", "job.dsd", nullptr, {kAnswerNo}, {kReplace}, false, nullptr},
        SaveCase{"ExistingNameTypedNotSelected", "jobs", "", "job.dsd", {}, {}, true, "job.dsd"},
        SaveCase{"ShorterNameWhileSelected", "jobs", "job.dsd", "job", {}, {}, true, "job"},
        SaveCase{"OtherCaseWhileSelected", "jobs", "job.dsd", "job.DSD", {}, {}, true, "job.DSD"},
        SaveCase{"RootFolder", "/", "", "job", {}, {}, true, "job"}),
    [](const auto& info) { return std::string(info.param.name); });

// Types with no focus step and no selection, and checks that the root join gives "/job", not
// "//job".
TEST_F(Dialog, RootFolderGetsNoSecondSeparator) {
  open(Kind::Save, "/");
  QTest::keyClicks(fileName(), "job");
  click("cmdOK");
  EXPECT_EQ(session.SessionFile, "/job");
}

// The "File" menu of the main window, with the dialogs on the process's
// current folder.
class FileMenu : public Dialog {
 protected:
  void SetUp() override {
    // The base SetUp makes jobs before the current folder moves into it, and the move comes before
    // the window is built, because the menu's dialogs start in the current folder.
    Dialog::SetUp();
    inJobs.emplace(jobs);
    // A decision already taken: the load asks nothing about user data.
    test::writeFile(folder.file(kUserDataName), "rejected\r\n");
    // The welcome window is modal and shown while the main window is built; it is queued to be
    // closed so construction can finish.
    test::closeNextModal();  // the welcome window
    window = std::make_unique<frmFrontGUI>(session, state, services);
    window->show();
    ASSERT_TRUE(test::activate(window.get()));
  }

  // Chooses the menu item and plays the user's part in its dialog.
  void choose(const char* item, std::function<void(QWidget*)> inDialog) {
    // The handler is registered before trigger because trigger returns only after the modal dialog
    // closes, so the user's part has to run inside it.
    test::whenModalShown([inDialog](QWidget* shown) {
      ASSERT_TRUE(test::activate(shown));
      inDialog(shown);
    });
    window->findChild<QAction*>(item)->trigger();
  }

  // Focuses the name box, types the name without clearing the box, and presses OK.
  static void typeName(QWidget* shown, const QString& name) {
    auto* box = shown->findChild<QLineEdit*>("txtFilename");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, name);
    QTest::mouseClick(shown->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
  }

  // Finds a line edit on the main window; an absent name gives nullptr without a failure.
  QLineEdit* box(const char* name) { return window->findChild<QLineEdit*>(name); }

  // Optional, so the folder change can begin in SetUp after jobs exists and is undone when the
  // fixture is destroyed, after the window.
  std::optional<test::CurrentFolder> inJobs;
  SelectionState state;
  std::unique_ptr<frmFrontGUI> window;
};

// typed is what goes into the dialog; file is the name the saved file must have in jobs.
struct SaveNameCase {
  const char* name;
  const char* typed;
  const char* file;
};

class FileMenuSave : public FileMenu, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P(FileMenuSave, WritesTheJobWithTheExtensionAdded) {
  box("txtLocation")->setText("Tulsa");
  session.Quantity = 2;
  session.ServiceFactor = 2.5;
  QString shownTitle;
  choose("mnuSave", [&](QWidget* shown) {
    shownTitle = shown->windowTitle();
    typeName(shown, GetParam().typed);
  });
  EXPECT_EQ(shownTitle, "Save Current Session");
  const auto lines = test::crlfLines(test::readFile(jobs / GetParam().file));
  // A saved job has 32 CRLF lines. The location is at index 1, the quantity at 5 and the service
  // factor at 6, with numbers written after a leading space.
  ASSERT_EQ(lines.size(), 32u) << GetParam().file;
  EXPECT_EQ(lines[1], "Tulsa");
  EXPECT_EQ(lines[5], " 2");
  EXPECT_EQ(lines[6], " 2.5");
  // SessionFile keeps the name as typed, without the extension the file on disk received.
  EXPECT_EQ(session.SessionFile, (jobs / GetParam().typed).string()) << "the chosen path itself is kept";
}

// Only a lower-case ".dsd" counts as already present, so job2.DSD is saved as job2.DSD.dsd.
INSTANTIATE_TEST_SUITE_P(Names, FileMenuSave,
                         ::testing::Values(SaveNameCase{"Plain", "job2", "job2.dsd"},
                                           SaveNameCase{"WithExtension", "job2.dsd", "job2.dsd"},
                                           SaveNameCase{"UpperCaseExtension", "job2.DSD", "job2.DSD.dsd"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Typing a name and then closing must leave only the four entries from SetUp; the names are sorted
// because directory_iterator order is unspecified.
TEST_F(FileMenu, CancelledSaveWritesNothing) {
  choose("mnuSave", [](QWidget* shown) {
    QTest::keyClicks(shown->findChild<QLineEdit*>("txtFilename"), "job3");
    shown->close();
  });
  EXPECT_EQ(session.SessionFile, "");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(jobs)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2026", "job.dsd", "notes.txt", "other.dsd"}));
}

// A copy of the session with changed fields is written as "acme", so jobs holds acme.dsd to open.
TEST_F(FileMenu, OpenReadsTheFileAndRefreshesTheWindow) {
  Session saved = session;
  saved.CustName = "Acme Cooling";
  saved.Location = "Dallas";
  saved.PhoneNo = "555-0100";
  saved.CustPO = "PO 9";
  saved.Quantity = 3;
  saved.RFQ = true;
  saved.ServiceFactor = 2.5;
  saved.MotorDataDone = true;
  ASSERT_TRUE(SaveSession(saved, (jobs / "acme").string(), services));

  choose("mnuOpen", [](QWidget* shown) {
    EXPECT_EQ(shown->windowTitle(), "Open Previous Session");
    ASSERT_TRUE(test::clickFile(shown->findChild<QListWidget*>("filDialog"), "acme.dsd"));
    QTest::mouseClick(shown->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
  });
  EXPECT_EQ(session.CustName, "Acme Cooling");
  // The menu's open sets UserDataChecked; the decision file written in SetUp keeps it from asking
  // anything.
  EXPECT_TRUE(session.UserDataChecked);
  EXPECT_EQ(box("txtCustName")->text(), "Acme Cooling");
  EXPECT_EQ(box("txtLocation")->text(), "Dallas");
  EXPECT_EQ(box("txtPhoneNo")->text(), "555-0100");
  EXPECT_EQ(box("txtCustPO")->text(), "PO 9");
  EXPECT_EQ(box("txtQuantity")->text(), "3");
  EXPECT_TRUE(window->findChild<QCheckBox*>("chkRFQ")->isChecked());
  auto* factor = window->findChild<QComboBox*>("cboSF");
  // The factor list shows 2.5 and holds 19 entries, which the test takes as the sign that the
  // window's load ran again.
  EXPECT_EQ(factor->currentText(), "2.5") << "the load ran again";
  EXPECT_EQ(factor->count(), 19);
  // MotorDataDone was saved true, so its mark shows; DSDataDone was left false, so its mark stays
  // hidden.
  EXPECT_TRUE(window->findChild<QWidget*>("MotorDataCheck")->isVisible());
  EXPECT_FALSE(window->findChild<QWidget*>("DSDataCheck")->isVisible());
  EXPECT_TRUE(services.messages.empty());
}

// After Cancel, a value changed directly in the session must not appear in the window, showing
// there was no refresh.
TEST_F(FileMenu, CancelledOpenReadsNothingAndDoesNotRefresh) {
  session.CustPO = "changed behind the window";
  choose("mnuOpen", [](QWidget* shown) {
    QTest::mouseClick(shown->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
  });
  EXPECT_TRUE(session.UserDataChecked) << "set also when cancelled";
  EXPECT_EQ(box("txtCustPO")->text(), "");
  EXPECT_EQ(session.SessionFile, "");
}

// OK with no file gives a folder path. No message appears, and the window is refreshed from the
// unchanged session, so the directly changed CustPO shows up.
TEST_F(FileMenu, OpenWithNoFileSelectedRefreshesQuietly) {
  session.CustPO = "changed behind the window";
  choose("mnuOpen", [](QWidget* shown) {
    QTest::mouseClick(shown->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
  });
  EXPECT_EQ(box("txtCustPO")->text(), "changed behind the window") << "refreshed";
  EXPECT_TRUE(services.messages.empty());
}

}  // namespace
}  // namespace korvash
