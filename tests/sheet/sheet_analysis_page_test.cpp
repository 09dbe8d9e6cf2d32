// The speed analysis page added to the sheet of the program's own run: a third
// page whose text holds every limit of the band table, in the machine's
// decimal marker; a sheet filled without it keeps two pages.
#include "sheet/analysis_page.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <string>

#include "core/analysis/analysis_text.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

int pageCount(const fs::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  return static_cast<int>(QPDFPageDocumentHelper(doc).getAllPages().size());
}

// The text of one page: the others are dropped into a copy first.
std::string pageText(const fs::path& pdf, int keep, const fs::path& scratch) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  QPDFPageDocumentHelper pages(doc);
  const auto all = pages.getAllPages();
  for (size_t i = 0; i < all.size(); ++i) {
    if (static_cast<int>(i) + 1 != keep) pages.removePage(all[i]);
  }
  QPDFWriter writer(doc, scratch.c_str());
  writer.write();
  return test::PdfText(scratch);
}

class AnalysisPage : public ::testing::Test {
 protected:
  AnalysisPage() : services(folder.str()) {
    fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
    session.VersionText = "3.0.6";
    session.MotorHP = 100;
    session.MotorPowerUnits = "HP";
    session.MotorSpeed = 1785;
    session.SpeedType = "Single";
    session.ServiceFactor = 2;
    session.DBSE = 100;
    session.DBSEUnits = "in";
    session.MotorBoreUnits = "in";
    session.DriveBoreUnits = "in";
    session.Ratio = 8;
    session.FanSpeed = session.MotorSpeed / session.Ratio;
    session.MotorDataDone = true;
    session.DSDataDone = true;
    FillTubeTables(state);
  }

  // Runs the job, fills its sheet; the sheet's path.
  fs::path fill(int blades) {
    session.FanBlades = static_cast<int16_t>(blades);
    RunSelection(session, state, services, "1", "2");
    const fs::path sheet = folder.file(kFilledSheetName);
    std::string error;
    EXPECT_TRUE(FillSelectionSheet(folder.file("KORVASH.fdf").string(), sheet.string(), error)) << error;
    return sheet;
  }

  test::TempFolder folder;
  ScriptedServices services;
  Session session;
  SelectionState state;
};

TEST_F(AnalysisPage, ThirdPageHoldsEveryBandLimitInTheMachinesMarker) {
  for (const LocaleMarkers& markers : {kPeriodLocale, LocaleMarkers{",", "."}}) {
    SCOPED_TRACE(markers.decimal);
    for (const int blades : {8, 0}) {  // 0: the bands of 2 to 12 blades, 33 rows
      SCOPED_TRACE(blades);
      const fs::path sheet = fill(blades);
      ASSERT_EQ(pageCount(sheet), 2);  // filled without the analysis
      const SpeedAnalysis analysis = AnalyseSpeeds(session, state, {});
      std::string error;
      ASSERT_TRUE(AppendAnalysisPage(sheet.string(), analysis, markers, error)) << error;
      ASSERT_EQ(pageCount(sheet), 3);
      const std::string text = test::Squeeze(pageText(sheet, 3, folder.file("page3.pdf")));
      EXPECT_NE(text.find("Speed Analysis"), std::string::npos);
      const AnalysisTable table = BandTable(analysis, markers);
      ASSERT_EQ(table.rows.size(), blades > 0 ? 3u : 33u);
      // Every limit of the table below its heading: motor rpm, fan rpm, Hz.
      const size_t table_at = text.find("Lockout bands");
      ASSERT_NE(table_at, std::string::npos);
      const std::string below = " " + text.substr(table_at) + " ";
      for (const auto& row : table.rows) {
        for (size_t c = 3; c <= 8; ++c) {
          if (row[c].empty()) continue;
          EXPECT_NE(below.find(" " + row[c] + " "), std::string::npos) << row[c];
        }
      }
      // The first pages are untouched by the addition.
      if (blades == 8 && markers.decimal == ".") EXPECT_NE(pageText(sheet, 1, folder.file("page1.pdf")).find("TQ"), std::string::npos);
    }
  }
}

TEST_F(AnalysisPage, ContactFactoryPageAndAMissingSheet) {
  const fs::path sheet = fill(8);
  SpeedAnalysis analysis = AnalyseSpeeds(session, state, {});
  analysis.bands.clear();
  analysis.margins.clear();
  analysis.contactFactory = true;
  analysis.contactFactoryText = "C.F. = Contact Factory";
  std::string error;
  ASSERT_TRUE(AppendAnalysisPage(sheet.string(), analysis, kPeriodLocale, error)) << error;
  EXPECT_NE(pageText(sheet, 3, folder.file("p.pdf")).find("C.F. = Contact Factory"), std::string::npos);

  EXPECT_FALSE(AppendAnalysisPage(folder.file("none.pdf").string(), analysis, kPeriodLocale, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder.file("none.pdf")));
}

}  // namespace
}  // namespace korvash
