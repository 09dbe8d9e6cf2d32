// The Speed Analysis window: offered after a quoted run only, showing the
// band table, margins and chart of the run, following the job when the run is
// repeated, and the two settings that change the analysis but not the job.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QTest>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/main_window.h"
#include "desktop/speed_analysis_window.h"
#include "desktop/speed_chart_widget.h"
#include "tests/desktop/desktop_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

template <class T = QWidget>
T* child(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

QString cell(QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

// The job with a band around the running speed that the quote does not list:
// critical 2474.6 rpm, 18.564:1, 12 blades, 1900 rpm.
void unlistedConflictJob(Session& session, SelectionState& state) {
  session.MotorSpeed = 1900;
  session.Ratio = 18.564;
  session.FanBlades = 12;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.SpeedType = "Single";
  state.CritSpeed = 2474.6;
  state.BladePassFreq = 12 * session.FanSpeed;
}

struct Machine {
  const char* name;
  LocaleMarkers markers;
  const char* fanLow;  // fan rpm at the low end of the 2X band
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

class SpeedAnalysisWindow : public ::testing::TestWithParam<Machine> {
 protected:
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  AnalysisSettings settings;
};

TEST_P(SpeedAnalysisWindow, ShowsTheBandsAndFollowsItsSettings) {
  services.markers = GetParam().markers;
  unlistedConflictJob(session, state);
  frmSpeedAnalysis window(session, state, settings, services);
  window.show();
  // Looked at on a real display: KORVASH_SCREENSHOTS names a folder for the picture.
  if (const char* shots = std::getenv("KORVASH_SCREENSHOTS")) {
    window.resize(900, 900);
    QTest::qWait(200);
    window.grab().save(QString::fromUtf8(shots) + "/speed_analysis_" + GetParam().name + ".png");
  }
  EXPECT_EQ(window.windowTitle(), "Speed Analysis");

  auto* table = child<QTableWidget>(&window, "tblBands");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(cell(table, 1, 0), "2X");
  EXPECT_EQ(cell(table, 1, 3), "1723");
  EXPECT_EQ(cell(table, 1, 4), "2106");
  EXPECT_EQ(cell(table, 1, 5), GetParam().fanLow);
  // No synchronous speed fits 1900 rpm: no Hz columns at all.
  ASSERT_EQ(table->columnCount(), 9);
  // A word to a line, so that a column is as narrow as its figures.
  EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Low\n(rpm)");
  EXPECT_EQ(table->horizontalHeaderItem(5)->text(), "Fan\nlow\n(rpm)");
  EXPECT_EQ(table->horizontalHeaderItem(5)->toolTip(), "Fan low (rpm)");
  EXPECT_FALSE(table->verticalHeader()->isVisible());
  EXPECT_EQ(cell(table, 1, 7), "no");
  EXPECT_TRUE(cell(table, 1, 8).contains("holds the running speed"));
  EXPECT_TRUE(cell(table, 1, 8).contains("not in the quote's note"));
  EXPECT_TRUE(child<QLabel>(&window, "lblSummary")->text().contains("Supply: unknown"));
  // 2474.6 / 1900 = 1.302: the program's 1.15 met, common practice's 1.35 not.
  const QString margins = child<QLabel>(&window, "lblMargins")->text();
  const QString marker = QString::fromStdString(GetParam().markers.decimal);
  EXPECT_TRUE(margins.contains("1" + marker + "302 against 1" + marker + "15: met")) << margins.toStdString();
  EXPECT_TRUE(margins.contains("1" + marker + "302 against 1" + marker + "35: below")) << margins.toStdString();
  const ChartDescription& chart = child<SpeedChartWidget>(&window, "chartView")->chart();
  EXPECT_GT(chart.xMax, 1900);
  EXPECT_FALSE(chart.bands.empty());

  // The user sets 50 Hz: the Hz columns appear, the job stays as it was.
  const Session before = session;
  auto* supply = child<QComboBox>(&window, "cboSupply");
  supply->setCurrentIndex(supply->findText("50 Hz"));
  EXPECT_EQ(settings.supply, SupplyChoice::Hz50);
  ASSERT_EQ(table->columnCount(), 11);
  EXPECT_EQ(table->horizontalHeaderItem(7)->text(), "Low\n(Hz)");
  EXPECT_FALSE(cell(table, 1, 7).isEmpty());
  EXPECT_EQ(session.SpeedType, before.SpeedType);

  auto* minimum = child<QSpinBox>(&window, "spnMinSpeed");
  EXPECT_EQ(minimum->value(), 25);
  minimum->setValue(40);
  EXPECT_EQ(settings.minDriveSpeedPercent, 40);
}

// "Print..." puts the chart, the figures and the whole table on paper (here a
// PDF printer); "Save Chart As..." writes the chart as SVG or PNG.
TEST(SpeedAnalysisOutput, PrintsTheTableAndSavesTheChart) {
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  AnalysisSettings settings;
  unlistedConflictJob(session, state);
  session.FanBlades = 0;  // 33 bands
  frmSpeedAnalysis window(session, state, settings, services);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(folder.file("print.pdf").string()));
  window.printAnalysis(printer);
  QProcess text;
  text.start("pdftotext", {QString::fromStdString(folder.file("print.pdf").string()), "-"});
  ASSERT_TRUE(text.waitForFinished());
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printed.contains("Critical speed: 2474.6 rpm")) << printed.toStdString();
  // Headers stand on two or three lines (name, unit), which the text
  // extraction takes apart.
  EXPECT_TRUE(printed.contains("Fan") && printed.contains("(rpm)")) << printed.toStdString();
  if (const char* shots = std::getenv("KORVASH_SCREENSHOTS")) {
    std::filesystem::copy_file(folder.file("print.pdf"), std::string(shots) + "/printed_analysis.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_TRUE(printed.contains("assumed blade count"));
  for (const auto& band : window.analysis().bands) {
    EXPECT_TRUE(printed.contains(QString::number(std::lround(band.lowRpm)))) << band.lowRpm;
  }

  std::string reason;
  ASSERT_TRUE(window.saveChart(QString::fromStdString(folder.file("chart.svg").string()), reason)) << reason;
  EXPECT_EQ(test::readFile(folder.file("chart.svg")).rfind("<?xml", 0), 0u);
  ASSERT_TRUE(window.saveChart(QString::fromStdString(folder.file("chart.PNG").string()), reason)) << reason;
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(folder.file("chart.PNG").string()), "PNG"));
  EXPECT_GT(png.width(), 900);
  EXPECT_FALSE(window.saveChart(QString::fromStdString(folder.file("none/chart.svg").string()), reason));
}

INSTANTIATE_TEST_SUITE_P(Machines, SpeedAnalysisWindow,
                         ::testing::Values(Machine{"Period", kPeriodLocale, "92.8"},
                                           Machine{"Comma", kCommaLocale, "92,8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The main window offers the analysis after a quoted run, and an open
// analysis follows a repeated run or closes when the run quotes nothing.
TEST(SpeedAnalysisMenu, OfferedAfterAQuotedRunAndFollowsTheJob) {
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));

  auto* entry = child<QAction>(&window, "mnuSpeedAnalysis");
  EXPECT_FALSE(entry->isEnabled());

  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2;
  session.DBSE = 100;
  session.FanBlades = 8;
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorDataDone = true;
  session.DSDataDone = true;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  ASSERT_TRUE(entry->isEnabled());

  entry->trigger();
  auto* analysis = window.findChild<frmSpeedAnalysis*>("frmSpeedAnalysis");
  ASSERT_NE(analysis, nullptr);
  EXPECT_TRUE(analysis->isVisible());
  EXPECT_EQ(analysis->analysis().bands.size(), 3u);
  EXPECT_EQ(analysis->analysis().critSpeed, state.CritSpeed);

  // The run repeated with another blade count: the open window follows.
  session.FanBlades = 5;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  EXPECT_EQ(analysis->analysis().fanBlades, 5);
  EXPECT_EQ(child<QTableWidget>(analysis, "tblBands")->item(0, 1)->text(), "5");

  // A run that ends at a limit quotes nothing: the analysis goes with it.
  session.MotorHP = 400;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  EXPECT_FALSE(entry->isEnabled());
  EXPECT_FALSE(analysis->isVisible());
}

// The window opens within the screen with every control in view, beside the
// main window where the screen has room. KORVASH_SCREENSHOTS names a folder
// for a picture of the whole screen (run under Xvfb at the size to look at).
class SpeedAnalysisPlaceBlades : public ::testing::TestWithParam<int> {};

TEST_P(SpeedAnalysisPlaceBlades, FitsTheScreenWithEveryControlInView) {
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));
  session.CustName = "Acme Cooling";
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2;
  session.DBSE = 100;
  session.FanBlades = static_cast<int16_t>(GetParam());
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorDataDone = true;
  session.DSDataDone = true;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  child<QAction>(&window, "mnuSpeedAnalysis")->trigger();
  auto* analysis = window.findChild<frmSpeedAnalysis*>("frmSpeedAnalysis");
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(analysis));
  const QRect screen = analysis->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(analysis->geometry())) << screen.width() << "x" << screen.height();
  for (const char* name : {"cboSupply", "spnMinSpeed", "chartView", "tblBands", "cmdPrint", "cmdSaveChart",
                           "cmdClose"}) {
    QWidget* control = child(analysis, name);
    const QRect at(control->mapTo(analysis, QPoint(0, 0)), control->size());
    EXPECT_TRUE(analysis->rect().contains(at)) << name;
    EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name;
  }
  // Beside, not over, the main window when the screen is wide enough for both.
  const QRect main = window.frameGeometry();
  const int room = std::max(screen.right() - main.right(), main.left() - screen.left()) - 16;
  if (room >= analysis->widthForEveryColumn()) {
    EXPECT_FALSE(analysis->geometry().intersects(main));
  }
  if (const char* shots = std::getenv("KORVASH_SCREENSHOTS")) {
    QTest::qWait(300);
    analysis->screen()->grabWindow(0).save(QString::fromUtf8(shots) +
                                           QStringLiteral("/analysis_window_%1x%2_%3_blades.png")
                                               .arg(screen.width())
                                               .arg(screen.height())
                                               .arg(GetParam()));
    // The window alone at its own pixels, to read its table.
    analysis->grab().save(QString::fromUtf8(shots) + QStringLiteral("/analysis_only_%1x%2_%3_blades.png")
                                                         .arg(screen.width())
                                                         .arg(screen.height())
                                                         .arg(GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, SpeedAnalysisPlaceBlades, ::testing::Values(8, 0),
                         [](const auto& info) { return std::to_string(info.param) + "Blades"; });

// Every column of the band table in view: each column inside the viewport,
// no figure narrower than its text, and the flags wrapped inside their
// column with every line of them shown.
void expectEveryColumnInView(QTableWidget* table) {
  ASSERT_GT(table->columnCount(), 0);
  const QHeaderView* header = table->horizontalHeader();
  const int viewport = table->viewport()->width();
  const int last = table->columnCount() - 1;
  const auto* view = static_cast<const QAbstractItemView*>(table);
  for (int c = 0; c <= last; ++c) {
    SCOPED_TRACE(table->horizontalHeaderItem(c)->toolTip().toStdString());
    EXPECT_GE(header->sectionViewportPosition(c), 0);
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), viewport);
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
    if (c < last) {
      EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c));
    }
  }
  const QFontMetrics metrics(table->font());
  // The style keeps this much room on either side of a cell's text.
  const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString flags = table->item(r, last)->text();
    const QRect cell = table->visualRect(table->model()->index(r, last));
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, cell.width() - 2 * margin, 100000), Qt::TextWordWrap, flags);
    EXPECT_LE(wrapped.height(), cell.height()) << flags.toStdString();
    EXPECT_LE(wrapped.width(), cell.width()) << flags.toStdString();
  }
}

