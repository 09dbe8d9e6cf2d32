// From a finished selection run to the filled selection sheet: the quote the
// writer produces for complete jobs fills the built form field for field, and
// the sheet shows what the quote says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "sheet/sheet_layout.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// 100 hp at 1785 rpm over 100 in with 8 blades at 8:1, both shafts given in
// inches: every line the writer has for shafts, single speed.
Session InchSingleSpeed() {
  Session s;
  s.VersionText = "3.0.6";
  s.CustName = "Northfield Cooling (Plant 2)";
  s.Location = "Tulsa, OK";
  s.PhoneNo = "918-555-0142";
  s.CustPO = "PO 44871";
  s.Quantity = 2;
  s.MotorHP = 100;
  s.MotorPowerUnits = "HP";
  s.MotorSpeed = 1785;
  s.SpeedType = "Single";
  s.ServiceFactor = 2;
  s.NoStarts = 4;
  s.Reversing = true;
  s.DBSE = 100;
  s.DBSEUnits = "in";
  s.FanBlades = 8;
  s.Ratio = 8;
  s.FanSpeed = s.MotorSpeed / s.Ratio;
  s.MotorBoreUnits = "in";
  s.MotorShaftText = "2.375 in";
  s.MotorBore = 2.375;
  s.MotorKW = "5/8 x 5/16";
  s.DriveBoreUnits = "in";
  s.DriveShaftText = "1.875 in";
  s.DriveBore = 1.875;
  s.DriveKW = "1/2 x 1/4";
  s.MotorDataDone = true;
  s.DSDataDone = true;
  return s;
}

// Metric units, a two-speed motor, no shafts given (the range lines), and a
// customer whose name Windows-1252 cannot hold.
Session MetricTwoSpeedWithoutShafts() {
  Session s = InchSingleSpeed();
  s.CustName = "\u0141\u00F3d\u017A Ch\u0142odnie";
  s.Location = "\u0141\u00F3d\u017A, Polska";
  s.MotorPowerUnits = "kW";
  s.DBSEUnits = "mm";
  s.SpeedType = "Two Speed";
  s.TwoSpeed = true;
  s.SpeedRangeLow = 400;
  s.Reversing = false;
  s.MotorShaftText = " ";
  s.MotorBore = 0;
  s.DriveShaftText = " ";
  s.DriveBore = 0;
  s.MotorKW = "";
  s.DriveKW = "";
  return s;
}

// Variable speed with shafts in millimetres and many starts.
Session VariableSpeedMillimetreShafts() {
  Session s = InchSingleSpeed();
  s.CustName = "Kühlturm Süd GmbH";
  s.SpeedType = "Variable";
  s.SpeedRangeLow = 300;
  s.NoStarts = 12;
  s.SFForced = true;
  s.ServiceFactor = 2.5;
  s.MotorBoreUnits = "mm";
  s.MotorShaftText = "60 mm";
  s.MotorBore = 60 / 25.4;
  s.DriveBoreUnits = "mm";
  s.DriveShaftText = "48 mm";
  s.DriveBore = 48 / 25.4;
  return s;
}

struct JobCase {
  const char* name;
  Session (*job)();
};

// Test names, not bytes, in listings.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const JobCase kJobs[] = {
    {"InchSingleSpeed", InchSingleSpeed},
    {"MetricTwoSpeedWithoutShafts", MetricTwoSpeedWithoutShafts},
    {"VariableSpeedMillimetreShafts", VariableSpeedMillimetreShafts},
};

// Runs the selection as the "Select Driveshaft" click does; the run ends by
// writing KORVASH.fdf into the program folder.
FdfDocument RunAndReadQuote(const JobCase& job, const test::TempFolder& folder) {
  ScriptedServices services(folder.str());
  Session session = job.job();
  SelectionState state;
  FillTubeTables(state);
  RunSelection(session, state, services, session.CustPO, session.PhoneNo);
  FdfDocument quote;
  std::string error;
  EXPECT_TRUE(ReadFdfFile(folder.file("KORVASH.fdf").string(), quote, error)) << job.name << ": " << error;
  return quote;
}

class QuoteSheet : public ::testing::TestWithParam<JobCase> {};

TEST_P(QuoteSheet, ShowsTheModelCustomerNotesAndToleranceValues) {
  test::TempFolder folder;
  const FdfDocument quote = RunAndReadQuote(GetParam(), folder);
  ASSERT_FALSE(quote.fields.empty());
  fs::copy_file(test::BuiltForm(), folder.file(quote.form));

  std::string error;
  std::vector<std::string> unknown;
  const auto sheet = folder.file(kFilledSheetName);
  ASSERT_TRUE(FillSelectionSheet(folder.file("KORVASH.fdf").string(), sheet.string(), error, &unknown)) << error;
  EXPECT_TRUE(unknown.empty()) << unknown.front();

  std::map<std::string, std::string> values;
  for (const auto& f : quote.fields) values[f.name] = f.value;
  ASSERT_EQ(values["PartNum"].rfind("TQ", 0), 0u) << values["PartNum"];
  EXPECT_NE(values["DBSE"].find("\u00B1"), std::string::npos);
  EXPECT_NE(values["txtHubOD"].find("\u00D8"), std::string::npos);
  EXPECT_EQ(values["txtCustName"], GetParam().job().CustName);

  const std::string text = test::Squeeze(test::PdfText(sheet));
  std::vector<std::string> shown = {"PartNum", "txtCustName", "DBSE", "txtHubOD", "txtTubeOD", "txtOVRLength",
                                    "txtGearBore", "MaxTQ", "Copywright"};
  int notes = 0;
  for (int i = 1; i <= 5; ++i) {
    const std::string note = "Note" + std::to_string(i);
    if (!values[note].empty()) {
      shown.push_back(note);
      ++notes;
    }
  }
  EXPECT_GE(notes, 1);
  for (const auto& name : shown)
    EXPECT_NE(text.find(test::Squeeze(values[name])), std::string::npos) << name << ": " << values[name];
}

INSTANTIATE_TEST_SUITE_P(Jobs, QuoteSheet, ::testing::ValuesIn(kJobs),
                         [](const auto& info) { return std::string(info.param.name); });

// Every name the writer can emit is a field of the form, and the form has no
// field the writer never fills but the page numbers, which the filler sets:
// the jobs above take every branch that changes which lines are written
// (speed types, shafts given or not).
TEST(QuoteSheetNames, FormAndWriterNameTheSameFields) {
  std::set<std::string> written;
  for (const auto& job : kJobs) {
    test::TempFolder folder;
    for (const auto& f : RunAndReadQuote(job, folder).fields) written.insert(f.name);
  }
  const auto form = test::PdfFieldNames(test::BuiltForm());
  EXPECT_EQ(form, sheet::SheetFieldNames(sheet::SelectionSheetLayout()));
  std::vector<std::string> quoted = form;
  std::erase_if(quoted, [](const std::string& name) {
    return name == sheet::kSheetPageField || name == sheet::kDrawingPageField;
  });
  EXPECT_EQ(quoted.size() + 2, form.size());
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.end()), quoted);
}

}  // namespace
}  // namespace korvash
