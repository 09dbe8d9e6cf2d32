// The desktop program's path to the filled sheet under a German desktop: the
// QApplication applies LC_ALL=de_DE.UTF-8 to the C library, then a selection
// run writes the quote and the open layer fills the sheet. The sheet is the
// one the C locale gives (the command-line program's), apart from its /ID,
// and every appearance reads as PDF.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "desktop/desktop_open.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// No viewer for form data files: the open layer fills the sheet and hands it
// to the PDF viewer (an entry it does not find, so xdg-open), which is not
// started here.
class NoFormDataViewer : public DesktopSystem {
 public:
  std::string defaultApplication(const std::string& mimeType) override {
    return mimeType == "application/pdf" ? "korvash-test-absent-viewer.desktop" : "";
  }
  bool startDetached(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return true;
  }
  std::vector<std::vector<std::string>> started;
};

class DesktopServices : public ScriptedServices {
 public:
  DesktopServices(std::string folder, DesktopSystem& system) : ScriptedServices(std::move(folder)), system_(system) {}
  int openDocument(const std::string& path) override {
    ScriptedServices::openDocument(path);
    return OpenDocumentOnDesktop(path, system_);
  }

 private:
  DesktopSystem& system_;
};

// A customer in Łódź with metric data: a name only the embedded font draws,
// and the calculated service factor in the machine's decimal form.
Session PolishJob() {
  Session s;
  s.VersionText = "3.0.6";
  s.CustName = "\u0141\u00F3d\u017A Ch\u0142odnie";
  s.Location = "\u0141\u00F3d\u017A, Polska";
  s.PhoneNo = "+48 42 555 01 42";
  s.CustPO = "ZAM/2026/0142";
  s.Quantity = 2;
  s.MotorHP = 100;
  s.MotorPowerUnits = "kW";
  s.MotorSpeed = 1485;
  s.SpeedType = "Single";
  s.ServiceFactor = 2;
  s.NoStarts = 4;
  s.DBSE = 2500 / 25.4;
  s.DBSEUnits = "mm";
  s.FanBlades = 8;
  s.Ratio = 8;
  s.FanSpeed = s.MotorSpeed / s.Ratio;
  s.MotorBoreUnits = "mm";
  s.MotorShaftText = "60 mm";
  s.MotorBore = 60 / 25.4;
  s.MotorKW = "18 x 4.4 mm";
  s.DriveBoreUnits = "mm";
  s.DriveShaftText = "48 mm";
  s.DriveBore = 48 / 25.4;
  s.DriveKW = "14 x 3.8 mm";
  s.MotorDataDone = true;
  s.DSDataDone = true;
  return s;
}

std::string WithoutId(const std::string& pdf) {
  return std::regex_replace(pdf, std::regex("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"), "");
}

TEST(DesktopUnderACommaLocale, FillsTheSheetTheCLocaleGives) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  test::TempFolder folder;
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  NoFormDataViewer desktop;
  DesktopServices services(folder.str(), desktop);
  services.markers = kCommaLocale;
  {
    int argc = 1;
    char name[] = "desktop_locale_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5") << "locale de_DE.UTF-8 missing: run scripts/deps";

    Session session = PolishJob();
    SelectionState state;
    FillTubeTables(state);
    RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  }
  std::setlocale(LC_ALL, "C");
  unsetenv("LC_ALL");

  const fs::path sheet = folder.file(kFilledSheetName);
  ASSERT_EQ(desktop.started.size(), 1u);
  ASSERT_TRUE(fs::is_regular_file(sheet));
  // The sheet itself, or (its name holds spaces) a plain link to it.
  EXPECT_TRUE(fs::equivalent(desktop.started[0].back(), sheet)) << desktop.started[0].back();

  std::string error;
  const fs::path plain = folder.file("plain.pdf");
  ASSERT_TRUE(FillSelectionSheet(folder.file("KORVASH.fdf").string(), plain.string(), error)) << error;
  EXPECT_TRUE(WithoutId(test::readFile(sheet)) == WithoutId(test::readFile(plain)));

  const test::AppearanceCheck check = test::CheckAppearances(sheet);
  EXPECT_GT(check.streams, 40);
  EXPECT_EQ(check.unicodeDa, 0);  // the Polish name and location are in the form's field font
  for (const auto& problem : check.problems) ADD_FAILURE() << problem;

  FdfDocument quote;
  ASSERT_TRUE(ReadFdfFile(folder.file("KORVASH.fdf").string(), quote, error)) << error;
  const std::string text = test::Squeeze(test::PdfText(sheet));
  ASSERT_FALSE(text.empty());
  bool commaFactor = false;
  for (const auto& f : quote.fields) {
    EXPECT_NE(text.find(test::Squeeze(f.value)), std::string::npos) << f.name << ": " << f.value;
    if (f.name == "CalcSF") commaFactor = f.value.find(',') != std::string::npos;
  }
  EXPECT_TRUE(commaFactor) << "the calculated service factor keeps the machine's decimal comma";
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace korvash
