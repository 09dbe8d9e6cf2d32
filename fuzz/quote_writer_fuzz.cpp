// Whatever a user types into a text field of the job ends up inside the quote
// file. Arbitrary texts in every text field: the written file must read back
// with the selection sheet's reader to exactly the fields the quote writes, in
// their order, under their names, with the typed texts as their values, so
// that no typed text can add, drop or rename a field. The field list expected
// here is built from the job alone, line by line as the quote is laid out.
//
// Input: the job's choices, figures and texts, as FuzzedDataProvider takes
// them.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/quote_launch.h"
#include "core/text/windows1252.h"
#include "fuzz/fuzz_support.h"
#include "sheet/fdf_reader.h"
#include "tests/support/scripted_services.h"
#include "tests/sweep/job_checks.h"

namespace korvash {
namespace {

using Field = std::pair<std::string, std::string>;

// A text as the reader gives it back: UTF-8, a stray byte read as the
// Windows-1252 character it stands for.
std::string AsRead(const std::string& typed) { return EncodeUtf8(DecodeText(typed)); }

// One of the values the program itself puts there, or anything at all.
std::string Choice(FuzzedDataProvider& in, std::initializer_list<const char*> usual) {
  if (in.ConsumeBool()) return in.ConsumeRandomLengthString(24);
  const size_t i = in.ConsumeIntegralInRange<size_t>(0, usual.size() - 1);
  return *(usual.begin() + static_cast<long>(i));
}

// The fields of the quote, in order. nullptr values are figures the quote
// computes; only their names are compared.
std::vector<std::pair<std::string, const std::string*>> ExpectedFields(const Session& s, const std::string& today,
                                                                      const std::string& version) {
  static const std::string kTbd = "TBD";
  static const std::string kInches = "in.";
  std::vector<std::pair<std::string, const std::string*>> f = {
      {"Date", &today},        {"Copywright", nullptr}, {"txtCustName", &s.CustName}, {"txtCustLocation", &s.Location},
      {"CustPhone", &s.PhoneNo}, {"txtCustPO", &s.CustPO}, {"DBSEUnits", &s.DBSEUnits},  {"ServiceFactor", nullptr},
      {"PowerUnits", &s.MotorPowerUnits}, {"SpeedType", &s.SpeedType}};
  if (s.SpeedType == "Single" || s.SpeedType == "Two Speed" || s.SpeedType == "Variable") {
    f.emplace_back("MotorSpeed", nullptr);
  }
  for (const char* name : {"NoOfStarts", "BladePass", "NoBlades", "FanSpeed", "CriticalSpeed", "PartNum", "CalcSF",
                           "txtBoltSize", "txtDSSize", "txtDWGNO", "txtFlexDiscPN", "txtFlexT"}) {
    f.emplace_back(name, nullptr);
  }
  f.emplace_back("txtGearHubKW", s.DriveKW.empty() ? &kTbd : &s.DriveKW);
  f.emplace_back("txtHexNutSize", nullptr);
  f.emplace_back("txtHWKitPN", nullptr);
  f.emplace_back("txtMotorHubKW", s.MotorKW.empty() ? &kTbd : &s.MotorKW);
  for (const char* name : {"txtQuantity", "txtSetScrew", "txtTubeLength", "txtSpacerLength", "txtOVRLength", "DBSE",
                           "DBSEnoUnits", "txtHubOD", "txtTubeOD"}) {
    f.emplace_back(name, nullptr);
  }
  const auto shaft = [&](double bore, const std::string& units, const char* unitsField, const char* boreField,
                         const char* diameterField, const char* hubField) {
    if (bore != 0) {
      f.emplace_back(unitsField, &units);
      if (units == "in" || units == "mm") {
        f.emplace_back(boreField, nullptr);
        f.emplace_back(diameterField, nullptr);
        f.emplace_back(hubField, nullptr);
      }
    } else {
      f.emplace_back(boreField, nullptr);
      f.emplace_back(diameterField, nullptr);
      f.emplace_back(unitsField, &kInches);
    }
  };
  shaft(s.DriveBore, s.DriveBoreUnits, "GearShaftUnits", "txtGearBore", "GearShaftDiameter", "txtGearHubPN");
  shaft(s.MotorBore, s.MotorBoreUnits, "MotorShaftUnits", "txtMotorBore", "MotorShaft", "txtMotorHubPN");
  for (const char* name : {"txtSpacerTubePN", "txtWasherSize", "TQUnits", "WeightUnits", "WR2Units", "MotorHP", "MaxTQ",
                           "PeakTQ", "Weight", "WR2", "Note1", "Note2", "Note3", "Note4", "Note5"}) {
    f.emplace_back(name, nullptr);
  }
  f.emplace_back("Version", &version);
  f.emplace_back("txtDate", &today);
  return f;
}

}  // namespace
}  // namespace korvash

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  using fuzz::Check;
  FuzzedDataProvider in(data, size);

  ScriptedServices services(fuzz::ScratchFolder());
  services.markers = in.ConsumeBool() ? kCommaLocale : kPeriodLocale;
  services.today = in.ConsumeRandomLengthString(24);

  Session s;
  SelectionState st;
  FillTubeTables(st);
  s.VersionText = in.ConsumeRandomLengthString(16);
  s.MotorPowerUnits = Choice(in, {"HP", "kW"});
  s.SpeedType = Choice(in, {"Single", "Two Speed", "Variable"});
  s.DBSEUnits = Choice(in, {"in", "mm"});
  s.MotorBoreUnits = Choice(in, {"in", "mm"});
  s.DriveBoreUnits = Choice(in, {"in", "mm"});
  s.MotorShaftText = Choice(in, {" ", "2.125 in", "55 mm", "TBD / RFQ"});
  s.DriveShaftText = Choice(in, {" ", "1.875 in", "100 mm", "TBD / RFQ"});
  s.MotorKW = Choice(in, {"", "1/4 x 1/8 in", "TBD / RFQ"});
  s.DriveKW = Choice(in, {"", "6 x 2.8 mm", "TBD / RFQ"});

  // Figures inside the ranges the windows accept: the texts are under test.
  s.MotorHP = in.ConsumeFloatingPointInRange(0.01, 375 * 1.341);
  s.MotorSpeed = in.ConsumeBool() ? in.PickValueInArray({1785.0, 1485.0, 1180.0, 1748.0, 1552.0})
                                  : in.ConsumeFloatingPointInRange(1.0, 2000.0);
  s.DBSE = in.ConsumeFloatingPointInRange(0.01, 250.0);
  s.FanBlades = in.ConsumeIntegralInRange<int16_t>(0, 49);
  s.FanSpeed = in.ConsumeFloatingPointInRange(0.1, 1000.0);
  s.Ratio = s.MotorSpeed / s.FanSpeed;
  s.ServiceFactor = in.PickValueInArray({1.5, 2.0, 2.5, 3.0, 5.0});
  s.SpeedRangeLow = in.ConsumeFloatingPointInRange(0.0, s.MotorSpeed);
  s.NoStarts = in.ConsumeIntegral<int16_t>();
  s.Quantity = in.ConsumeIntegral<int16_t>();
  s.MotorBore = in.ConsumeBool() ? 0 : in.ConsumeFloatingPointInRange(0.01, 4.0);
  s.DriveBore = in.ConsumeBool() ? 0 : in.ConsumeFloatingPointInRange(0.01, 6.0);
  s.Reversing = in.ConsumeBool();
  s.TwoSpeed = in.ConsumeBool();
  s.SFForced = in.ConsumeBool();
  s.CustomMotorShaft = in.ConsumeBool();
  s.CustomDriveShaft = in.ConsumeBool();
  st.NoLockout = in.ConsumeBool();
  s.CustName = in.ConsumeRandomLengthString(64);
  s.Location = in.ConsumeRandomLengthString(64);
  s.PhoneNo = in.ConsumeRandomLengthString(64);
  s.CustPO = in.ConsumeRandomLengthString();

  const std::string quote = programFile(services, kQuoteFileName);
  std::error_code ignored;
  std::filesystem::remove(quote, ignored);
  RunSelection(s, st, services, s.CustPO, s.PhoneNo);
  if (!std::filesystem::exists(quote, ignored)) {
    Check(s.TubeIndex == kNoTube || s.SeriesCode == kNoSeries, "a quotable run wrote no quote");
    return 0;
  }

  // What the quote must hold, from the job as the run left it.
  const std::string version = "Version " + s.VersionText;
  const auto expected = ExpectedFields(s, services.today, version);

  FdfDocument document;
  std::string error;
  Check(ReadFdfFile(quote, document, error), "the quote cannot be read back: " + error);
  Check(document.form == "KORVASH.pdf", "the quote names the form " + fuzz::Printable(document.form));
  const size_t common = std::min(expected.size(), document.fields.size());
  for (size_t i = 0; i < common; ++i) {
    const auto& [name, value] = expected[i];
    Check(document.fields[i].name == name,
          "field " + std::to_string(i + 1) + " reads back as " + fuzz::Printable(document.fields[i].name) +
              ", not " + name);
    if (value != nullptr) {
      Check(document.fields[i].value == AsRead(*value),
            name + " reads back as " + fuzz::Printable(document.fields[i].value) + ", not " +
                fuzz::Printable(AsRead(*value)));
    }
  }
  Check(document.fields.size() == expected.size(), "the quote reads back as " + std::to_string(document.fields.size()) +
                                                       " fields, not " + std::to_string(expected.size()));
  for (const auto& problem : sweep::QuoteProblems(quote, s)) fuzz::Fail(problem);
  return 0;
}
