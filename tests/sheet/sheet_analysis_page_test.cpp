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

// A locale's decimal mark may lie beyond the form's value font (the last
// case, the Arabic decimal separator of ps_AF): the page takes it from the
// installed font, as a value's letter is taken, and shows it, not a box.
TEST_F(AnalysisPage, ThirdPageHoldsEveryBandLimitInTheMachinesMarker) {
  for (const LocaleMarkers& markers : {kPeriodLocale, LocaleMarkers{",", "."}, LocaleMarkers{"\u066B", "\u066C"}}) {
    SCOPED_TRACE(markers.decimal);
    for (const int blades : {8, 0}) {  // 0: the bands of 2 to 12 blades, 33 rows
      SCOPED_TRACE(blades);
      const fs::path sheet = fill(blades);
      ASSERT_EQ(test::PdfPageCount(sheet), 2);  // filled without the analysis
      const SpeedAnalysis analysis = AnalyseSpeeds(session, state, {});
      std::string error;
      ASSERT_TRUE(AppendAnalysisPage(sheet.string(), analysis, markers, error)) << error;
      // The 33 rows of an unknown blade count continue on a fourth page.
      const int pages = test::PdfPageCount(sheet);
      ASSERT_EQ(pages, blades > 0 ? 3 : 4);
      std::string text;
      for (int page = 3; page <= pages; ++page) text += test::Squeeze(pageText(sheet, page, folder.file("page.pdf"))) + " ";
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
      if (blades == 8 && markers.decimal == ".") {
        EXPECT_NE(pageText(sheet, 1, folder.file("page1.pdf")).find("TQ"), std::string::npos);
      }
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

// Every page of every sheet the program writes says which of how many it is:
// the two pages filled from a form data file alone, and the sheet of the
// program's own run with its analysis (three pages, or four when the band
// table continues). Each analysis page names the job as the first page does.
TEST_F(AnalysisPage, EveryPageIsNumberedAndTheAnalysisNamesTheJob) {
  session.CustName = "Acme Cooling";
  session.Location = "Tulsa, OK";
  session.CustPO = "PO 4711";
  struct Case {
    int blades;
    bool withAnalysis;
    int pages;
  };
  for (const Case& c : {Case{8, false, 2}, Case{8, true, 3}, Case{0, true, 4}}) {
    SCOPED_TRACE(std::to_string(c.blades) + (c.withAnalysis ? " with the analysis" : " alone"));
    session.FanBlades = static_cast<int16_t>(c.blades);
    RunSelection(session, state, services, "PO 4711", "918-555-0100");
    const fs::path sheet = folder.file(kFilledSheetName);
    const SpeedAnalysis analysis = AnalyseSpeeds(session, state, {});
    const SheetPageAdder adder = [&](QPDF& pdf, std::string& error) {
      return AddAnalysisPage(pdf, analysis, kPeriodLocale, error);
    };
    std::string error;
    ASSERT_EQ(FillSheet(folder.file("KORVASH.fdf").string(), sheet.string(), error, nullptr, PathKind::ProgramName,
                        PathKind::ProgramName, {}, c.withAnalysis ? adder : SheetPageAdder{}),
              FillStatus::Filled)
        << error;
    ASSERT_EQ(test::PdfPageCount(sheet), c.pages);
    const std::string total = std::to_string(c.pages);
    EXPECT_NE(test::Squeeze(pageText(sheet, 1, folder.file("p.pdf"))).find("Sheet 1 of " + total), std::string::npos);
    EXPECT_NE(test::Squeeze(pageText(sheet, 2, folder.file("p.pdf"))).find("2 OF " + total), std::string::npos);
    const std::string model = "TQ" + std::to_string(session.SeriesCode) + " " + TubeDesignation(session.TubeIndex);
    // The date as the quote gives it to the first page.
    const std::string quote = test::readFile(folder.file("KORVASH.fdf"));
    const size_t dateEnd = quote.find(")/T (Date)");
    ASSERT_NE(dateEnd, std::string::npos);
    const size_t dateStart = quote.rfind("/V (", dateEnd) + 4;
    const std::string date = quote.substr(dateStart, dateEnd - dateStart);
    for (int page = 3; page <= c.pages; ++page) {
      SCOPED_TRACE(page);
      const std::string text = test::Squeeze(pageText(sheet, page, folder.file("p.pdf")));
      EXPECT_NE(text.find("Sheet " + std::to_string(page) + " of " + total), std::string::npos) << text;
      for (const std::string& part : {std::string("Customer"), std::string("Acme Cooling"), std::string("Location"),
                                      std::string("Tulsa, OK"), std::string("P.O. No."), std::string("PO 4711"),
                                      std::string("Model"), model, std::string("Date"), date}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
      }
    }
  }
}

}  // namespace
}  // namespace korvash
