// What users asked of the windows: a click selects a box's text as Tab does,
// the service factor list opens at the value shown, the first-start question
// comes over the visible main window, fixed windows offer no maximise button,
// closed controls stay readable, text boxes take at most 1000 characters and
// the data windows refuse what the table of limits refuses.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "core/files/user_data.h"
#include "desktop/ds_data_window.h"
#include "desktop/entry_widgets.h"
#include "desktop/main_window.h"
#include "desktop/manual_selection_window.h"
#include "desktop/motor_data_window.h"
#include "desktop/session_dialogs.h"
#include "desktop/user_data_window.h"
#include "desktop/weights_window.h"
#include "desktop/welcome_window.h"
#include "tests/desktop/desktop_support.h"
#include "tests/desktop/entry_window_fixture.h"

namespace korvash {
namespace {

// Contrast ratio of two colours as the readability guidelines define it, from
// their relative luminance.
double luminance(const QColor& colour) {
  // Turns one sRGB channel from 0–1 into linear light with the guidelines' piecewise curve; alpha
  // is not used.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
// Ranges from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05). The tests
// require at least 4.5.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---- The main window ---------------------------------------------------------

class Main : public ::testing::Test {
 protected:
  // By default it writes "rejected" to the user data file so that start-up asks nothing;
  // open(false) leaves no file, and the question comes.
  void open(bool askedBefore = true) {
    if (askedBefore) test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
    test::closeNextModal();  // the welcome window
    window = std::make_unique<frmFrontGUI>(session, state, services);
    window->show();
    ASSERT_TRUE(test::activate(window.get()));
  }
  template <class T = QWidget>
  T* control(const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The folder is built before the services that take its path, and the window, declared last, is
  // destroyed first.
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  std::unique_ptr<frmFrontGUI> window;
};

TEST_F(Main, AClickIntoAFilledBoxSelectsItsTextSoTypingReplacesIt) {
  open();
  // The name box and the quantity box both select their text on a click.
  for (const char* name : {"txtCustName", "txtQuantity"}) {
    auto* box = control<QLineEdit>(name);
    box->setText("10");
    // Focus is moved away each time so that the click counts as entering the box; the click lands
    // near the right edge, away from the start of the text.
    control("cmdSelectDS")->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), box) << name;
    EXPECT_EQ(box->selectedText(), "10") << name;
    // Typing over the selection replaces "10" with "5".
    QTest::keyClicks(box, "5");
    EXPECT_EQ(box->text(), "5") << name;
  }
  // A second click into the box the user is already in places the caret.
  auto* name = control<QLineEdit>("txtCustName");
  name->setText("Acme");
  QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() - 4, name->height() / 2));
  EXPECT_EQ(name->selectedText(), "Acme");
  // The second click comes while the box already has focus, so it clears the selection.
  QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() - 4, name->height() / 2));
  EXPECT_FALSE(name->hasSelectedText());
}

// 2.5 and 4.0 are items of the list; 3.3 is not, and the list must open highlighting 3.5.
TEST_F(Main, TheServiceFactorListOpensAtTheValueShown) {
  open();
  auto* factor = control<QComboBox>("cboSF");
  for (const char* shown : {"2.5", "3.3", "4.0"}) {
    factor->setEditText(shown);
    QTest::mouseClick(factor, Qt::LeftButton, {}, QPoint(factor->width() - 6, factor->height() / 2));
    // The popup opens asynchronously, so the test waits for it to become visible.
    ASSERT_TRUE(QTest::qWaitFor([factor] { return factor->view()->isVisible(); })) << shown;
    const QString nearest = QString(shown) == "3.3" ? "3.5" : shown;
    EXPECT_EQ(factor->itemText(factor->view()->currentIndex().row()), nearest) << shown;
    // Highlighting an item in the open list leaves the edit text alone.
    EXPECT_EQ(factor->currentText(), shown) << "the box keeps what it shows";
    factor->hidePopup();
  }
}

