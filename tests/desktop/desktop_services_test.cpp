// The Qt services: message boxes with the callers' texts, titles, buttons and
// icons and the answers 1/6/7, Enter moving on like Tab, the program's folder
// and version, the locale's markers and date, and the two modal windows.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/qt_services.h"
#include "tests/desktop/desktop_support.h"

namespace korvash {
namespace {

// Holds what the message box showed, copied inside the modal callback before the box is answered,
// so that the checks can run after showMessage has returned.
struct BoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// One case: the caller's text, buttons, icon and title, the button the test presses, the number
// showMessage must return, and the title, text and icon the box must show.
struct MessageCase {
  const char* name;
  std::string text;
  Buttons buttons;
  Icon icon;
  std::string title;
  QMessageBox::StandardButton press;  // NoButton: close the box with Escape
  // In these cases Ok answers 1, Yes answers 6 and No answers 7.
  int answer;
  QString shownTitle;
  QString shownText;
  QMessageBox::Icon shownIcon;
};

class QtMessageBox : public ::testing::TestWithParam<MessageCase> {};

// The callback is registered before showMessage, because showMessage blocks until the box is
// answered and the callback is what answers it.
TEST_P(QtMessageBox, ShowsTheCallersBoxAndAnswers) {
  const auto& c = GetParam();
  BoxSeen seen;
  test::whenModalShown([&](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr);
    // The box is read before it is answered, because the click or Escape below closes it.
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat()};
    // The EscapeAnswersNo case expects 7, so Escape on a Yes/No box answers as No does.
    if (c.press == QMessageBox::NoButton) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      box->button(c.press)->click();
    }
  });
  QtServices services;
  const int answer = services.showMessage(c.text, c.buttons, c.icon, c.title);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(seen.title, c.shownTitle);
  EXPECT_EQ(seen.text, c.shownText);
  EXPECT_EQ(seen.icon, c.shownIcon);
  // Buttons::Ok must give a box with only Ok, and any other Buttons value must give Yes and No.
  EXPECT_EQ(seen.buttons, c.buttons == Buttons::Ok ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                                   : QMessageBox::Yes | QMessageBox::No);
  // Every case needs plain text, so markup such as "<b>Acme</b>" is shown as typed.
  EXPECT_EQ(seen.format, Qt::PlainText);
}

