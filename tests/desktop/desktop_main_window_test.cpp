// The main window driven as a user drives it: typed keys, focus moves, clicks.
// Messages are answered by the scripted services; the welcome window and the
// data windows are closed from inside their own event loops.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>

#include "desktop/main_window.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

using test::twips;

// Each test gets a fresh temp folder for the scripted services, its own session and selection
// records, and a window built only on request. This lets a test set the record before the load
// that showing the window runs.
class MainWindow : public ::testing::Test {
 protected:
  // Creates the window, closing the welcome window it shows on the way.
  void create() {
    // A user who once declined to have the customer details remembered: the
    // load asks nothing, so each test sees only the messages it provokes.
    if (!std::filesystem::exists(folder.file("Userdata.usr"))) {
      // Written only when missing, so a test that prepared its own user data keeps it.
      test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
    }
    // Must be armed before the constructor, which shows the welcome window modally.
    test::closeNextModal();
    window = std::make_unique<frmFrontGUI>(session, state, services);
  }

  // Creates, shows (which loads) and activates the window.
  void open() {
    // Reuses a window from an earlier create(). ControlsFollowTheDesign calls create() alone, so
    // its geometry is checked without any show or load.
    if (!window) create();
    window->show();
    ASSERT_TRUE(test::activate(window.get()));
  }

  template <class T = QWidget>
  T* control(const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
  QComboBox* serviceFactor() { return control<QComboBox>("cboSF"); }

  // The user clicks or tabs into a control.
  void enter(QWidget* target) {
    // The assertion confirms the focus really moved. Leaving a control is what stores the name and
    // the service factor, so a move that silently failed would hide those stores.
    target->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
  }

  // Only the texts are kept, so a test can compare against a plain list of strings.
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : services.messages) texts.push_back(message.text);
    return texts;
  }

  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  std::unique_ptr<frmFrontGUI> window;
};

TEST_F(MainWindow, CreationShowsTheWelcomeWindowBeforeDefaultsAndLoad) {
  QString welcomeVersion;
  bool probedDuringWelcome = true;
  std::string speedTypeDuringWelcome = "?";
  // Runs while the welcome window is modal inside the constructor. It records the version label,
  // whether the load's temp.txt exists yet, and the record's speed type at that moment.
  test::whenModalShown([&](QWidget* welcome) {
    welcomeVersion = welcome->findChild<QLabel*>("Label2")->text();
    probedDuringWelcome = std::filesystem::exists(folder.file("temp.txt"));
    speedTypeDuringWelcome = session.SpeedType;
    welcome->close();
  });
  // No closeNextModal here: the script above closes the welcome window itself.
  window = std::make_unique<frmFrontGUI>(session, state, services);

  EXPECT_EQ(welcomeVersion, "Version 3.0.6");
  EXPECT_FALSE(probedDuringWelcome) << "the load runs after the welcome window has closed";
  // Still empty while the welcome window is up, so the defaults below are set only after it
  // closes.
  EXPECT_EQ(speedTypeDuringWelcome, "");
  EXPECT_EQ(session.VersionText, "3.0.6");
  EXPECT_EQ(session.SpeedType, "Single");
  EXPECT_EQ(session.MotorKW, "");
  // The shaft texts default to one space, not to an empty string.
  EXPECT_EQ(session.MotorShaftText, " ");
  EXPECT_EQ(session.MotorPowerUnits, "HP");
  EXPECT_EQ(session.MotorBoreUnits, "in");
  EXPECT_EQ(session.DriveKW, "");
  EXPECT_EQ(session.DBSEUnits, "in");
  EXPECT_EQ(session.DriveBoreUnits, "in");
  EXPECT_EQ(session.DriveShaftText, " ");

  // create() has already run, so this only shows the window; the show is what runs the load and
  // writes temp.txt.
  open();
  EXPECT_EQ(window->windowTitle(), "KORVASH - 3.0.6");
  EXPECT_EQ(test::readFile(folder.file("temp.txt")), "5,000\r\n");
  // A non-zero modulus at index 1 shows the load filled the tube tables.
  EXPECT_GT(state.TubeModulus[1], 0) << "tube tables filled";
  EXPECT_FALSE(window->windowIcon().isNull());
}

// markers picks the machine; list is the 19 entries expected in its form; fresh is the text a new
// session shows, since its factor becomes 2.
struct ListCase {
  const char* name;
  LocaleMarkers markers;
  std::vector<std::string> list;
  std::string fresh;
};