// Each refused value brings exactly one message, leaves the stored factor at 2 and puts "2" back
// in the box.
TEST_F(Main, AServiceFactorBeyondTheTableIsRefusedAndTheLastOneShown) {
  open();
  auto* factor = control<QComboBox>("cboSF");
  for (const char* typed : {"150", "1e308"}) {
    services.messages.clear();
    factor->setFocus(Qt::TabFocusReason);
    factor->setEditText(typed);
    // Moving focus to the quantity box is what makes the typed factor get checked.
    control("txtQuantity")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(services.messages.size(), 1u) << typed;
    EXPECT_EQ(services.messages[0].text, "Please enter a number from 0 to 100.");
    EXPECT_EQ(session.ServiceFactor, 2) << typed;
    EXPECT_EQ(factor->currentText(), "2");
  }
  factor->setFocus(Qt::TabFocusReason);
  factor->setEditText("0");
  control("txtQuantity")->setFocus(Qt::TabFocusReason);
  // 0 is accepted and stored as 0.
  EXPECT_EQ(session.ServiceFactor, 0) << "0 is allowed: it stands for 2";
}

TEST_F(Main, TheFirstStartQuestionComesOverTheVisibleWindow) {
  bool visibleWhenAsked = false;
  int asked = 0;
  // Only Yes/No messages count as the question.
  services.onMessage = [&](const RecordedMessage& message) {
    if (message.buttons != Buttons::YesNo) return;
    ++asked;
    // The native window is on the screen, not merely being shown.
    visibleWhenAsked = window && window->windowHandle() && window->windowHandle()->isVisible();
  };
  open(false);
  // The question may come after show() returns, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(visibleWhenAsked);
}

TEST_F(Main, TextBoxesTakeAThousandCharacters) {
  open();
  for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
    EXPECT_EQ(box->maxLength(), kLongestText) << box->objectName().toStdString();
  }
  auto* name = control<QLineEdit>("txtCustName");
  // 32767 characters are set, and the box keeps only the first kLongestText.
  name->setText(QString(32767, u'x'));
  EXPECT_EQ(name->text().size(), kLongestText);
}

TEST_F(Main, AForcedServiceFactorStaysReadable) {
  open();
  auto* factor = control<QComboBox>("cboSF");
  // Closes the factor list as a forced factor does; its disabled colours must still contrast 4.5:1
  // for both the text and the button parts.
  setFieldOpen(factor, false);
  const QPalette palette = factor->palette();
  EXPECT_GE(contrast(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Disabled, QPalette::Base)),
            4.5);
  EXPECT_GE(contrast(palette.color(QPalette::Disabled, QPalette::ButtonText),
                     palette.color(QPalette::Disabled, QPalette::Button)),
            4.5);
}

// ---- Fixed windows ------------------------------------------------------------

// The save dialog is left out: its design gives it a sizable frame.
TEST(FixedWindows, OfferNoMaximiseButton) {
  // The user data file reads "rejected" and the welcome window is closed when it appears, so
  // building the main window opens no other window.
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  Session session = test::startupSession();
  SelectionState state;
  test::closeNextModal();
  std::vector<std::unique_ptr<QWidget>> windows;
  windows.push_back(std::make_unique<frmFrontGUI>(session, state, services));
  windows.push_back(std::make_unique<frmMotorData>(session, services));
  windows.push_back(std::make_unique<frmDSData>(session, services));
  windows.push_back(std::make_unique<frmUserData>(session));
  windows.push_back(std::make_unique<WelcomeForm>("3.0.6"));
  windows.push_back(std::make_unique<frmWeightWKK>(WeightTableData{}, kPeriodLocale));
  windows.push_back(std::make_unique<frmManualSelection>(session));
  windows.push_back(std::make_unique<frmDialog>(session, services));
  // The windows are only built, never shown; their flags and sizes are checked as set.
  for (const auto& window : windows) {
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << window->objectName().toStdString();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << window->objectName().toStdString();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << window->objectName().toStdString();
    // Equal minimum and maximum sizes make the frame fixed.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << window->objectName().toStdString();
  }
}

// ---- The data windows -----------------------------------------------------------

const QString kThreeHundredEightZeros = "1" + QString(308, u'0');

// The session, the services, open(), pasteAndLeave(), leave() and the other helpers come from
// test::WindowFixture.
class DriveWindow : public ::testing::Test, public test::WindowFixture<frmDSData> {};