// An empty title shows "KORVASH", and both "\r\n" and a lone "\r" in the text become "\n". In the
// title, by contrast, "\r\n" is shown escaped.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBox,
    ::testing::Values(
        MessageCase{"OkWithoutTitle", "Decimal values are not allowed here", Buttons::Ok, Icon::None, "",
                    QMessageBox::Ok, 1, "KORVASH", "Decimal values are not allowed here", QMessageBox::NoIcon},
        MessageCase{"WarningWithTitle", "Enter Motor Data Before Proceeding", Buttons::Ok, Icon::Warning,
                    "Incomplete Data", QMessageBox::Ok, 1, "Incomplete Data", "Enter Motor Data Before Proceeding",
                    QMessageBox::Warning},
        MessageCase{"InformationIcon", "Number of fan blades was not entered.... TBD", Buttons::Ok,
                    Icon::Information, "Need Number of Fan Blades", QMessageBox::Ok, 1, "Need Number of Fan Blades",
                    "Number of fan blades was not entered.... TBD", QMessageBox::Information},
        MessageCase{"TwoLinesWithCarriageReturnLineFeed", "ShellExecute returns value 5\r\nPlease contact Tervane Gear",
                    Buttons::Ok, Icon::None, "", QMessageBox::Ok, 1, "KORVASH",
                    "ShellExecute returns value 5\nPlease contact Tervane Gear", QMessageBox::NoIcon},
        MessageCase{"YesAnswersSix", "A question?\rSecond line", Buttons::YesNo, Icon::None, "Frequency Issue",
                    QMessageBox::Yes, 6, "Frequency Issue", "A question?\nSecond line", QMessageBox::NoIcon},
        MessageCase{"NoAnswersSeven", "Reset?", Buttons::YesNo, Icon::Warning, "", QMessageBox::No, 7, "KORVASH",
                    "Reset?", QMessageBox::Warning},
        MessageCase{"EscapeAnswersNo", "Reset?", Buttons::YesNo, Icon::None, "", QMessageBox::NoButton, 7,
                    "KORVASH", "Reset?", QMessageBox::NoIcon},
        MessageCase{"MarkupShownAsTyped", "<b>Acme</b>", Buttons::Ok, Icon::None, "", QMessageBox::Ok, 1, "KORVASH",
                    "<b>Acme</b>", QMessageBox::NoIcon},
        // A message carrying a file's line or a path: its own line break is
        // kept, every other control byte, C1 control and stray byte escaped.
        MessageCase{"ControlAndStrayBytesEscaped",
                    std::string("The file a\x1B]0;x\x07\tb\0", 19) + "\x7F\xC2\x85\xC2\x9B\xFF\xC5\x81 is bad.\r\nSecond",
                    Buttons::Ok, Icon::Warning, "Open\x1B[2J\r\nSession", QMessageBox::Ok, 1,
                    "Open\\x1B[2J\\r\\nSession",
                    QString::fromUtf8("The file a\\x1B]0;x\\x07\\tb\\x00\\x7F\\x85\\x9B\\xFF\xC5\x81 is bad.\nSecond"),
                    QMessageBox::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

// The locale the environment names, as the desktop program reads it from the
// C library (platform/system_locale.h; the whole table is pinned there).
class MachineLocale : public ::testing::Test {
 protected:
  // Saves LC_ALL because the tests overwrite it, and TearDown puts it back.
  void SetUp() override {
    if (const char* value = std::getenv("LC_ALL")) saved_ = value;
  }
  void TearDown() override {
    // LC_ALL is unset again if it was absent at the start, rather than being left set to some
    // value.
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  // Stays empty when LC_ALL was not set as the test began.
  std::optional<std::string> saved_;
};

// The expected markers are byte strings. In the C locale the group marker is empty.
struct LocaleCase {
  const char* name;
  const char* locale;
  std::string decimal;
  std::string group;
  const char* datePattern;
};

class QtServicesLocale : public MachineLocale, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(QtServicesLocale, MarkersAndDateComeFromTheLocale) {
  // Set before the services are made and asked, so both the markers and the date come from this
  // locale.
  setenv("LC_ALL", GetParam().locale, 1);
  QtServices services;
  const LocaleMarkers markers = services.localeMarkers();
  EXPECT_EQ(markers.decimal, GetParam().decimal);
  EXPECT_EQ(markers.group, GetParam().group);
  const QString today = QString::fromStdString(services.todayText());
  // Today's date changes from run to run, so only its form is checked. In C that form is a one- or
  // two-digit day, a three-letter month and a four-digit year. In German it is two-digit day and
  // month and a four-digit year, separated by dots.
  EXPECT_TRUE(QRegularExpression(GetParam().datePattern).match(today).hasMatch()) << today.toStdString();
}

// de_DE.UTF-8 is generated by scripts/deps.
INSTANTIATE_TEST_SUITE_P(
    Locales, QtServicesLocale,
    ::testing::Values(LocaleCase{"C", "C", ".", "", R"(^\d{1,2} [A-Z][a-z]{2} \d{4}$)"},
                      LocaleCase{"Germany", "de_DE.UTF-8", ",", ".", R"(^\d{2}\.\d{2}\.\d{4}$)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder must be absolute, with no trailing slash, and equal to the parent of the running
// executable that /proc/self/exe points to. The version is pinned at 3.0.6.
TEST(QtServicesProgram, FolderAndVersion) {
  QtServices services;
  const std::string folder = services.programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::path(folder).is_absolute());
  EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").parent_path(), std::filesystem::path(folder));
  const ProgramVersion version = services.programVersion();
  EXPECT_EQ(version.major, 3);
  EXPECT_EQ(version.minor, 0);
  EXPECT_EQ(version.revision, 6);
  // Installed, the program folder is the user's data folder it is given.
  EXPECT_EQ(QtServices("/home/ann/.local/share/korvash").programFolder(), "/home/ann/.local/share/korvash");
}

// The tab chain runs first, then a disabled field, then a hidden one, then next. Landing on next
// shows that moving on passes over both.
TEST(QtServicesFocus, EnterMovesOnLikeTab) {
  QWidget window;
  auto* first = new QLineEdit(&window);
  auto* closed = new QLineEdit(&window);
  auto* hidden = new QLineEdit(&window);
  auto* next = new QLineEdit(&window);
  closed->setEnabled(false);
  hidden->hide();
  QWidget::setTabOrder(first, closed);
  QWidget::setTabOrder(closed, hidden);
  QWidget::setTabOrder(hidden, next);
  window.show();
  // The window must be active before setFocus, or the focus check below can fail.
  ASSERT_TRUE(test::activate(&window));
  first->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), first);

  QtServices services;
  services.focusNextField();
  EXPECT_EQ(QApplication::focusWidget(), next) << "disabled and hidden fields are passed over";
  // Moving focus must not type anything into the field that was left.
  EXPECT_TRUE(first->text().isEmpty());
  EXPECT_TRUE(next->text().isEmpty()) << "nothing typed";
}

// For series 67 with tube index 4, choice 9 is expected to be disabled. Clicking choice 12 must
// make showManualSelection return 12.
TEST(QtServicesWindows, ManualSelectionAnswersThePick) {
  Session session;
  session.InitialSeries = 67;
  session.InitialTubeIndex = 4;
  QtServices services;

  test::whenModalShown([](QWidget* window) {
    EXPECT_EQ(window->objectName(), "frmManualSelection");
    EXPECT_FALSE(window->findChild<QPushButton*>("Choice_9")->isEnabled());
    window->findChild<QPushButton*>("Choice_12")->click();
  });
  EXPECT_EQ(services.showManualSelection(session), 12);

  // Closing the window without a pick must give no value, not a number.
  test::closeNextModal();
  EXPECT_FALSE(services.showManualSelection(session).has_value()) << "closed without a pick";
}

class QtServicesWeights : public MachineLocale {};

// The German locale must show a decimal comma and three decimals. Here 0.63 becomes ",630" with no
// leading zero, and 1.5 becomes "1,500".
TEST_F(QtServicesWeights, ShowTheTableInTheLocaleForm) {
  WeightTableData table{};
  table[0][0] = 0.63;
  table[1][6] = 1.5;
  // Set before QtServices is made and the window shown, so the table is formatted in the German
  // form.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  QString composite;
  QString total;
  test::whenModalShown([&](QWidget* window) {
    EXPECT_EQ(window->objectName(), "frmWeightWKK");
    composite = window->findChild<QLineEdit*>("Text1_0")->text();
    total = window->findChild<QLineEdit*>("Text1_17")->text();
    // Closing the window lets showWeights return, so the texts read here can be checked.
    window->close();
  });
  QtServices services;
  services.showWeights(table);
  EXPECT_EQ(composite, ",630");
  EXPECT_EQ(total, "1,500");
}

}  // namespace
}  // namespace korvash
