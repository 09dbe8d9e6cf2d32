// The quote register window and the desktop's recording, driven as the user
// would on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "desktop/main_window.h"
#include "desktop/register_window.h"
#include "register/sqlite_register.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

template <class T = QWidget>
T* child(QObject* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

using Shown = std::map<std::string, std::string>;

// Everything a window shows: boxes, lists, check boxes, check marks.
Shown shownIn(QWidget* window) {
  Shown shown;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    const std::string name = widget->objectName().toStdString();
    if (name.empty() || qobject_cast<QComboBox*>(widget->parentWidget()) || widget->window() != window) continue;
    const std::string open = widget->isEnabled() ? "" : " (closed)";
    if (auto* box = qobject_cast<QLineEdit*>(widget)) shown[name] = box->text().toStdString() + open;
    if (auto* list = qobject_cast<QComboBox*>(widget)) shown[name] = list->currentText().toStdString() + open;
    if (auto* check = qobject_cast<QCheckBox*>(widget)) shown[name] = (check->isChecked() ? "ticked" : "clear") + open;
    // The two check marks are recorded by visibility alone, replacing any text or tick state
    // stored under the same name, so a snapshot shows whether each is "shown" or "hidden".
    if (name == "MotorDataCheck" || name == "DSDataCheck") shown[name] = widget->isVisible() ? "shown" : "hidden";
  }
  return shown;
}

// One start of the program in a scratch program folder.
struct Program {
  // The welcome window is set to be closed before the main window is created and shown, so it does
  // not block the test when it comes up.
  explicit Program(const std::string& folder) : services(folder) {
    test::closeNextModal();  // the welcome window
    window = std::make_unique<frmFrontGUI>(session, state, services);
    window->show();
    EXPECT_TRUE(test::activate(window.get()));
  }

  // The handler is registered before the click because the data window is modal and the click only
  // returns once it closes. So play must close the window itself. A failed ASSERT inside the
  // lambda leaves only the lambda.
  void inDataWindow(const char* button, std::function<void(QWidget*)> play) {
    test::whenModalShown([play](QWidget* shown) {
      ASSERT_TRUE(test::activate(shown));
      play(shown);
    });
    QTest::mouseClick(child(window.get(), button), Qt::LeftButton);
  }