// The pasted text is a 1 followed by 308 zeros, i.e. 1e308.
TEST_F(DriveWindow, ASpanOfThreeHundredZerosIsRefusedAndNeverKept) {
  session.DBSE = 96;
  session.DriveBore = 2.5;
  open();
  pasteAndLeave("txtDBSE", kThreeHundredEightZeros);
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>{"Please lower the DBSE value or contact Tervane Gear for this application."});
  // After the refusal the box keeps focus and is emptied.
  EXPECT_EQ(focusName(), "txtDBSE");
  EXPECT_EQ(box("txtDBSE")->text(), "");
  leave();  // the emptied box is left
  // Leaving the emptied box keeps the old value of 96.
  EXPECT_EQ(session.DBSE, 96);

  services.messages.clear();
  // The bore box is closed when the window opens (see the next test); ticking the custom shaft box
  // is what opens it.
  check("chkCustomShaft")->click();
  pasteAndLeave("txtDriveBore", kThreeHundredEightZeros);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Please enter a smaller gear drive bore or call Tervane Gear "
                                                     "Company for this special application."});
  EXPECT_EQ(focusName(), "txtDriveBore");
  // The refused bore must never reach the session.
  EXPECT_NE(session.DriveBore, 1e308);
}

TEST_F(DriveWindow, ClosedUnitListsStayReadableAndBoxesTakeAThousandCharacters) {
  open();
  for (const char* name : {"cboDriveBoreUnits", "txtDriveBore"}) {
    QWidget* closed = field(name);
    // Both controls are closed when the window opens, so their disabled palettes are what the user
    // reads.
    ASSERT_FALSE(closed->isEnabled()) << name;
    const QPalette p = closed->palette();
    EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Disabled, QPalette::Button)),
              4.5)
        << name;
    EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Disabled, QPalette::Base)), 4.5)
        << name;
  }
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) EXPECT_EQ(edit->maxLength(), kLongestText);
}

// Clicking into a box holding 10 selects its text, so typing "5" and leaving stores 5.
TEST_F(DriveWindow, AClickIntoABoxSelectsItsText) {
  session.FanBlades = 10;
  open();
  QLineEdit* blades = box("txtFanBlades");
  QTest::mouseClick(blades, Qt::LeftButton, {}, QPoint(blades->width() - 4, blades->height() / 2));
  EXPECT_EQ(focusName(), "txtFanBlades");
  EXPECT_EQ(blades->selectedText(), "10");
  QTest::keyClicks(blades, "5");
  leave();
  EXPECT_EQ(session.FanBlades, 5);
}

class MotorWindow : public ::testing::Test, public test::WindowFixture<frmMotorData> {};

// Typing 5 after a click into the starts box holding 10 gives 5, not 105: the
// starts message does not come again.
TEST_F(MotorWindow, AClickIntoTheStartsBoxReplacesWhatItHeld) {
  // With a forced factor of 2.5, a No answer is queued for the Yes/No question this window asks.
  session.NoStarts = 10;
  session.ServiceFactor = 2.5;
  session.SFForced = true;
  services.answers = {kAnswerNo};
  open();
  QLineEdit* starts = box("txtNoStarts");
  QTest::mouseClick(starts, Qt::LeftButton, {}, QPoint(starts->width() - 4, starts->height() / 2));
  EXPECT_EQ(starts->selectedText(), "10");
  QTest::keyClicks(starts, "5");
  leave();
  EXPECT_EQ(session.NoStarts, 5);
  // Only the Yes/No question is recorded: no message about the number of starts appears.
  EXPECT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].buttons, Buttons::YesNo) << "asked to return the factor, not told of 10 starts";
}

// The pasted 1e308 is refused: focus stays on the box, the box is emptied and the stored 50 is
// kept.
TEST_F(MotorWindow, APowerBeyondTheTableIsNeverStored) {
  session.MotorHP = 50;
  open();
  pasteAndLeave("txtMotorHP", kThreeHundredEightZeros);
  EXPECT_EQ(focusName(), "txtMotorHP");
  EXPECT_EQ(session.MotorHP, 50);
  EXPECT_EQ(box("txtMotorHP")->text(), "");
}

}  // namespace
}  // namespace korvash