// The window is an ordinary window: not a dialog, which a window manager
// keeps above the main window, and without a transient parent.
TEST(SpeedAnalysisWindowKind, AnOrdinaryWindowNotKeptAboveTheMainWindow) {
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2;
  session.DBSE = 100;
  session.FanBlades = 8;
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorDataDone = true;
  session.DSDataDone = true;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  child<QAction>(&window, "mnuSpeedAnalysis")->trigger();
  auto* analysis = window.findChild<frmSpeedAnalysis*>("frmSpeedAnalysis");
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(analysis));
  EXPECT_TRUE(analysis->isWindow());
  EXPECT_EQ(analysis->windowType(), Qt::Window);
  EXPECT_FALSE(analysis->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(analysis->isModal());
  ASSERT_NE(analysis->windowHandle(), nullptr);
  EXPECT_EQ(analysis->windowHandle()->transientParent(), nullptr);
  // On X (run under Xvfb with QT_QPA_PLATFORM=xcb): no WM_TRANSIENT_FOR, by
  // which a window manager keeps a window above another.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(analysis->winId()), "WM_TRANSIENT_FOR", "WM_NAME"});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    const QString properties = QString::fromUtf8(xprop.readAllStandardOutput());
    EXPECT_TRUE(properties.contains("Speed Analysis")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("WM_TRANSIENT_FOR:  not found")) << properties.toStdString();
  }
  // The main window can be brought in front of it.
  ASSERT_TRUE(test::activate(&window));
  EXPECT_EQ(QApplication::activeWindow(), &window);
  EXPECT_TRUE(analysis->isVisible());
}