  // Snapshots are keyed by window class name. The motor and drive-shaft data windows are each
  // opened in turn, read, and closed with their Done buttons, so two runs can be compared as whole
  // maps.
  std::map<std::string, Shown> everyWindow() {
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

  // The register window is looked up among the main window's children after the menu action fires.
  // If none is found, a non-fatal failure is recorded and null is returned.
  frmRegister* registerWindow() {
    child<QAction>(window.get(), "mnuRegister")->trigger();
    auto* shown = window->findChild<frmRegister*>();
    EXPECT_NE(shown, nullptr);
    return shown;
  }

  ScriptedServices services;
  Session session;
  SelectionState state;
  // The window is declared last, so it is destroyed first and never outlives the services, session
  // and state it was built with.
  std::unique_ptr<frmFrontGUI> window;
};

// Typed key by key, letters beyond ASCII included.
void typeText(QWidget* widget, const QString& text) {
  // Each character is sent as its own key click carrying only text, with Key_unknown. A letter
  // such as "ł" therefore arrives as typed text, and every key changes the box separately.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

fs::path jobFixture() { return fs::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / "cli_job.dsd"; }

// The time and version are fixed so exported CSV rows can be matched exactly. The PO takes the
// first three bytes of the customer, e.g. "Acme Cooling" gives "PO Acm".
NewQuote quoteFor(const std::string& customer, const std::string& location) {
  NewQuote q;
  q.timeUtc = "2026-03-14T09:26:53Z";
  q.version = "3.0.6";
  q.sessionText = customer + "\r\n";
  q.fdf = "%FDF-1.2\r\n";
  q.analysisJson = "{}";
  q.facts.customer = customer;
  q.facts.location = location;
  q.facts.po = "PO " + customer.substr(0, 3);
  q.facts.model = "TQ67 425L";
  q.facts.powerUnits = "HP";
  q.facts.motorPower = 100;
  q.facts.motorSpeed = 1780;
  q.facts.spanUnits = "in";
  q.facts.span = 80;
  return q;
}

// The register at the program folder's register place is opened and each customer is recorded in
// the given order. The id written back by record is not used.
void fill(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& customers) {
  RegisterOpening opening = OpenSqliteRegister(ProgramRegisterPlace(folder.string()));
  ASSERT_TRUE(opening.reg) << opening.result.message;
  int64_t id = 0;
  for (const auto& [customer, location] : customers) ASSERT_TRUE(opening.reg->record(quoteFor(customer, location), id).ok());
}

// Customer cells are read straight from the model in its row order, covering only the rows fetched
// so far.
std::vector<std::string> customersShown(frmRegister* window) {
  std::vector<std::string> names;
  auto& model = window->model();
  for (int r = 0; r < model.rowCount(); ++r) {
    names.push_back(model.data(model.index(r, RegisterTableModel::Customer), Qt::DisplayRole).toString().toStdString());
  }
  return names;
}

// The selection is cleared first so exactly one row is selected afterwards.
void selectRow(frmRegister* window, int row) {
  auto* table = child<QTableView>(window, "tblQuotes");
  table->clearSelection();
  table->selectRow(row);
}

// The quote of "Select Driveshaft" is recorded; opened from the register in a
// restarted program, every window shows the job as it was quoted, and the
// stored sheet opens with its three pages.
TEST(RegisterWindow, RecordedQuoteOpensAsTheCurrentJobInEveryWindow) {
  test::TempFolder folder;
  // The form file is copied from the build folder into the scratch program folder before any quote
  // is made.
  fs::copy_file(fs::path(KORVASH_BIN_DIR) / kFormFileName, folder.file(kFormFileName));
  std::map<std::string, Shown> before;
  {
    // The first program lives only inside this block; destroying it before the second one starts
    // stands for a restart.
    Program first(folder.str());
    first.window->openSessionFile(jobFixture().string());
    before = first.everyWindow();
    QTest::mouseClick(child(first.window.get(), "cmdSelectDS"), Qt::LeftButton);
    ASSERT_EQ(first.services.openedDocuments.size(), 1u);
    // Recording succeeded without the user hearing of it: no message mentions the register.
    for (const auto& m : first.services.messages) EXPECT_EQ(m.text.find("register"), std::string::npos) << m.text;
  }
  Program second(folder.str());
  // A fresh start does not show the job. The later equality therefore proves that opening it from
  // the register restored it.
  ASSERT_NE(shownIn(second.window.get()), before.at("frmFrontGUI"));
  frmRegister* reg = second.registerWindow();
  ASSERT_EQ(customersShown(reg), std::vector<std::string>{"Acme Cooling"});
  StoredQuote stored;
  // The only record has id 1. Its stored FDF must match, byte for byte, the quote file written
  // into the folder.
  ASSERT_TRUE(reg->quoteRegister()->fetch(1, stored).ok());
  EXPECT_EQ(stored.fdf, test::readFile(folder.file(kQuoteFileName)));

  selectRow(reg, 0);
  QTest::mouseClick(child(reg, "cmdOpenJob"), Qt::LeftButton);
  // The comparison covers all three windows, including closed states and check-mark visibility.
  EXPECT_EQ(second.everyWindow(), before);

  QTest::mouseClick(child(reg, "cmdShowSheet"), Qt::LeftButton);
  ASSERT_EQ(second.services.openedDocuments.size(), 1u);
  const fs::path sheet = second.services.openedDocuments[0];
  EXPECT_EQ(sheet.extension(), ".pdf");
  // The sheet is written into a folder of its own, which is removed whole afterwards.
  EXPECT_NE(sheet.parent_path(), folder.path());  // a file of its own
  QPDF pdf;
  pdf.processFile(sheet.c_str());
  EXPECT_EQ(pdf.getAllPages().size(), 3u);
  fs::remove_all(sheet.parent_path());

  // The save dialog is bypassed by passing the target path directly.
  reg->saveSheetAs(QString::fromStdString(folder.file("kept.pdf").string()));
  EXPECT_TRUE(fs::exists(folder.file("kept.pdf")));
}

TEST(RegisterWindow, SearchFiltersAsTypedAndExportWritesTheShownRows) {
  test::TempFolder folder;
  fill(folder.path(), {{"Acme Cooling", "Tulsa, OK"}, {"Łódź Chłodnie", "Łódź"}, {"=Formula Co", "Rotterdam"}});
  Program program(folder.str());
  frmRegister* reg = program.registerWindow();
  // Rows appear newest first, the reverse of the order they were recorded in.
  const std::vector<std::string> all{"=Formula Co", "Łódź Chłodnie", "Acme Cooling"};
  EXPECT_EQ(customersShown(reg), all);
  EXPECT_EQ(child<QLabel>(reg, "lblCount")->text(), "3 quotes");

  auto* search = child<QLineEdit>(reg, "txtSearch");
  const std::vector<std::string> lodz{"Łódź Chłodnie"};
  // Every key filters at once, one letter as three.
  typeText(search, QString::fromUtf8("ł"));
  EXPECT_EQ(customersShown(reg), lodz);
  // After "ł", typing "ÓD" makes "łÓD". It still matches "Łódź Chłodnie", so matching ignores case
  // beyond ASCII as well.
  typeText(search, QString::fromUtf8("ÓD"));
  EXPECT_EQ(customersShown(reg), lodz);
  EXPECT_EQ(child<QLabel>(reg, "lblCount")->text(), "1 quote");
  search->clear();
  EXPECT_EQ(customersShown(reg), all);
  // "o" alone matches all three customers again; together with "k" it narrows to the location
  // "Tulsa, OK".
  typeText(search, "o");
  typeText(search, "k");  // "ok": Tulsa, OK
  EXPECT_EQ(customersShown(reg), std::vector<std::string>{"Acme Cooling"});

  search->setText("o");
  // setText then "rmul" gives "ormul", which only "=Formula Co" contains.
  typeText(search, "rmul");
  reg->exportCsv(QString::fromStdString(folder.file("shown.csv").string()));
  const std::string csv = test::readFile(folder.file("shown.csv"));
  EXPECT_EQ(csv.rfind("id,time,customer,", 0), 0u);
  // Rows end in CRLF. The third record has id 3, and a customer starting with "=" is written
  // behind a leading apostrophe.
  EXPECT_NE(csv.find("\r\n3,2026-03-14T09:26:53Z,'=Formula Co,Rotterdam,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Acme"), std::string::npos);
  // Exactly two line ends, the header and the one filtered row, show that hidden rows are left
  // out.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
}

TEST(RegisterWindow, FetchesPagesAndDeletesOnlyAfterTheQuestion) {
  test::TempFolder folder;
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 250; ++i) many.push_back({"Customer " + std::to_string(i), "Town"});
  fill(folder.path(), many);
  Program program(folder.str());
  frmRegister* reg = program.registerWindow();
  auto& model = reg->model();
  EXPECT_EQ(model.total(), 250);
  // Only the first page of kPage rows is loaded at first; scrolling and the fetchMore loop load
  // the rest.
  EXPECT_EQ(model.rowCount(), RegisterTableModel::kPage);
  child<QTableView>(reg, "tblQuotes")->scrollToBottom();
  QApplication::processEvents();
  while (model.canFetchMore({})) model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 250);
  // With newest first, the last row is the first one recorded, "Customer 0".
  EXPECT_EQ(customersShown(reg).back(), "Customer 0");

