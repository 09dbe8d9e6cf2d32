// A whole job typed in the windows, saved, and opened again in a restarted
// program; and the hidden test button's run of the case file.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/files/quote_launch.h"
#include "core/front/batch.h"
#include "desktop/main_window.h"
#include "tests/desktop/desktop_support.h"
#include "tests/desktop/files_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

// Finds a named child of any window; a missing one is a non-fatal failure that names it and gives
// nullptr.
template <class T = QWidget>
T* child(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The user clicks into a field, types over what it holds and leaves it with
// Tab.
void typeInto(QWidget* window, const char* name, const QString& text) {
  QWidget* field = child(window, name);
  // Mouse focus stands in for the click; for a line edit, or the editor inside an editable combo
  // box, the old text is selected so the keys replace it.
  field->setFocus(Qt::MouseFocusReason);
  if (auto* box = qobject_cast<QLineEdit*>(field)) box->selectAll();
  if (auto* combo = qobject_cast<QComboBox*>(field)) combo->lineEdit()->selectAll();
  QTest::keyClicks(field, text);
  // Tab goes to whatever now holds focus, which may be a combo box's inner editor, so the field's
  // leave handling runs.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

// The user picks a list entry with the keys and leaves the list with Tab.
void pick(QWidget* window, const char* name, const QString& entry) {
  auto* combo = child<QComboBox>(window, name);
  combo->setFocus(Qt::TabFocusReason);
  // The match is exact and case-sensitive, so a short entry such as "mm" cannot pick a longer one.
  const int target = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_GE(target, 0) << entry.toStdString();
  // With nothing chosen yet, one Down selects an entry before stepping starts.
  if (combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Down);
  // Steps one entry at a time with the arrow keys, as a user would; the assert above guarantees
  // the target exists, so the loop ends.
  while (combo->currentIndex() != target) {
    QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

void tick(QWidget* window, const char* name) {
  // Clicks 8 pixels in from the top left corner rather than at the centre.
  QTest::mouseClick(child(window, name), Qt::LeftButton, {}, QPoint(8, 8));
}

// Everything a window shows: each box's and list's text, each check box,
// whether each is open, and the check marks.
using Shown = std::map<std::string, std::string>;

// Keys the map by object name and skips unnamed widgets and a combo box's own children, so only
// its current text counts. Disabled controls get " (closed)", and the two check-mark widgets
// record only whether they are shown.
Shown shownIn(QWidget* window) {
  Shown shown;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    const std::string name = widget->objectName().toStdString();
    if (name.empty() || qobject_cast<QComboBox*>(widget->parentWidget())) continue;
    const std::string open = widget->isEnabled() ? "" : " (closed)";
    if (auto* box = qobject_cast<QLineEdit*>(widget)) shown[name] = box->text().toStdString() + open;
    if (auto* list = qobject_cast<QComboBox*>(widget)) shown[name] = list->currentText().toStdString() + open;
    if (auto* check = qobject_cast<QCheckBox*>(widget)) shown[name] = (check->isChecked() ? "ticked" : "clear") + open;
    if (name == "MotorDataCheck" || name == "DSDataCheck") shown[name] = widget->isVisible() ? "shown" : "hidden";
  }
  return shown;
}

// One start of the program: the main window on a fresh job record.
struct Program {
  // Services are built on the given program folder before the window, and the welcome window's
  // close is queued before the window is built.
  explicit Program(const std::string& folder) : services(folder) {
    test::closeNextModal();  // the welcome window
    window = std::make_unique<frmFrontGUI>(session, state, services);
    window->show();
    EXPECT_TRUE(test::activate(window.get()));
  }

  // Shows a data window from its button and plays the user's part in it.
  void inDataWindow(const char* button, std::function<void(QWidget*)> play) {
    // Registered before the click because the button opens the window modally and returns only
    // after it closes.
    test::whenModalShown([play](QWidget* shown) {
      ASSERT_TRUE(test::activate(shown));
      play(shown);
    });
    QTest::mouseClick(child(window.get(), button), Qt::LeftButton);
  }

  // What the main window and both data windows show.
  std::map<std::string, Shown> everyWindow() {
    // Visits each data window in turn, records what it shows and leaves through its Done button.
    std::map<std::string, Shown> windows{{"frmFrontGUI", shownIn(window.get())}};
    inDataWindow("cmdMotorData", [&](QWidget* shown) {
      windows["frmMotorData"] = shownIn(shown);
      QTest::mouseClick(child(shown, "cmdMotorDataDone"), Qt::LeftButton);
    });
    inDataWindow("cmdDriveSData", [&](QWidget* shown) {
      windows["frmDSData"] = shownIn(shown);
      QTest::mouseClick(child(shown, "cmdDSDataDone"), Qt::LeftButton);
    });
    return windows;
  }

  // "Select Driveshaft"; the quote file's lines without those that carry
  // today's date.
  std::vector<std::string> quote() {
    // The click writes the quote file in the program folder. The text is split on '\n', so a line
    // keeps any '\r', and lines holding services.today are dropped so two runs compare without
    // their dates.
    QTest::mouseClick(child(window.get(), "cmdSelectDS"), Qt::LeftButton);
    std::vector<std::string> lines;
    std::string text = test::readFile(fs::path(services.folder) / kQuoteFileName);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find(services.today) == std::string::npos) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  void menu(const char* item, std::function<void(QWidget*)> inDialog) {
    test::whenModalShown([inDialog](QWidget* shown) {
      ASSERT_TRUE(test::activate(shown));
      inDialog(shown);
    });
    child<QAction>(window.get(), item)->trigger();
  }

  // The window is declared last, so it is destroyed before the services, session and state it was
  // built on.
  ScriptedServices services;
  Session session;
  SelectionState state;
  std::unique_ptr<frmFrontGUI> window;
};

// Three starts share one program folder, with jobs as the current folder. The first types and
// saves a job, the second opens it from the menu, and the third opens it by path; each must show
// every window and quote as the first did.
TEST(SessionRoundTrip, ARestartedProgramShowsAndQuotesTheSavedJob) {
  test::TempFolder folder;
  fs::create_directory(folder.file("jobs"));
  test::CurrentFolder inJobs(folder.file("jobs"));

  std::map<std::string, Shown> before;
  std::vector<std::string> quoteBefore;
  {
    Program first(folder.str());
    QWidget* main = first.window.get();
    typeInto(main, "txtCustName", "Acme Cooling");
    typeInto(main, "txtLocation", "Tulsa, OK");
    typeInto(main, "txtPhoneNo", "555-0100");
    typeInto(main, "txtCustPO", "PO 4711");
    typeInto(main, "txtQuantity", "2");
    typeInto(main, "cboSF", "2.5");
    first.inDataWindow("cmdMotorData", [](QWidget* motor) {
      pick(motor, "cboMotorPowerUnits", "kW");
      typeInto(motor, "txtMotorHP", "75");
      pick(motor, "cboSpeedType", "Two Speed");
      typeInto(motor, "cboMotorSpd", "1780");
      typeInto(motor, "txtSpeedRangeLow", "890");
      tick(motor, "chkReversing");
      tick(motor, "chkCustomShaft");
      // The unit first: 55 in lies beyond the largest bore a job may hold.
      pick(motor, "cboMotorBoreUnits", "mm");
      typeInto(motor, "txtMotorBore", "55");
      typeInto(motor, "cboMotorKW", "16 x 10 mm");
      typeInto(motor, "txtNoStarts", "4");  // fewer than 10: the service factor stays free
      QTest::mouseClick(child(motor, "cmdMotorDataDone"), Qt::LeftButton);
    });
    first.inDataWindow("cmdDriveSData", [](QWidget* drive) {
      typeInto(drive, "txtDBSE", "120.5");
      typeInto(drive, "txtFanBlades", "8");
      typeInto(drive, "txtFanSpeed", "200");
      pick(drive, "cboDriveShaft", "60 mm");
      typeInto(drive, "cboDriveKW", "18 x 11 mm");
      QTest::mouseClick(child(drive, "cmdDSDataDone"), Qt::LeftButton);
    });
    ASSERT_FALSE(first.session.SFForced);
    ASSERT_FALSE(child<QCheckBox>(main, "chkNolockout")->isChecked());
    ASSERT_EQ(first.session.MotorPowerUnits, "kW");
    // Typed in kW, the 75 is held as 75 × 1.341, that is 100.575.
    ASSERT_DOUBLE_EQ(first.session.MotorHP, 75 * 1.341);
    ASSERT_TRUE(first.session.TwoSpeed);
    ASSERT_TRUE(first.session.Reversing);
    ASSERT_EQ(first.session.MotorShaftText, "55 mm");
    ASSERT_DOUBLE_EQ(first.session.DBSE, 120.5);
    ASSERT_EQ(first.session.DriveShaftText, "60 mm");
    ASSERT_TRUE(first.session.MotorDataDone && first.session.DSDataDone);

    // Recorded before saving, so the comparison covers the state the file was written from.
    before = first.everyWindow();
    first.menu("mnuSave", [](QWidget* dialog) {
      QTest::keyClicks(child(dialog, "txtFilename"), "acme");
      QTest::mouseClick(child(dialog, "cmdOK"), Qt::LeftButton);
    });
    // "acme" was typed, and the file on disk gained the .dsd extension.
    ASSERT_TRUE(fs::exists(folder.file("jobs") / "acme.dsd"));
    quoteBefore = first.quote();
    // More than 20 lines remain after the dated ones are dropped, so the comparison covers a real
    // quote, not an empty file.
    ASSERT_GT(quoteBefore.size(), 20u);
  }

  Program second(folder.str());
  EXPECT_EQ(second.session.CustName, "") << "a fresh job record";
  second.menu("mnuOpen", [](QWidget* dialog) {
    ASSERT_TRUE(test::clickFile(child<QListWidget>(dialog, "filDialog"), "acme.dsd"));
    QTest::mouseClick(child(dialog, "cmdOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(second.services.messages.empty());
  const auto after = second.everyWindow();
  // Walks the first run's windows, so a window missing in a later run fails with its name.
  for (const auto& [window, shown] : before) {
    ASSERT_TRUE(after.count(window)) << window;
    EXPECT_EQ(after.at(window), shown) << window;
  }
  EXPECT_EQ(second.quote(), quoteBefore);

  // Started with the file (korvash acme.dsd, or the file manager): the same
  // job, without the dialog.
  Program third(folder.str());
  // Goes straight to the open without the dialog; SessionFile then holds the full path given.
  third.window->openSessionFile((folder.file("jobs") / "acme.dsd").string());
  EXPECT_TRUE(third.services.messages.empty());
  EXPECT_EQ(third.session.SessionFile, (folder.file("jobs") / "acme.dsd").string());
  const auto started = third.everyWindow();
  for (const auto& [window, shown] : before) {
    ASSERT_TRUE(started.count(window)) << window;
    EXPECT_EQ(started.at(window), shown) << window;
  }
  EXPECT_EQ(third.quote(), quoteBefore);
}

// A file given at start that cannot be read: the open's message, and the
// fresh job stays as the user typed it.
TEST(SessionAtStart, ARefusedFileIsReportedAndLeavesTheJob) {
  // The user-data file keeps the start from asking. short.dsd holds only two lines, and
  // missing.dsd does not exist.
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  test::writeFile(folder.file("short.dsd"), "Acme\r\nTulsa\r\n");
  for (const std::string name : {"missing.dsd", "short.dsd"}) {
    SCOPED_TRACE(name);
    // Each name gets its own Program, so the typed name and messages of one case cannot leak into
    // the other.
    Program program(folder.str());
    typeInto(program.window.get(), "txtCustName", "Typed Name");
    const std::string path = folder.file(name).string();
    program.window->openSessionFile(path);
    ASSERT_EQ(program.services.messages.size(), 1u);
    // rfind with position 0 checks that the text starts with the prefix; the reason after the
    // colon is not checked.
    EXPECT_EQ(program.services.messages[0].text.rfind("The session file " + path + " could not be opened: ", 0), 0u)
        << program.services.messages[0].text;
    EXPECT_EQ(program.session.CustName, "Typed Name");
    EXPECT_EQ(child<QLineEdit>(program.window.get(), "txtCustName")->text(), "Typed Name");
  }
}

// The hidden test button with a case file in the program folder.
class TestButton : public ::testing::Test {
 protected:
  void start() {
    // The user-data decision must exist before the window is built; emplace lets a test write its
    // case files first.
    test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
    program.emplace(folder.str());
  }

  // The user types the name, leaves the box and clicks the button.
  bool reveal(const char* name) {
    QWidget* main = program->window.get();
    typeInto(main, "txtCustName", name);
    // The button counts as revealed only when it is both visible and enabled.
    return child(main, "cmdTestCases")->isVisible() && child(main, "cmdTestCases")->isEnabled();
  }

  void run() {
    // Start-up messages are cleared, so only the run's messages are compared.
    program->services.messages.clear();
    QTest::mouseClick(child(program->window.get(), "cmdTestCases"), Qt::LeftButton);
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : program->services.messages) texts.push_back(message.text);
    return texts;
  }

  test::TempFolder folder;
  std::optional<Program> program;
};

struct PhraseCase {
  const char* name;
  const char* typed;
  bool revealed;
};

class TestButtonPhrase : public TestButton, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(TestButtonPhrase, OnlyTheExactPhraseRevealsTheButton) {
  start();
  EXPECT_EQ(reveal(GetParam().typed), GetParam().revealed);
}

// Only the exact capitalisation reveals the button; any change of case, even in one letter, keeps
// it hidden.
INSTANTIATE_TEST_SUITE_P(Names, TestButtonPhrase,
                         ::testing::Values(PhraseCase{"Exact", "Bix Olmo Fent", true},
                                           PhraseCase{"Lower", "bix olmo fent", false},
                                           PhraseCase{"Upper", "BIX OLMO FENT", false},
                                           PhraseCase{"OneLetterOff", "Bix olmo Fent", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestButton, RunsTheCasesAndSkipsOtherLines) {
  // After the header, the file holds a blank line, one plain case, a text line and cases starting
  // with '-', '.', ',' and '+'. The run writes two results and raises exactly one message.
  test::writeFile(folder.file(kBatchInputName),
                  "HP,RPM,DBSE,Blades,Fan,SF,\r\n"
                  "\r\n"
                  "100,1780,120,8,200,2,\r\n"
                  "Notes about the next case\r\n"
                  "-5,1780,120,8,200,2,\r\n"
                  ".5,1780,120,8,200,2,\r\n"
                  ",100,1780,120,8,200,2,\r\n"
                  "+100,1780,120,8,200,2,\r\n");
  start();
  ASSERT_TRUE(reveal("Bix Olmo Fent"));
  run();
  // 100 hp at 1780 rpm, service factor 2, 120 in: series 67 with tube 425L.
  EXPECT_EQ(test::readFile(folder.file(kBatchOutputName)), "TQ67 425L\r\nTQ67 425L\r\n");
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Please use a . instead of a ,"});
  // The runs write no quote and open no document, and SkipOutput stays set afterwards.
  EXPECT_FALSE(fs::exists(folder.file(kQuoteFileName))) << "the runs write no quote";
  EXPECT_TRUE(program->services.openedDocuments.empty());
  EXPECT_TRUE(program->state.SkipOutput);
  // The session keeps the last case read, with MotorHP 100.
  EXPECT_DOUBLE_EQ(program->session.MotorHP, 100) << "the job holds the last case";
}

TEST_F(TestButton, MissingCaseFileGivesTheMessageAndAnEmptyOutput) {
  // An earlier output file is present, to show that a run with no case file leaves it empty.
  test::writeFile(folder.file(kBatchOutputName), "an earlier run\r\n");
  start();
  ASSERT_TRUE(reveal("Bix Olmo Fent"));
  run();
  ASSERT_EQ(program->services.messages.size(), 1u);
  EXPECT_EQ(program->services.messages[0].text, "There was an error in reading/writing the files.  Files will close");
  EXPECT_EQ(program->services.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(program->services.messages[0].icon, Icon::None);
  EXPECT_EQ(program->services.messages[0].title, kProgramTitle);
  ASSERT_TRUE(fs::exists(folder.file(kBatchOutputName)));
  EXPECT_EQ(test::readFile(folder.file(kBatchOutputName)), "");
}

}  // namespace
}  // namespace korvash