// Without a blade count every band is of an assumed count: the heading says
// so once, and the flags are left with what tells the bands apart, wrapped
// in a column that stays in view.
TEST(SpeedAnalysisTable, AssumedBladeCountOnceInTheHeadingAndEveryFlagInView) {
  test::TempFolder folder;
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  AnalysisSettings settings;
  unlistedConflictJob(session, state);
  session.FanBlades = 0;  // 33 bands
  frmSpeedAnalysis window(session, state, settings, services);
  window.resize(window.widthForEveryColumn(), 760);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* table = child<QTableWidget>(&window, "tblBands");
  ASSERT_EQ(table->rowCount(), 33);
  const QString heading = child<QLabel>(&window, "lblBands")->text();
  EXPECT_TRUE(child<QLabel>(&window, "lblBands")->isVisible());
  EXPECT_EQ(heading.count("assumed blade count"), 1) << heading.toStdString();
  int holding = 0;
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString flags = table->item(r, table->columnCount() - 1)->text();
    EXPECT_FALSE(flags.contains("assumed")) << flags.toStdString();
    holding += flags.contains("holds the running speed");
  }
  EXPECT_GT(holding, 0);
  expectEveryColumnInView(table);
  if (const char* shots = std::getenv("KORVASH_SCREENSHOTS")) {
    table->scrollToItem(table->item(12, 0), QAbstractItemView::PositionAtTop);  // 2X of 6 blades holds 1900 rpm
    QTest::qWait(200);
    window.grab().save(QString::fromUtf8(shots) + "/analysis_narrowest_0_blades.png");
  }
  // A supply set adds the Hz columns: the open window widens to keep them in view.
  child<QComboBox>(&window, "cboSupply")->setCurrentIndex(1);
  ASSERT_EQ(table->columnCount(), 11);
  QTest::qWait(50);
  expectEveryColumnInView(table);
  // A job with a count: no word of an assumed one.
  session.FanBlades = 12;
  window.refresh();
  EXPECT_FALSE(child<QLabel>(&window, "lblBands")->text().contains("assumed"));
}

