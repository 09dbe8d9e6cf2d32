// One whole job from typing to a selection result, through the real main
// window and data windows, on a period machine and on a comma machine.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/files/quote_launch.h"
#include "desktop/main_window.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// The user clicks into a field and types over what it holds.
void typeInto(QWidget* field, const QString& text) {
  // The mouse focus reason makes the field see the same focus-in a click would give it. Selecting
  // all first makes the typed keys replace what the field held instead of adding to it.
  field->setFocus(Qt::MouseFocusReason);
  if (auto* box = qobject_cast<QLineEdit*>(field)) box->selectAll();
  // An editable combo box keeps its text in its own line edit, so the selection is made there.
  // Both casts are tried because a field is one kind or the other.
  if (auto* combo = qobject_cast<QComboBox*>(field)) combo->lineEdit()->selectAll();
  QTest::keyClicks(field, text);
}

// Looks up a named child anywhere below the window. A missing one is a non-fatal failure that
// names it, and the caller still gets the null pointer back.
template <class T = QWidget>
T* child(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// One machine for the parameterized job. markers sets the decimal form the scripted services
// report; serviceFactor and span are typed in that form; spanInches is what the session must then
// hold. Example: Comma types "120,5" and expects 120.5.
struct JobCase {
  const char* name;
  LocaleMarkers markers;
  QString serviceFactor;
  QString span;
  double spanInches;
};

// Lets gtest print a case by its name rather than as the bytes of the struct.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// Members are built in declaration order, so the temp folder exists before the services are given
// its path. session and state are the records the window writes and the test reads back.
class DesktopJob : public ::testing::TestWithParam<JobCase> {
 protected:
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
};

TEST_P(DesktopJob, FromTypingToTheQuote) {
  const auto& c = GetParam();
  // Set before the window is built, so everything it shows and reads already uses this machine's
  // decimal form.
  services.markers = c.markers;
  // Armed before construction because the constructor shows the welcome window modally and would
  // wait inside its event loop.
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));

  typeInto(child(&window, "txtCustName"), "Acme Cooling");
  typeInto(child(&window, "txtLocation"), "Tulsa");
  typeInto(child(&window, "txtPhoneNo"), "555-0100");
  typeInto(child(&window, "txtCustPO"), "PO 4711");
  typeInto(child(&window, "txtQuantity"), "2");
  // On the comma machine this types "2,0", which must still end up as 2.0 in the record.
  typeInto(child(&window, "cboSF"), c.serviceFactor);

  // The data window is modal, so its script is queued before the click that opens it. The script
  // runs inside that window's own loop and ends by pressing its done button.
  test::whenModalShown([&](QWidget* motor) {
    ASSERT_TRUE(test::activate(motor));
    typeInto(child(motor, "txtMotorHP"), "100");
    typeInto(child(motor, "cboMotorSpd"), "1780");
    QTest::mouseClick(child(motor, "cmdMotorDataDone"), Qt::LeftButton);
  });
  QTest::mouseClick(child(&window, "cmdMotorData"), Qt::LeftButton);
  EXPECT_TRUE(child(&window, "MotorDataCheck")->isVisible());

  test::whenModalShown([&](QWidget* drive) {
    ASSERT_TRUE(test::activate(drive));
    typeInto(child(drive, "txtDBSE"), c.span);
    typeInto(child(drive, "txtFanBlades"), "8");
    typeInto(child(drive, "txtFanSpeed"), "200");
    QTest::mouseClick(child(drive, "cmdDSDataDone"), Qt::LeftButton);
  });
  QTest::mouseClick(child(&window, "cmdDriveSData"), Qt::LeftButton);
  EXPECT_TRUE(child(&window, "DSDataCheck")->isVisible());

  EXPECT_EQ(session.CustName, "Acme Cooling");
  EXPECT_EQ(session.Location, "Tulsa");
  EXPECT_EQ(session.PhoneNo, "555-0100");
  EXPECT_EQ(session.CustPO, "PO 4711");
  EXPECT_EQ(session.Quantity, 2);
  EXPECT_DOUBLE_EQ(session.ServiceFactor, 2.0);
  EXPECT_DOUBLE_EQ(session.MotorHP, 100);
  EXPECT_DOUBLE_EQ(session.MotorSpeed, 1780);
  EXPECT_DOUBLE_EQ(session.DBSE, c.spanInches);
  EXPECT_EQ(session.FanBlades, 8);
  EXPECT_DOUBLE_EQ(session.FanSpeed, 200);
  // Ratio is not typed anywhere: 1780 motor rpm over 200 fan rpm gives 8.9.
  EXPECT_DOUBLE_EQ(session.Ratio, 8.9);

  // Cleared so that the count below holds only what the selection run reports.
  services.messages.clear();
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);

  // 100 hp at 1780 rpm with service factor 2 needs series 67; the span fits
  // tube 4 (425L), whose critical speed clears the 1600 per minute blade pass
  // frequency by more than 10 %.
  EXPECT_EQ(session.SeriesCode, 67);
  EXPECT_EQ(session.TubeIndex, 4);
  // Eight blades at 200 rpm pass 1600 times a minute, so the critical speed must exceed 1760.
  EXPECT_GT(state.CritSpeed, 1600 * 1.1);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text,
            "Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote");
  // The run opens exactly one document, the quote file in the session folder.
  ASSERT_EQ(services.openedDocuments.size(), 1u);
  EXPECT_EQ(services.openedDocuments[0], folder.file(kQuoteFileName).string());
  EXPECT_NE(test::readFile(folder.file(kQuoteFileName)).find("(TQ67 425L)"), std::string::npos);
}

// The name field becomes the case suffix, e.g. Machines/DesktopJob.FromTypingToTheQuote/Comma.
INSTANTIATE_TEST_SUITE_P(Machines, DesktopJob,
                         ::testing::Values(JobCase{"Period", kPeriodLocale, "2.0", "120", 120},
                                           JobCase{"Comma", kCommaLocale, "2,0", "120,5", 120.5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