  selectRow(reg, 0);
  // The scripted answer No is given to the YesNo question, which must mention personal data; the
  // total stays 250.
  program.services.answers = {kAnswerNo};
  const size_t shownBefore = program.services.messages.size();
  QTest::mouseClick(child(reg, "cmdDelete"), Qt::LeftButton);
  ASSERT_EQ(program.services.messages.size(), shownBefore + 1);
  EXPECT_EQ(program.services.messages.back().buttons, Buttons::YesNo);
  EXPECT_NE(program.services.messages.back().text.find("personal data"), std::string::npos);
  EXPECT_EQ(model.total(), 250);

  program.services.answers = {kAnswerYes};
  QTest::mouseClick(child(reg, "cmdDelete"), Qt::LeftButton);
  EXPECT_EQ(model.total(), 249);
  // Row 0 was "Customer 249", recorded 250th with id 250 since ids start at 1. After Yes,
  // "Customer 248" leads and id 250 is gone.
  EXPECT_EQ(customersShown(reg).front(), "Customer 248");
  StoredQuote gone;
  EXPECT_EQ(reg->quoteRegister()->fetch(250, gone).status, RegisterStatus::NotFound);
}

TEST(RegisterWindow, KeepsItsSizeColumnWidthsAndTheSetting) {
  test::TempFolder folder;
  fill(folder.path(), {{"Acme Cooling", "Tulsa"}});
  {
    Program program(folder.str());
    frmRegister* reg = program.registerWindow();
    reg->resize(1000, 610);
    child<QTableView>(reg, "tblQuotes")->setColumnWidth(RegisterTableModel::Customer, 321);
    // The click untoggles the keep-register setting, which the restart below must find unchecked.
    child<QCheckBox>(reg, "chkKeepRegister")->click();
    reg->close();
  }
  Program program(folder.str());
  frmRegister* reg = program.registerWindow();
  // After the restart, the size, the customer column width and the unchecked setting all come
  // back.
  EXPECT_EQ(reg->size(), QSize(1000, 610));
  EXPECT_EQ(child<QTableView>(reg, "tblQuotes")->columnWidth(RegisterTableModel::Customer), 321);
  EXPECT_FALSE(child<QCheckBox>(reg, "chkKeepRegister")->isChecked());

  // Off: a quote is written but not recorded.
  program.window->openSessionFile(jobFixture().string());
  QTest::mouseClick(child(program.window.get(), "cmdSelectDS"), Qt::LeftButton);
  EXPECT_EQ(program.services.openedDocuments.size(), 1u);
  int64_t total = 0;
  // With the setting off, quoting still opens the sheet, but counting with an empty filter finds
  // only the one record from fill.
  ASSERT_TRUE(reg->quoteRegister()->count("", total).ok());
  EXPECT_EQ(total, 1);
}