// The window opened from the main window on a screen of each size the
// program is used on, on a screen of its own: this test runs again in a
// process of its own whose offscreen screen has that size.
TEST(SpeedAnalysisPlace, EveryColumnInViewAtTenTwentyFourAndNineteenTwenty) {
  for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    test::TempFolder folder;
    const std::string config = folder.file("screen.json").string();
    test::writeFile(config, "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " +
                                std::to_string(size.width()) + ", \"height\": " + std::to_string(size.height()) +
                                ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
    environment.insert("KORVASH_SCREEN_WIDTH", QString::number(size.width()));
    environment.insert("KORVASH_SCREEN_HEIGHT", QString::number(size.height()));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("/proc/self/exe"), {"--gtest_also_run_disabled_tests",
                                                 "--gtest_filter=SpeedAnalysisOnAScreen.DISABLED_EveryColumnInView"});
    ASSERT_TRUE(run.waitForFinished(60000));
    const std::string output = run.readAll().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
}

TEST(SpeedAnalysisOnAScreen, DISABLED_EveryColumnInView) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.width(), qEnvironmentVariableIntValue("KORVASH_SCREEN_WIDTH"));
  ASSERT_EQ(screen.height(), qEnvironmentVariableIntValue("KORVASH_SCREEN_HEIGHT"));
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.ServiceFactor = 2;
  session.DBSE = 100;
  session.FanBlades = 0;  // every flag of an assumed count
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorDataDone = true;
  session.DSDataDone = true;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  child<QAction>(&window, "mnuSpeedAnalysis")->trigger();
  auto* analysis = window.findChild<frmSpeedAnalysis*>("frmSpeedAnalysis");
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(analysis));
  QTest::qWait(50);
  EXPECT_TRUE(screen.contains(analysis->geometry()));
  auto* table = child<QTableWidget>(analysis, "tblBands");
  ASSERT_EQ(table->columnCount(), 11);  // 1785 rpm: 60 Hz, with the Hz columns
  expectEveryColumnInView(table);
  // Beside the main window when every column fits there.
  const QRect main = window.frameGeometry();
  const int room = std::max(screen.right() - main.right(), main.left() - screen.left()) - 16;
  if (room >= analysis->widthForEveryColumn()) {
    EXPECT_FALSE(analysis->geometry().intersects(main));
  }
}