class MainWindowServiceFactorList : public MainWindow, public ::testing::WithParamInterface<ListCase> {};

TEST_P(MainWindowServiceFactorList, FilledOnceInTheMachinesForm) {
  services.markers = GetParam().markers;
  open();
  // A second load must not append the entries again, or the list would no longer be these 19.
  window->load();  // as after opening a session file
  QComboBox* list = serviceFactor();
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
  EXPECT_EQ(entries, GetParam().list);
  EXPECT_EQ(list->currentText().toStdString(), GetParam().fresh);
  // A fresh session's factor of 0 is held as 2, as in ZeroBecomesTwo below.
  EXPECT_EQ(session.ServiceFactor, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MainWindowServiceFactorList,
    ::testing::Values(ListCase{"Period", kPeriodLocale,
                               {"1.5", "1.6", "1.7", "1.8", "1.9", "2.0", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6",
                                "2.7", "2.8", "2.9", "3.0", "3.5", "4.0", "5.0"},
                               "2.0"},
                      ListCase{"Comma", kCommaLocale,
                               {"1,5", "1,6", "1,7", "1,8", "1,9", "2,0", "2,1", "2,2", "2,3", "2,4", "2,5", "2,6",
                                "2,7", "2,8", "2,9", "3,0", "3,5", "4,0", "5,0"},
                               "2,0"}),
    [](const auto& info) { return std::string(info.param.name); });

// stored is the record's factor before the load, shown the box text after it, held the record's
// value after it.
struct FactorCase {
  const char* name;
  double stored;
  LocaleMarkers markers;
  const char* shown;
  double held;
};

class MainWindowServiceFactorShown : public MainWindow, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(MainWindowServiceFactorShown, WithOneDecimalAfterTheLoad) {
  session.ServiceFactor = GetParam().stored;
  services.markers = GetParam().markers;
  open();
  EXPECT_EQ(serviceFactor()->currentText().toStdString(), GetParam().shown);
  EXPECT_EQ(session.ServiceFactor, GetParam().held);
}

// 0 shows "2.0" and the record becomes 2. 0.5 shows ".5" with no leading zero. 2.25 shows "2.3"
// while the record keeps 2.25. A comma machine shows "2,5".
INSTANTIATE_TEST_SUITE_P(Values, MainWindowServiceFactorShown,
                         ::testing::Values(FactorCase{"ZeroBecomesTwo", 0, kPeriodLocale, "2.0", 2},
                                           FactorCase{"BelowOne", 0.5, kPeriodLocale, ".5", 0.5},
                                           FactorCase{"RoundedHalfUp", 2.25, kPeriodLocale, "2.3", 2.25},
                                           FactorCase{"CommaMachine", 2.5, kCommaLocale, "2,5", 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, LoadShowsWhatTheRecordHolds) {
  session.CustName = "Acme Cooling";
  session.Location = "Tulsa";
  session.PhoneNo = "555-0100";
  session.CustPO = "PO 77";
  session.Quantity = 7;
  session.RFQ = true;
  session.MotorDataDone = true;
  open();
  EXPECT_EQ(box("txtCustName")->text(), "Acme Cooling");
  EXPECT_EQ(box("txtLocation")->text(), "Tulsa");
  EXPECT_EQ(box("txtPhoneNo")->text(), "555-0100");
  EXPECT_EQ(box("txtCustPO")->text(), "PO 77");
  EXPECT_EQ(box("txtQuantity")->text(), "7");
  EXPECT_TRUE(control<QCheckBox>("chkRFQ")->isChecked());
  EXPECT_TRUE(control("MotorDataCheck")->isVisible());
  EXPECT_FALSE(control("DSDataCheck")->isVisible());

  // A session whose quantity is 0 empties the box that held a number.
  session.Quantity = 0;
  session.RFQ = false;
  session.MotorDataDone = false;
  session.DSDataDone = true;
  window->load();
  // The box shows no text for quantity 0, while the record keeps 0.
  EXPECT_EQ(box("txtQuantity")->text(), "");
  EXPECT_EQ(session.Quantity, 0);
  EXPECT_FALSE(control<QCheckBox>("chkRFQ")->isChecked());
  EXPECT_FALSE(control("MotorDataCheck")->isVisible());
  EXPECT_TRUE(control("DSDataCheck")->isVisible());
}

TEST_F(MainWindow, QuantityFollowsAcceptedTextOnly) {
  open();
  QLineEdit* quantity = box("txtQuantity");
  enter(quantity);
  // Unlike the name, the quantity reaches the record on each accepted keystroke, with no need to
  // leave the box.
  QTest::keyClick(quantity, Qt::Key_1);
  EXPECT_EQ(session.Quantity, 1);
  QTest::keyClick(quantity, Qt::Key_2);
  EXPECT_EQ(session.Quantity, 12);
  // "12" becomes "1", which stores 1; the second backspace leaves "" and the record still holds 1.
  QTest::keyClick(quantity, Qt::Key_Backspace);
  QTest::keyClick(quantity, Qt::Key_Backspace);
  EXPECT_EQ(quantity->text(), "");
  EXPECT_EQ(session.Quantity, 1) << "deleting the 2 stores 1; the empty box keeps it";

  QTest::keyClicks(quantity, "4000");
  EXPECT_EQ(session.Quantity, 4000);
  // 40000 is above 32767, the largest signed 16-bit value. The box shows it, but the record keeps
  // 4000.
  QTest::keyClick(quantity, Qt::Key_0);
  EXPECT_EQ(quantity->text(), "40000");
  EXPECT_EQ(session.Quantity, 4000) << "beyond 16 bits the last count stays";

  services.messages.clear();
  // setText skips the key filter, so this tests the text-change path. A comma there brings the
  // message and leaves the record as it was.
  quantity->setText("1,5");  // pasted with the pointer
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Please use a . instead of a ,"});
  EXPECT_EQ(session.Quantity, 4000);
  // A sign alone is no number, but "+15" reads as 15.
  quantity->setText("+");
  EXPECT_EQ(session.Quantity, 4000);
  quantity->setText("+15");
  EXPECT_EQ(session.Quantity, 15);
  quantity->setText(QString(400, u'9'));  // beyond what a number can hold
  EXPECT_EQ(session.Quantity, 15);
}

// before is the text set just before the key; after is the text expected afterwards. beeps,
// message and focusMoves are what the scripted services must have counted.
struct KeyCase {
  const char* name;
  const char* field;
  const char* before;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* after;
  int beeps;
  const char* message;  // nullptr: none
  int focusMoves;
};

class MainWindowKeys : public MainWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainWindowKeys, FieldsFilterTheirKeys) {
  const auto& c = GetParam();
  open();
  // The clipboard holds digits, so a paste that got through would change the text. The paste row
  // expects "1" and one beep.
  QApplication::clipboard()->setText("99");
  QWidget* field = control(c.field);
  enter(field);
  // Set after enter(), because entry selects the box's text and a key typed over a selection would
  // replace it. setText leaves the cursor at the end, so the key appends.
  if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(c.before);
  if (auto* combo = qobject_cast<QComboBox*>(field)) combo->setEditText(c.before);
  // Cleared so that only the key's own message is compared.
  services.messages.clear();
  QTest::keyClick(field, c.key, c.modifiers);
  QString text;
  if (auto* line = qobject_cast<QLineEdit*>(field)) text = line->text();
  if (auto* combo = qobject_cast<QComboBox*>(field)) text = combo->currentText();
  EXPECT_EQ(text.toStdString(), c.after);
  EXPECT_EQ(services.beeps, c.beeps);
  EXPECT_EQ(messageTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  EXPECT_EQ(services.focusMoves, c.focusMoves);
}

// The quantity box takes digits only: period and comma bring the decimal message, while a letter,
// a minus sign or the paste shortcut beeps. The service factor box takes one decimal marker, and a
// second one beeps. The name and phone boxes take any character. Return or Enter moves the focus
// once and leaves the text.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowKeys,
    ::testing::Values(
        KeyCase{"QuantityDigit", "txtQuantity", "1", Qt::Key_5, {}, "15", 0, nullptr, 0},
        KeyCase{"QuantityPeriod", "txtQuantity", "1", Qt::Key_Period, {}, "1", 0, "Decimal values are not allowed here", 0},
        KeyCase{"QuantityComma", "txtQuantity", "1", Qt::Key_Comma, {}, "1", 0, "Decimal values are not allowed here", 0},
        KeyCase{"QuantityLetter", "txtQuantity", "1", Qt::Key_A, {}, "1", 1, nullptr, 0},
        KeyCase{"QuantityMinus", "txtQuantity", "1", Qt::Key_Minus, {}, "1", 1, nullptr, 0},
        KeyCase{"QuantityPasteShortcut", "txtQuantity", "1", Qt::Key_V, Qt::ControlModifier, "1", 1, nullptr, 0},
        KeyCase{"QuantityEnter", "txtQuantity", "1", Qt::Key_Return, {}, "1", 0, nullptr, 1},
        KeyCase{"ServiceFactorMarker", "cboSF", "3", Qt::Key_Period, {}, "3.", 0, nullptr, 0},
        KeyCase{"ServiceFactorSecondMarker", "cboSF", "3.5", Qt::Key_Comma, {}, "3.5", 1, nullptr, 0},
        KeyCase{"ServiceFactorLetter", "cboSF", "3.5", Qt::Key_X, {}, "3.5", 1, nullptr, 0},
        KeyCase{"ServiceFactorEnter", "cboSF", "3.5", Qt::Key_Enter, {}, "3.5", 0, nullptr, 1},
        KeyCase{"NameEnter", "txtCustName", "Acme", Qt::Key_Return, {}, "Acme", 0, nullptr, 1},
        KeyCase{"NameLetter", "txtCustName", "Acm", Qt::Key_E, {}, "Acme", 0, nullptr, 0},
        KeyCase{"PhoneEnter", "txtPhoneNo", "555", Qt::Key_Return, {}, "555", 0, nullptr, 1},
        KeyCase{"PhoneSign", "txtPhoneNo", "555", Qt::Key_Minus, {}, "555-", 0, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, CustomerBoxesWriteTheRecord) {
  open();
  // Typed without entering first: these three boxes store on each change, so no focus move is
  // needed.
  QTest::keyClicks(box("txtLocation"), "Tulsa");
  QTest::keyClicks(box("txtPhoneNo"), "555-0100");
  QTest::keyClicks(box("txtCustPO"), "PO 77");
  EXPECT_EQ(session.Location, "Tulsa");
  EXPECT_EQ(session.PhoneNo, "555-0100");
  EXPECT_EQ(session.CustPO, "PO 77");

  // The name box is the one that stores only when it is left.
  enter(box("txtCustName"));
  QTest::keyClicks(box("txtCustName"), "Acme");
  EXPECT_EQ(session.CustName, "") << "the name is stored when the box is left";
  enter(box("txtLocation"));
  EXPECT_EQ(session.CustName, "Acme");
  EXPECT_EQ(box("txtLocation")->selectedText(), "Tulsa") << "a box selects its text on entry";
}

TEST_F(MainWindow, FocusTakenByAMenuOrAnotherWindowDoesNotLeaveTheField) {
  open();
  QLineEdit* name = box("txtCustName");
  enter(name);
  QTest::keyClicks(name, "Acme");

  QMenu* edit = control<QMenu>("mnuEdit");
  // Popping up a menu and switching to another window take the focus away without entering any
  // other control of this window.
  edit->popup(window->mapToGlobal(QPoint(40, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
  edit->close();
  QWidget other;
  other.show();
  ASSERT_TRUE(test::activate(&other));
  ASSERT_TRUE(test::activate(window.get()));
  EXPECT_EQ(session.CustName, "") << "a menu or another window is no move to another control";

  // Entering another control is what stores the typed name.
  enter(box("txtPhoneNo"));
  EXPECT_EQ(session.CustName, "Acme");
}

// text is typed into the name box; shown says whether the test button appears once the box is
// left.
struct PhraseCase {
  const char* name;
  const char* text;
  bool shown;
};

class MainWindowTestPhrase : public MainWindow, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(MainWindowTestPhrase, RevealsTheTestButtonOnLeavingTheName) {
  open();
  auto* button = control<QPushButton>("cmdTestCases");
  EXPECT_FALSE(button->isVisible());
  EXPECT_FALSE(button->isEnabled());
  enter(box("txtCustName"));
  QTest::keyClicks(box("txtCustName"), GetParam().text);
  EXPECT_FALSE(button->isVisible()) << "not before the box is left";
  enter(box("txtLocation"));
  EXPECT_EQ(button->isVisible(), GetParam().shown);
  EXPECT_EQ(button->isEnabled(), GetParam().shown);
  EXPECT_EQ(session.CustName, GetParam().text);

  // One more letter makes the name differ from the phrase, so leaving the box hides the button
  // again.
  enter(box("txtCustName"));
  QTest::keyClick(box("txtCustName"), Qt::Key_A);
  enter(box("txtLocation"));
  EXPECT_FALSE(button->isVisible()) << "another name hides it again";
}

// Only the exact text reveals the button: changed letter case or a trailing space does not.
INSTANTIATE_TEST_SUITE_P(Names, MainWindowTestPhrase,
                         ::testing::Values(PhraseCase{"Exact", "Bix Olmo Fent", true},
                                           PhraseCase{"OtherCase", "bix olmo fent", false},
                                           PhraseCase{"TrailingSpace", "Bix Olmo Fent ", false},
                                           PhraseCase{"Customer", "Acme Cooling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, ServiceFactorIsReadWhenTheBoxIsLeft) {
  open();
  QComboBox* factor = serviceFactor();
  enter(factor);
  // Cleared first because the box shows the fresh session's "2.0".
  factor->setEditText("");
  QTest::keyClicks(factor, "3.5");
  EXPECT_EQ(session.ServiceFactor, 2) << "not before the box is left";
  enter(box("txtQuantity"));
  EXPECT_EQ(session.ServiceFactor, 3.5);

  enter(factor);
  // Left empty, the box keeps 3.5 in the record and is filled with "3.5" again.
  factor->setEditText("");
  enter(box("txtQuantity"));
  EXPECT_EQ(session.ServiceFactor, 3.5) << "an empty box keeps the last value";
  EXPECT_EQ(factor->currentText(), "3.5") << "and shows it";

  enter(factor);
  // A text too large to read as a number also keeps the last value.
  factor->setEditText(QString(400, u'9'));  // pasted, beyond what a number can hold
  enter(box("txtQuantity"));
  EXPECT_EQ(session.ServiceFactor, 3.5);

  enter(factor);
  // In the period list, index 17 is "4.0" (1.5 at 0, 2.0 at 5, 3.0 at 15, 3.5 at 16).
  factor->setCurrentIndex(17);
  enter(box("txtQuantity"));
  EXPECT_EQ(session.ServiceFactor, 4.0);
  // Still 19 entries: the 3.5 typed earlier was not added to the list.
  EXPECT_EQ(factor->count(), 19) << "typed values are not added to the list";
}

TEST_F(MainWindow, CommaMachineReadsTheServiceFactorWithItsComma) {
  services.markers = kCommaLocale;
  open();
  QComboBox* factor = serviceFactor();
  enter(factor);
  factor->setEditText("");
  QTest::keyClicks(factor, "2,5");
  enter(box("txtQuantity"));
  EXPECT_EQ(session.ServiceFactor, 2.5);
}

struct MotorDoneCase {
  const char* name;
  double speed;
  double power;
  bool done;
};

class MainWindowMotorDone : public MainWindow, public ::testing::WithParamInterface<MotorDoneCase> {};

TEST_P(MainWindowMotorDone, DecidedWhenTheButtonTakesTheFocus) {
  open();
  // Set after open(), so the load does not overwrite them. The done flag starts opposite to the
  // expected result, so the check below sees the decision actually change it.
  session.MotorSpeed = GetParam().speed;
  session.MotorHP = GetParam().power;
  session.MotorDataDone = !GetParam().done;
  // Focus alone, with no click: the decision is made when the button takes the focus.
  enter(control("cmdMotorData"));
  EXPECT_EQ(session.MotorDataDone, GetParam().done);
  EXPECT_EQ(control("MotorDataCheck")->isVisible(), GetParam().done);
}

// Speed and power must both be non-zero; either one at 0 means not done.
INSTANTIATE_TEST_SUITE_P(Data, MainWindowMotorDone,
                         ::testing::Values(MotorDoneCase{"Complete", 1780, 100, true},
                                           MotorDoneCase{"NoSpeed", 0, 100, false},
                                           MotorDoneCase{"NoPower", 1780, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Span, fan speed, ratio and blade count must all be non-zero for the drive data to count as done.
struct DriveDoneCase {
  const char* name;
  double span;
  double fanSpeed;
  double ratio;
  int16_t blades;
  bool done;
};

class MainWindowDriveDone : public MainWindow, public ::testing::WithParamInterface<DriveDoneCase> {};

TEST_P(MainWindowDriveDone, DecidedWhenTheButtonTakesTheFocus) {
  open();
  session.DBSE = GetParam().span;
  session.FanSpeed = GetParam().fanSpeed;
  session.Ratio = GetParam().ratio;
  session.FanBlades = GetParam().blades;
  session.DSDataDone = !GetParam().done;
  enter(control("cmdDriveSData"));
  EXPECT_EQ(session.DSDataDone, GetParam().done);
  EXPECT_EQ(control("DSDataCheck")->isVisible(), GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(Data, MainWindowDriveDone,
                         ::testing::Values(DriveDoneCase{"Complete", 120, 200, 8.9, 8, true},
                                           DriveDoneCase{"NoSpan", 0, 200, 8.9, 8, false},
                                           DriveDoneCase{"NoFanSpeed", 120, 0, 8.9, 8, false},
                                           DriveDoneCase{"NoRatio", 120, 200, 0, 8, false},
                                           DriveDoneCase{"NoBlades", 120, 200, 8.9, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, MotorWindowThatForcesTheServiceFactorGreysTheBox) {
  open();
  auto* factor = serviceFactor();
  // The motor window shows these and, as it closes, stores them again from
  // its fields; only the starts rule's effect is played from inside it.
  session.MotorSpeed = 1780;
  session.MotorHP = 100;
  test::whenModalShown([&](QWidget* motorWindow) {
    EXPECT_EQ(motorWindow->objectName(), "frmMotorData");
    // Plays what the motor window's starts rule does: it raises the factor and marks it forced.
    session.ServiceFactor = 2.5;
    session.SFForced = true;
    motorWindow->close();
  });
  QTest::mouseClick(control("cmdMotorData"), Qt::LeftButton);
  // The forced factor is shown in the box, which is disabled and given a grey base colour.
  EXPECT_EQ(factor->currentText(), "2.5");
  EXPECT_FALSE(factor->isEnabled());
  EXPECT_EQ(factor->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(session.MotorDataDone) << "the focus came back to the button";
  EXPECT_TRUE(control("MotorDataCheck")->isVisible());

  test::whenModalShown([&](QWidget* motorWindow) {
    session.ServiceFactor = 2;
    session.SFForced = false;
    motorWindow->close();
  });
  QTest::mouseClick(control("cmdMotorData"), Qt::LeftButton);
  // After the motor window the box shows the plain "2", not the load's one-decimal "2.0". Unforced
  // again, it takes back the application's base colour.
  EXPECT_EQ(factor->currentText(), "2");
  EXPECT_TRUE(factor->isEnabled());
  EXPECT_EQ(factor->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST_F(MainWindow, DriveWindowDecidesItsCheckMarkOnReturn) {
  open();
  // The drive window shows the record's values and stores them again as it
  // closes.
  session.MotorSpeed = 1780;
  session.DBSE = 120;
  session.FanSpeed = 200;
  session.Ratio = 8.9;
  // Zero blades, so returning from the window must not set the check mark.
  session.FanBlades = 0;
  test::whenModalShown([&](QWidget* driveWindow) {
    EXPECT_EQ(driveWindow->objectName(), "frmDSData");
    driveWindow->close();
  });
  QTest::mouseClick(control("cmdDriveSData"), Qt::LeftButton);
  EXPECT_FALSE(session.DSDataDone) << "no blade count";
  EXPECT_FALSE(control("DSDataCheck")->isVisible());

  session.FanBlades = 8;
  // This time the window is simply closed, with eight blades already on the record.
  test::closeNextModal();
  QTest::mouseClick(control("cmdDriveSData"), Qt::LeftButton);
  EXPECT_TRUE(session.DSDataDone);
  EXPECT_TRUE(control("DSDataCheck")->isVisible());
}

TEST_F(MainWindow, SelectDriveshaftReportsMissingData) {
  open();
  // Nothing has been entered, so selection stops with a single warning titled "Incomplete Data".
  QTest::mouseClick(control("cmdSelectDS"), Qt::LeftButton);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Enter Motor Data and Gear Drive & Fan Data Before Proceeding");
  EXPECT_EQ(services.messages[0].title, "Incomplete Data");
  EXPECT_EQ(services.messages[0].icon, Icon::Warning);
}

TEST_F(MainWindow, EnterPressesTheFocusedButton) {
  open();
  enter(control("cmdSelectDS"));
  // Return on the focused button presses it and gives the same message as a click.
  QTest::keyClick(control("cmdSelectDS"), Qt::Key_Return);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].title, "Incomplete Data");
}

TEST_F(MainWindow, CheckBoxesWriteTheirFlags) {
  open();
  // Clicks near the left edge at about mid-height, where the check indicator is; chkRFQ's caption
  // is empty.
  QTest::mouseClick(control("chkRFQ"), Qt::LeftButton, {}, QPoint(8, 10));
  QTest::mouseClick(control("chkNolockout"), Qt::LeftButton, {}, QPoint(8, 16));
  EXPECT_TRUE(session.RFQ);
  EXPECT_TRUE(state.NoLockout);
  QTest::mouseClick(control("chkRFQ"), Qt::LeftButton, {}, QPoint(8, 10));
  QTest::mouseClick(control("chkNolockout"), Qt::LeftButton, {}, QPoint(8, 16));
  EXPECT_FALSE(session.RFQ);
  EXPECT_FALSE(state.NoLockout);
}

TEST_F(MainWindow, TabOrderFollowsTheDesign) {
  open();
  // The last entry shows the order wrapping from the last control back to the name box.
  const std::vector<std::string> hidden = {"txtCustName",   "txtLocation", "txtPhoneNo",   "txtCustPO",
                                           "txtQuantity",   "cboSF",       "cmdMotorData", "cmdDriveSData",
                                           "cmdSelectDS",   "chkRFQ",      "chkNolockout", "txtCustName"};
  std::vector<std::string> revealed = hidden;
  // Once revealed, the test button comes between chkRFQ and chkNolockout.
  revealed.insert(revealed.begin() + 10, "cmdTestCases");

  for (const bool reveal : {false, true}) {
    const std::vector<std::string>* expected = reveal ? &revealed : &hidden;
    if (reveal) {
      enter(box("txtCustName"));
      // setText stores the name only when the box is left, so the next line enters another
      // control.
      box("txtCustName")->setText("Bix Olmo Fent");
      enter(box("txtLocation"));
    }
    enter(box("txtCustName"));
    std::vector<std::string> seen = {"txtCustName"};
    for (size_t i = 1; i < expected->size(); ++i) {
      // The Tab key goes to whichever widget holds the focus at each step, so this walks the real
      // tab order.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(seen, *expected);
  }
}

struct AccessCase {
  const char* name;
  Qt::Key key;
  const char* target;
};

class MainWindowAccessKeys : public MainWindow, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(MainWindowAccessKeys, LabelsTakeTheUserToTheirField) {
  open();
  // Starts on a button, so every access key has to move the focus somewhere.
  enter(control("cmdSelectDS"));
  QTest::keyClick(window.get(), GetParam().key, Qt::AltModifier);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), GetParam().target);
}

// Both "&Quotation Request" and "&Number of Driveshafts Required" lead to the quantity box.
INSTANTIATE_TEST_SUITE_P(Labels, MainWindowAccessKeys,
                         ::testing::Values(AccessCase{"CustomerName", Qt::Key_C, "txtCustName"},
                                           AccessCase{"Location", Qt::Key_L, "txtLocation"},
                                           AccessCase{"Phone", Qt::Key_H, "txtPhoneNo"},
                                           AccessCase{"PurchaseOrder", Qt::Key_P, "txtCustPO"},
                                           AccessCase{"QuotationRequest", Qt::Key_Q, "txtQuantity"},
                                           AccessCase{"NumberOfDriveshafts", Qt::Key_N, "txtQuantity"},
                                           AccessCase{"ServiceFactor", Qt::Key_F, "cboSF"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, AccessKeyPassesOverAForcedServiceFactor) {
  open();
  session.SFForced = true;
  session.ServiceFactor = 2.5;
  // The motor window is closed at once; the record's forced flag alone is what greys the box.
  test::closeNextModal();
  QTest::mouseClick(control("cmdMotorData"), Qt::LeftButton);
  ASSERT_FALSE(serviceFactor()->isEnabled());
  // The modal window took the activation, so the main window is activated again before keys are
  // sent to it.
  ASSERT_TRUE(test::activate(window.get()));
  enter(box("txtCustName"));
  QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // The disabled factor box cannot take the focus, so Alt+F lands on the next open control in tab
  // order.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "cmdMotorData") << "the next control that is open";
}

TEST_F(MainWindow, ControlsFollowTheDesign) {
  create();
  const struct {
    const char* name;
    const char* caption;  // nullptr: no caption to check
    const char* tip;
    QRect geometry;
    // A rows entry with 0 points skips both the size and the bold check.
    double points;  // 0: not checked
    bool bold;
  } rows[] = {
      {"Image1", nullptr, "", twips(7560, 120, 750, 735), 0, false},
      {"Label1_0", "Tervane", "", twips(8400, 120, 870, 240), 8.25, true},
      {"Label2", "Gear", "", twips(8400, 360, 525, 240), 8.25, true},
      {"Label4", "Company", "", twips(8400, 600, 1095, 255), 8.25, true},
      {"Label5", "TVN Driveshaft Selection Guide", "", twips(0, 1080, 9735, 495), 24, true},
      {"lblCustName", "&Customer Name", "", twips(1200, 1920, 1935, 300), 12, true},
      {"txtCustName", nullptr, "Type your company name here", twips(1200, 2280, 7455, 315), 0, false},
      {"Label3", "Customer &Location", "", twips(1200, 3000, 2280, 300), 12, true},
      {"txtLocation", nullptr, "", twips(1200, 3360, 3495, 315), 0, false},
      {"Label6", "Customer P&hone Number", "", twips(5640, 3000, 3015, 300), 12, true},
      {"txtPhoneNo", nullptr, "", twips(5640, 3360, 3015, 315), 0, false},
      {"lblLocation", "Customer &PO or Reference Number", "", twips(1200, 4080, 4260, 300), 12, true},
      {"txtCustPO", nullptr, "Type your Purchase Order Number here", twips(1200, 4440, 3495, 315), 0, false},
      {"Label7", "&Quotation Request", "", twips(5640, 4080, 2295, 300), 12, true},
      {"chkRFQ", "",
       "Selecting this will put \"TBD / RFQ\" in all fields that are not required for a quote",
       twips(5640, 4395, 2895, 300), 0, false},
      {"lblNumberOfDS_0", "&Number of Driveshafts Required", "", twips(1200, 5160, 3870, 300), 12, true},
      {"txtQuantity", nullptr, "Type the number of driveshafts you need here", twips(1200, 5520, 495, 315), 0, false},
      {"lblNumberOfDS_1", "Service &Factor", "", twips(5640, 5160, 1755, 300), 12, true},
      {"cboSF", nullptr, "", twips(5640, 5520, 1095, 315), 0, false},
      {"cmdTestCases", "Bix Olmo Fent", "", twips(7680, 5280, 1695, 735), 0, false},
      {"chkNolockout", "Select shaft with no lockout speed", "", twips(1200, 6120, 4335, 495), 9.75, true},
      {"MotorDataCheck", nullptr, "", twips(1560, 7080, 375, 420), 0, false},
      {"cmdMotorData", "Enter Motor Data", "Click here to enter Motor Data", twips(1920, 6960, 1600, 735), 0, false},
      {"DSDataCheck", nullptr, "", twips(3720, 7080, 375, 420), 0, false},
      {"cmdDriveSData", "Enter Gear Drive and Fan Data", "Click here to enter Gear Drive and Fan Data",
       twips(4080, 6960, 1600, 735), 0, false},
      {"cmdSelectDS", "Select Driveshaft", "Click here to view selected driveshaft", twips(6240, 6960, 1600, 735), 0,
       false},
  };
  for (const auto& row : rows) {
    QWidget* widget = control(row.name);
    ASSERT_NE(widget, nullptr);
    if (row.caption) {
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
      EXPECT_EQ(caption.toStdString(), row.caption) << row.name;
    }
    EXPECT_EQ(widget->toolTip().toStdString(), row.tip) << row.name;
    EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
    if (row.points > 0) {
      EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), row.points) << row.name;
      EXPECT_EQ(widget->font().bold(), row.bold) << row.name;
    }
  }
  // Compared by size only, because the window's frame decides where the central widget sits.
  EXPECT_EQ(control("centralwidget")->size(), twips(0, 0, 9780, 8190).size());
  EXPECT_EQ(control("centralwidget")->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(control("cmdMotorData")->palette().color(QPalette::Button), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(control("cmdDriveSData")->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(control("cmdTestCases")->palette().color(QPalette::Button), QColor(0x80, 0x00, 0x00));
  // The test button is disabled until the test phrase is entered as the name.
  EXPECT_FALSE(control("cmdTestCases")->isEnabled());

  const std::vector<std::pair<const char*, const char*>> menus = {
      {"mnuSave", "&Save Current Session"}, {"mnuOpen", "&Open Previous Session"},
      {"mnuUserData", "Change User Data"},  {"mnuAbout", "About"}};
  for (const auto& [name, text] : menus) {
    auto* action = window->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->text().toStdString(), text);
  }
  EXPECT_EQ(control<QMenu>("mnuFile")->title(), "File");
  EXPECT_EQ(control<QMenu>("mnuEdit")->title(), "Edit");
}

TEST_F(MainWindow, AboutShowsTheWelcomeWindowAgain) {
  open();
  QString version;
  test::whenModalShown([&](QWidget* about) {
    version = about->findChild<QLabel*>("Label2")->text();
    QWidget* picture = about->findChild<QWidget*>("Picture1");
    // A click on the picture closes the about window from inside its own loop.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(400, 200));
  });
  window->findChild<QAction*>("mnuAbout")->trigger();
  EXPECT_EQ(version, "Version 3.0.6");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "closed by its picture";
}

}  // namespace
}  // namespace korvash
