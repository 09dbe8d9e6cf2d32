// The customer's words through the whole quote and fill: the name and
// location of up to 80 characters, the phone and order number of up to 40,
// are on the first pages whole at 7 pt or more; longer ones are cut there
// with an ellipsis and printed whole in the header of the added pages, whose
// text runs (and chart) keep clear of each other, of the page number and of
// the paper's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include <qpdf/QPDF.hh>

#include "core/analysis/speed_analysis.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "sheet/analysis_page.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

std::string Repeated(const std::string& piece, size_t length) {
  std::u32string out;
  const std::u32string unit = Utf8ToCodePoints(piece);
  while (out.size() < length) out += unit;
  out.resize(length);
  std::string utf8;
  for (char32_t c : out) {
    if (c < 0x80) utf8 += static_cast<char>(c);
    else if (c < 0x800) utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else
      utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
  }
  // No space at either end: the session keeps texts as typed, and a space
  // at the end of a line shows as nothing.
  while (!utf8.empty() && utf8.back() == ' ') utf8.back() = 'x';
  return utf8;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f') out += c;
  return out;
}

const std::string kEllipsisUtf8 = "\u2026";

struct WordsCase {
  const char* name;
  std::string customer, location, phone, po;
  bool cut;  // longer than the first page's boxes hold
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class CustomerWords : public ::testing::TestWithParam<WordsCase> {
 protected:
  CustomerWords() : services(folder.str()) {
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
    session.FanBlades = 8;
    session.MotorDataDone = true;
    session.DSDataDone = true;
    FillTubeTables(state);
  }

  test::TempFolder folder;
  ScriptedServices services;
  Session session;
  SelectionState state;
};

TEST_P(CustomerWords, AreOnTheSheetWholeAtSevenPointsOrMore) {
  const auto& c = GetParam();
  session.CustName = c.customer;
  session.Location = c.location;
  session.PhoneNo = c.phone;
  session.CustPO = c.po;
  RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  ASSERT_TRUE(fs::exists(folder.file("KORVASH.fdf")));
  const SpeedAnalysis analysis = AnalyseSpeeds(session, state, {});
  const SheetPageAdder adder = [&](QPDF& pdf, std::string& error) {
    return AddAnalysisPage(pdf, analysis, kPeriodLocale, error);
  };
  const fs::path sheet = folder.file(kFilledSheetName);
  std::string error;
  ASSERT_EQ(FillSheet(folder.file("KORVASH.fdf").string(), sheet.string(), error, nullptr, PathKind::ProgramName,
                      PathKind::ProgramName, {}, adder),
            FillStatus::Filled)
      << error;

  // The first pages by the tests' own extraction: no value under 7 pt, each
  // whole or its start with an ellipsis.
  const auto runs = test::TextRuns(sheet);
  for (const auto& run : runs) {
    if (run.page <= 2 && !run.field.empty()) {
      EXPECT_GE(run.size, kSmallestOneLine - 1e-9) << run.field << ": " << run.text;
    }
  }
  struct Shown {
    const char* field;
    int page;
    const std::string* value;
  };
  for (const Shown& s : {Shown{"txtCustName", 1, &c.customer}, Shown{"txtCustName", 2, &c.customer},
                         Shown{"txtCustLocation", 1, &c.location}, Shown{"CustPhone", 1, &c.phone},
                         Shown{"txtCustPO", 1, &c.po}}) {
    SCOPED_TRACE(std::string(s.field) + " on page " + std::to_string(s.page));
    std::string shown = WithoutBlanks(test::RunsText(runs, s.page, s.field, ""));
    const std::string whole = WithoutBlanks(*s.value);
    const bool cut = shown.size() >= kEllipsisUtf8.size() &&
                     shown.compare(shown.size() - kEllipsisUtf8.size(), kEllipsisUtf8.size(), kEllipsisUtf8) == 0;
    if (!c.cut) {
      EXPECT_EQ(shown, whole);
      continue;
    }
    if (!cut) {
      EXPECT_EQ(shown, whole);  // a value the box holds whole even among the long ones
      continue;
    }
    shown.resize(shown.size() - kEllipsisUtf8.size());
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(whole.compare(0, shown.size(), shown), 0) << shown;
  }
  // Hidden boxes draw nothing, whatever their value.
  EXPECT_EQ(test::RunsText(runs, 2, "DBSEnoUnits"), "");
  EXPECT_EQ(test::RunsText(runs, 2, "DBSEUnits"), "");

  // The first added page prints each of them whole, wrapped in its column.
  const int pages = test::PdfPageCount(sheet);
  ASSERT_GE(pages, 3);
  std::string third;
  for (const auto& w : test::PdfWordBoxes(sheet, 3)) third += w.word;
  for (const std::string* value : {&c.customer, &c.location, &c.phone, &c.po})
    EXPECT_NE(third.find(WithoutBlanks(*value)), std::string::npos) << *value;

  // No text run of the added pages overlaps another, runs into the page
  // number or comes nearer the paper's edges than 12 pt.
  for (int page = 3; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto words = test::PdfWordBoxes(sheet, page);
    ASSERT_FALSE(words.empty());
    for (const auto& w : words) {
      EXPECT_TRUE(w.x0 >= 12 && w.y0 >= 12 && w.x1 <= 612 - 12 && w.y1 <= 792 - 12) << w.word;
      const bool footer = w.y0 > 745;
      if (!footer) {
        EXPECT_LE(w.y1, 745) << w.word << " runs into the page number";
      }
    }
    for (size_t i = 0; i < words.size(); ++i) {
      for (size_t j = i + 1; j < words.size(); ++j) {
        const auto& a = words[i];
        const auto& b = words[j];
        const double wide = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        const double tall = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        EXPECT_FALSE(wide > 0.5 && tall > 0.5) << '"' << a.word << "\" overlaps \"" << b.word << '"';
      }
    }
  }

  // Filled without the analysis, a sheet whose first pages cut a value gets a
  // page of the values in full; one that cut nothing keeps its two pages.
  const fs::path alone = folder.file("alone.pdf");
  ASSERT_TRUE(FillSelectionSheet(folder.file("KORVASH.fdf").string(), alone.string(), error)) << error;
  ASSERT_EQ(test::PdfPageCount(alone), c.cut ? 3 : 2);
  if (c.cut) {
    std::string values;
    for (const auto& w : test::PdfWordBoxes(alone, 3)) values += w.word;
    EXPECT_NE(values.find(WithoutBlanks(kValuesPageTitle)), std::string::npos);
    for (const std::string* value : {&c.customer, &c.location, &c.phone, &c.po})
      EXPECT_NE(values.find(WithoutBlanks(*value)), std::string::npos) << *value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CustomerWords,
    ::testing::Values(
        WordsCase{"Words", "Northfield Municipal Utilities Cooling Tower Services (Plant 2, North Basin) Ltd",
                  Repeated("\u0141\u00F3d\u017A Ch\u0142odnie, ul. Przemys\u0142owa 14/16, ", 80),
                  "+48 42 123 45 67 ext. 2210 (procurement)", "REF:TERVANE/QUOTE/2026/12/000471-REV-B42", false},
        WordsCase{"Capitals", Repeated("NORTHFIELD MUNICIPAL UTILITIES WORKS ", 80),
                  Repeated("MOUNT WASHINGTON COOLING PLANT ", 80), Repeated("+1 (555) 010 0199 EXT ", 40),
                  Repeated("WMW-QUOTE/", 40), false},
        WordsCase{"NoSpaces", Repeated("NorthfieldMunicipalUtilities", 80), Repeated("WASHINGTON-", 80),
                  Repeated("0048421234567", 40), Repeated("Q/2026/", 40), false},
        WordsCase{"BeyondTheBoxes", Repeated("Northfield Municipal Utilities ", 200),
                  Repeated("\u0141\u00F3d\u017A Ch\u0142odnie ", 300), Repeated("+48 42 123 ", 100),
                  Repeated("REF:TERVANE/QUOTE/", 150), true},
        WordsCase{"AtTheLimit", Repeated("Northfield Municipal Utilities ", 1000),
                  Repeated("Mount Washington ", 1000), Repeated("555 0100 ", 1000),
                  Repeated("REF:TERVANE/QUOTE/2026/", 1000), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