// After a run, every kind of change to the job greys the analysis: the menu
// entry and the open window say to run again, and show no figures of the old
// run; the next run shows the analysis of the job as it now stands.
struct StaleCase {
  const char* name;
  std::function<void(frmFrontGUI&)> change;
  // What the analysis of the next run shows of the change, when it shows it.
  std::function<void(const SpeedAnalysis&)> rerun = [](const SpeedAnalysis&) {};
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

// Plays a data window opened by its button: types into one box, moves on,
// and closes the window with its Done button.
void inDataWindow(frmFrontGUI& window, const char* button, const char* done,
                  std::function<void(QWidget*)> play) {
  test::whenModalShown([play, done](QWidget* shown) {
    ASSERT_TRUE(test::activate(shown));
    play(shown);
    QTest::mouseClick(child(shown, done), Qt::LeftButton);
  });
  QTest::mouseClick(child(&window, button), Qt::LeftButton);
}

void typeInto(QWidget* window, const char* box, const QString& text) {
  ASSERT_TRUE(test::activate(window->window()));
  auto* edit = child<QLineEdit>(window, box);
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}

const StaleCase kStaleCases[] = {
    {"BladesTypedInTheGearDriveWindow",
     [](frmFrontGUI& w) {
       inDataWindow(w, "cmdDriveSData", "cmdDSDataDone", [](QWidget* ds) { typeInto(ds, "txtFanBlades", "6"); });
     },
     [](const SpeedAnalysis& a) { EXPECT_EQ(a.fanBlades, 6); }},
    {"PowerTypedInTheMotorWindow",
     [](frmFrontGUI& w) {
       inDataWindow(w, "cmdMotorData", "cmdMotorDataDone", [](QWidget* m) { typeInto(m, "txtMotorHP", "120"); });
     }},
    {"StartsPerDaySetTheServiceFactorByRule",
     [](frmFrontGUI& w) {
       inDataWindow(w, "cmdMotorData", "cmdMotorDataDone", [](QWidget* m) { typeInto(m, "txtNoStarts", "12"); });
     }},
    {"SpeedTypePickedInTheMotorWindow",
     [](frmFrontGUI& w) {
       inDataWindow(w, "cmdMotorData", "cmdMotorDataDone", [](QWidget* m) {
         auto* box = child<QComboBox>(m, "cboSpeedType");
         box->setFocus(Qt::TabFocusReason);
         QTest::keyClick(box, Qt::Key_Down);
         QTest::keyClick(box, Qt::Key_Tab);
       });
     }},
    {"CustomerNameTyped",
     [](frmFrontGUI& w) { typeInto(&w, "txtCustName", "Acme Cooling"); }},
    {"PoTyped", [](frmFrontGUI& w) { typeInto(&w, "txtCustPO", "PO 4711"); }},
    {"PhoneTyped", [](frmFrontGUI& w) { typeInto(&w, "txtPhoneNo", "555-0100"); }},
    {"QuantityTyped", [](frmFrontGUI& w) { typeInto(&w, "txtQuantity", "3"); }},
    {"QuotationRequestTicked",
     [](frmFrontGUI& w) { QTest::mouseClick(child(&w, "chkRFQ"), Qt::LeftButton, {}, QPoint(8, 10)); }},
    {"NoLockoutTicked",
     [](frmFrontGUI& w) { QTest::mouseClick(child(&w, "chkNolockout"), Qt::LeftButton, {}, QPoint(8, 10)); }},
    {"ChangeUserDataWithOtherCustomerFields",
     [](frmFrontGUI& w) {
       test::whenModalShown([](QWidget* user) {
         ASSERT_TRUE(test::activate(user));
         QTest::keyClicks(child<QLineEdit>(user, "txtCustName"), "Other Cooling");
         QTest::mouseClick(child(user, "cmdSelectDS"), Qt::LeftButton);
       });
       child<QAction>(&w, "mnuUserData")->trigger();
     }},
};

class StaleAnalysis : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleAnalysis, AChangeAfterTheRunGreysItUntilTheNextRun) {
  test::TempFolder folder;
  test::writeFile(folder.file("Userdata.usr"), "rejected\r\n");
  ScriptedServices services{folder.str()};
  Session session;
  SelectionState state;
  test::closeNextModal();  // the welcome window
  frmFrontGUI window(session, state, services);
  window.show();
  ASSERT_TRUE(test::activate(&window));
  session.MotorHP = 100;
  session.MotorSpeed = 1785;
  session.MotorSpeedText = "1785";
  session.ServiceFactor = 2;
  session.DBSE = 100;
  session.FanBlades = 8;
  session.Ratio = 8;
  session.FanSpeed = session.MotorSpeed / session.Ratio;
  session.MotorDataDone = true;
  session.DSDataDone = true;
  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  auto* entry = child<QAction>(&window, "mnuSpeedAnalysis");
  ASSERT_TRUE(entry->isEnabled());
  entry->trigger();
  auto* analysis = window.findChild<frmSpeedAnalysis*>("frmSpeedAnalysis");
  ASSERT_NE(analysis, nullptr);
  ASSERT_TRUE(test::activate(&window));
  // Moving about without changing anything keeps the analysis.
  QTest::keyClick(child(&window, "txtCustName"), Qt::Key_Tab);
  QTest::qWait(1);
  ASSERT_TRUE(entry->isEnabled());
  ASSERT_TRUE(analysis->isCurrent());