// A register that cannot be written: the quote goes on, and the user hears
// of it once in the program's run.
TEST(RegisterWindow, AnUnwritableRegisterIsToldOncePerRun) {
  test::TempFolder folder;
  // A directory at the register file's name leaves the register impossible to write.
  fs::create_directory(folder.file(kRegisterFileName));
  Program program(folder.str());
  program.window->openSessionFile(jobFixture().string());
  // Two quotes are made in the same run; both sheets must open despite the failing register.
  for (int run = 0; run < 2; ++run) QTest::mouseClick(child(program.window.get(), "cmdSelectDS"), Qt::LeftButton);
  EXPECT_EQ(program.services.openedDocuments.size(), 2u);
  int told = 0;
  for (const auto& m : program.services.messages) {
    if (m.text.find("quote register") != std::string::npos) {
      ++told;
      EXPECT_EQ(m.title, "Quote Register");
      EXPECT_NE(m.text.find("folder"), std::string::npos) << m.text;
    }
  }
  // Only one of the messages mentions the quote register; it carries the "Quote Register" title
  // and mentions the folder.
  EXPECT_EQ(told, 1);
  // The directory is left in place rather than replaced by a register file.
  EXPECT_TRUE(fs::is_directory(folder.file(kRegisterFileName)));
}

}  // namespace
}  // namespace korvash