  services.answers = {kAnswerYes};  // Change User Data: store the details
  GetParam().change(window);
  services.answers.clear();
  ASSERT_TRUE(test::activate(&window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !entry->isEnabled(); }, 500));
  EXPECT_TRUE(entry->text().contains("Run Select Driveshaft again to update the analysis"));
  EXPECT_FALSE(analysis->isCurrent());
  EXPECT_TRUE(child<QLabel>(analysis, "lblRunAgain")->isVisible());
  EXPECT_FALSE(child(analysis, "chartView")->isVisible());
  EXPECT_FALSE(child(analysis, "tblBands")->isVisible());
  EXPECT_FALSE(child(analysis, "cmdPrint")->isEnabled());
  if (const char* shots = std::getenv("KORVASH_SCREENSHOTS")) {
    analysis->grab().save(QString::fromUtf8(shots) + "/stale_" + GetParam().name + ".png");
  }

  QTest::mouseClick(child(&window, "cmdSelectDS"), Qt::LeftButton);
  QTest::qWait(1);
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_EQ(entry->text(), "Speed Analysis");
  EXPECT_TRUE(analysis->isCurrent());
  EXPECT_TRUE(child(analysis, "tblBands")->isVisible());
  EXPECT_EQ(analysis->analysis().critSpeed, state.CritSpeed);
  GetParam().rerun(analysis->analysis());
}

INSTANTIATE_TEST_SUITE_P(Changes, StaleAnalysis, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
