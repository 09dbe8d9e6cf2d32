/*
 * Tests the quote writer, which turns a completed selection (a Session plus its SelectionState)
 * into the field text of an FDF form file, and IssueQuote, which writes that file, shows a print
 * hint once and then opens it. Expected files are built from a fixed header, one line per field
 * and a fixed trailer, each line ending in CRLF. series52, series73 and inchJob fill the catalogue
 * and job values the writer reads. Every test runs CompleteQuote before FDFText or WriteFDFFile,
 * because the notes, lockout figures and tube material come from that step and the writer only
 * reads them. Parameterised suites check single field lines, the lockout speeds and the
 * LeftDotRight number form; other tests cover failed writes, replacing an existing file and
 * repeated writes.
 */
#include "core/engine/quote.h"
#include "core/files/fdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/notes.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// Expected files are spelled out line by line, in Windows-1252 bytes: \xB1 is
// the plus-minus sign, \xD8 the diameter sign, \xA9 the copyright sign.
std::string crlf(const std::vector<std::string>& lines) {
  // Every line, the last one included, ends in CRLF, so a whole file ends in "%%EOF\r\n", as
  // ExistingFileIsReplacedWhole checks.
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Every expected file starts with these lines; the comma-locale test compares the text's first
// bytes against them plus its own field lines.
const std::vector<std::string> kHeader = {"%FDF-1.2", "1 0 obj", "<</FDF <</Fields", "["};
// The /F entry names the PDF form that the field values are meant for.
const std::vector<std::string> kTrailer = {"]", "/F (KORVASH.pdf)", ">>", ">> endobj", "trailer", "<</Root 1 0 R>>",
                                           "%%EOF"};
// The /T name is matched byte for byte against the sheet, so it stays as spelled.
const std::string kCopyrightLine = "<< /V (\xA9 Tervane Gear Company. All rights reserved.)/T (Copywright)>>";
// The fixed start of the lockout note; the speeds follow directly, e.g. "1500 & 750 & 500 RPM  "
// with two trailing spaces.
const std::string kLockoutNote =
    " Test the system within a range of +/- 10% at the following speed(s), and lock out the speed(s) that increase "
    "drive shaft vibration levels:";

// The run's last step, then the writer, as IssueQuote does.
std::string completedText(const Session& s, SelectionState& st, const Services& services) {
  // CompleteQuote must come first: it adds the notes and the lockout figures that FDFText then
  // only reads.
  CompleteQuote(s, st);
  return FDFText(s, st, services);
}
// The same order, but WriteFDFFile writes KORVASH.fdf in the services' folder and returns false,
// with one message, when it cannot.
bool writeCompleted(const Session& s, SelectionState& st, Services& services) {
  CompleteQuote(s, st);
  return WriteFDFFile(s, st, services);
}

// Puts the field lines between the header and the trailer, which gives the whole text of an
// expected file.
std::string file(const std::vector<std::string>& fields) {
  std::vector<std::string> all = kHeader;
  all.insert(all.end(), fields.begin(), fields.end());
  all.insert(all.end(), kTrailer.begin(), kTrailer.end());
  return crlf(all);
}

// The catalogue values of series 52 as the component step leaves them.
void series52(Session& s, SelectionState& st) {
  // These are the values the writer copies into bolt, nut, washer, disc, kit and hub fields; the
  // model prefix becomes the start of PartNum, e.g. "TQ52 275L".
  s.SeriesCode = 52;
  st.BoltSize = "M8 X 45 (12)";
  st.HexNutSize = "HN 8-1.25 (12)";
  st.WasherSize = "FW 8MM (6)";
  st.FlexDiscPN = "D731015";
  st.SetScrewSize = "M10 X 20";
  st.HWKitPN = "HK 52SS";
  st.HubPNPrefix = "R HB52 ";
  st.ModelPrefix = "TQ52 ";
  st.HubOD = 5.75;
  st.MaxTorqueText = "1780";
  st.PeakTorqueText = "7120";
  // The text map is keyed by series code; it is stored here as UTF-8, and the file holds the
  // plus-minus sign as the single Windows-1252 byte.
  st.FlexThickText[52] = "0.784\u00B1.020 in";
}

void series73(Session& s, SelectionState& st) {
  s.SeriesCode = 73;
  st.BoltSize = "M12 X 60 (16)";
  st.HexNutSize = "HN 12-1.75 (16)";
  st.WasherSize = "FW 12MM (8)";
  st.FlexDiscPN = "D754060";
  st.SetScrewSize = "M12 X 20";
  st.HWKitPN = "HK 73SS";
  st.HubPNPrefix = "R HB73 ";
  st.ModelPrefix = "TQ73 ";
  // 7.67 in becomes 194.8 mm on a millimetre job (7.67 x 25.4 = 194.818).
  st.HubOD = 7.67;
  // On a kilowatt job the torque figures are converted to N-m, e.g. 7880 in-lb is written as 890.
  st.MaxTorqueText = "7880";
  st.PeakTorqueText = "31520";
  // Already metric, so the metric test expects this text unchanged.
  st.FlexThickText[73] = "25.40\u00B1.51 mm";
}

// Inches, horsepower, single speed, both shafts given in inches, the motor hub
// oversize, a full lockout list, escapes in the customer texts.
struct Job {
  // Session and state kept together so that one builder can hand both back.
  Session s;
  SelectionState st;
};

// The job the fuller tests start from; changing a value here changes the expected lines of several
// tests at once.
Job inchJob() {
  Job j;
  auto& s = j.s;
  auto& st = j.st;
  series52(s, st);
  s.VersionText = "3.0.6";
  // The backslash and the unbalanced opening parenthesis must be escaped in the file, while the
  // balanced pair in Location stays bare.
  s.CustName = "Smith \\ Sons (Cooling";
  s.Location = "Austin (Texas)";
  s.PhoneNo = "555-0100";
  s.CustPO = "PO-77";
  s.DBSEUnits = "in";
  // Written with one decimal place, as "2.0".
  s.ServiceFactor = 2;
  s.MotorPowerUnits = "HP";
  s.SpeedType = "Single";
  s.MotorSpeed = 1780;
  s.MotorHP = 100;
  s.NoStarts = 4;
  s.FanBlades = 8;
  s.FanSpeed = 178;
  // Together with FanBlades 8, this makes the lockout speed CritSpeed x Ratio / FanBlades, so 1200
  // x 10 / 8 = 1500.
  s.Ratio = 10;
  // With series 52 this index gives the letter L in PartNum and the spacer tube part "QST 52
  // 275H".
  s.TubeIndex = 2;
  // An empty keyway text is written as "TBD"; a given one, as in the next line, is written as it
  // stands.
  s.DriveKW = "";
  s.MotorKW = "1/4 x 1/8 in";
  s.Quantity = 2;
  // Written as "60.00" with its tolerance ".13 in", and again without units in DBSEnoUnits.
  s.DBSE = 60;
  // Written as "1.875+.001/-.000 in", while the hub part number rounds it to two places: "R HB52
  // 1.88".
  s.DriveBore = 1.875;
  s.DriveBoreUnits = "in";
  s.DriveShaftText = "1.875 in";
  s.MotorBore = 2.125;
  s.MotorBoreUnits = "in";
  s.MotorShaftText = "2.125 in";
  // A reversing motor adds the note about a delay before the reverse start.
  s.Reversing = true;
  st.BladePassFreq = 1424;
  st.CritSpeed = 1200;
  st.CalcSF = 2.26;
  // Lengths are written with two places and their own tolerance: 52.932 becomes "52.93" with ".08
  // in".
  st.TubeLength = 52.932;
  st.SpacerLength = 58.432;
  st.OverallLength = 64.875;
  st.TubeOD = 2.75;
  // With the motor hub oversize, the motor bore lines take the "(C.F.)" prefix and the contact
  // note is added.
  st.MotorHubOut = true;
  // The inch form uses one place for both, so 25.97 becomes "26.0" and 0.04 becomes ".0", with no
  // leading zero.
  st.TotalWeight = 25.97;
  st.TotalWR2 = 0.04;
  // Notes written before completion come first in the file; CompleteQuote's notes follow them.
  ClearNotes(st);
  WriteNotes(st, "Driveshaft material was changed from hybrid to carbon fiber due to ");
  return j;
}

TEST(FdfFile, InchHorsepowerSingleSpeedJob) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  Job j = inchJob();
  const std::string expected = file({
      "<< /V (12/12/2026)/T (Date)>>",
      kCopyrightLine,
      "<< /V (Smith \\\\ Sons \\(Cooling)/T (txtCustName)>>",
      "<< /V (Austin (Texas))/T (txtCustLocation)>>",
      "<< /V (555-0100)/T (CustPhone)>>",
      "<< /V (PO-77)/T (txtCustPO)>>",
      "<< /V (in)/T (DBSEUnits)>>",
      "<< /V (2.0)/T (ServiceFactor)>>",
      "<< /V (HP)/T (PowerUnits)>>",
      "<< /V (Single)/T (SpeedType)>>",
      "<< /V (1780)/T (MotorSpeed)>>",
      "<< /V (4)/T(NoOfStarts)>>",
      "<< /V (1424)/T(BladePass)>>",
      "<< /V (8)/T(NoBlades)>>",
      "<< /V (178)/T(FanSpeed)>>",
      "<< /V (1200)/T(CriticalSpeed)>>",
      "<< /V (TQ52 275L)/T (PartNum)>>",
      "<< /V (2.3)/T(CalcSF)>>",
      "<< /V (M8 X 45 (12))/T (txtBoltSize)>>",
      "<< /V (SIZE 52)/T (txtDSSize)>>",
      "<< /V (CUSTOMER GENERATED)/T (txtDWGNO)>>",
      "<< /V (D731015)/T (txtFlexDiscPN)>>",
      "<< /V (0.784\xB1.020 in)/T (txtFlexT)>>",
      "<< /V (TBD)/T (txtGearHubKW)>>",
      "<< /V (HN 8-1.25 (12))/T (txtHexNutSize)>>",
      "<< /V (HK 52SS)/T (txtHWKitPN)>>",
      "<< /V (1/4 x 1/8 in)/T (txtMotorHubKW)>>",
      "<< /V (2)/T (txtQuantity)>>",
      "<< /V (M10 X 20)/T (txtSetScrew)>>",
      "<< /V (52.93\xB1.08 in)/T (txtTubeLength)>>",
      "<< /V (58.43\xB1.10 in)/T (txtSpacerLength)>>",
      "<< /V (64.88\xB1.18 in)/T (txtOVRLength)>>",
      "<< /V (60.00\xB1.13 in)/T (DBSE)>>",
      "<< /V (60.00)/T (DBSEnoUnits)>>",
      "<< /V ((\xD8" "5.75 in))/T (txtHubOD)>>",
      "<< /V (\xD8" "2.75 in)/T (txtTubeOD)>>",
      "<< /V (in)/T(GearShaftUnits)>>",
      "<< /V (1.875+.001/-.000 in)/T (txtGearBore)>>",
      "<< /V (1.875)/T (GearShaftDiameter)>>",
      "<< /V (R HB52 1.88)/T (txtGearHubPN)>>",
      "<< /V (in)/T(MotorShaftUnits)>>",
      "<< /V ((C.F.)2.125+.001/-.000 in)/T (txtMotorBore)>>",
      "<< /V ((C.F.)2.125)/T (MotorShaft)>>",
      "<< /V (R HB52 2.13)/T (txtMotorHubPN)>>",
      "<< /V (QST 52 275H)/T (txtSpacerTubePN)>>",
      "<< /V (FW 8MM (6))/T (txtWasherSize)>>",
      "<< /V (in-lb)/T (TQUnits)>>",
      "<< /V (lb)/T (WeightUnits)>>",
      "<< /V (lb-in^2)/T (WR2Units)>>",
      "<< /V (100)/T (MotorHP)>>",
      "<< /V (1780)/T (MaxTQ)>>",
      "<< /V (7120)/T (PeakTQ)>>",
      "<< /V (26.0)/T (Weight)>>",
      "<< /V (.0)/T (WR2)>>",
      "<< /V (1.  Driveshaft material was changed from hybrid to carbon fiber due to )/T (Note1)>>",
      "<< /V (2.  " + kLockoutNote + "1500 & 750 & 500 RPM  )/T (Note2)>>",
      "<< /V (3.  (C.F.)-Contact Tervane Gear Company for this size hub.)/T (Note3)>>",
      "<< /V (4.  For reversing motors, ensure there is a delay built in so that the system comes to a stop before "
      "the motor is started in the reverse direction.)/T (Note4)>>",
      "<< /V ()/T (Note5)>>",
      "<< /V (Version 3.0.6)/T (Version)>>",
      "<< /V (12/12/2026)/T (txtDate)>>",
  });

  // Writes through the real file path, so the bytes on disk are compared, not just the built text.
  ASSERT_TRUE(writeCompleted(j.s, j.st, services));
  EXPECT_EQ(test::readFile(folder.file("KORVASH.fdf")), expected);
  // 1200 x 10 / 8 = 1500; the listed speeds are 1500, 1500/2 and 1500/3, all below the motor speed
  // of 1780.
  EXPECT_EQ(j.st.LockoutSpeed, 1500);
  EXPECT_TRUE(j.st.LockoutNeeded);
  EXPECT_EQ(j.st.TubeMaterialCode, 0);
  EXPECT_EQ(j.st.NoteCount, 6);
  EXPECT_TRUE(services.messages.empty());
}

// Millimetres, kilowatts, two speeds, no shaft given, critical speed 0, more
// notes than places, a name outside Windows-1252.
TEST(FdfFile, MetricTwoSpeedJobWithoutShafts) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  Session s;
  SelectionState st;
  series73(s, st);
  s.VersionText = "3.0.6";
  // This name has characters outside Windows-1252, so the whole value is written as hexadecimal
  // UTF-16 with the FEFF mark.
  s.CustName = "\u0141ukasz Wi\u015Bniewski";
  // This text fits Windows-1252, so it stays a literal with the one-byte form of its accented
  // letter.
  s.Location = "Z\u00FCrich";
  s.DBSEUnits = "mm";
  s.ServiceFactor = 2.5;
  s.MotorPowerUnits = "kW";
  // A two-speed job writes the motor speed as "1780 / 400", the speed and its low value.
  s.SpeedType = "Two Speed";
  s.TwoSpeed = true;
  s.MotorSpeed = 1780;
  s.SpeedRangeLow = 400;
  // On a kilowatt job the power is converted, so 20 hp is written as 15 (20 x 0.7457 = 14.9).
  s.MotorHP = 20;
  // Zero starts and zero blades are both written as "TBD".
  s.NoStarts = 0;
  s.FanBlades = 0;
  s.FanSpeed = 150;
  s.Ratio = 1780.0 / 150;
  s.TubeIndex = 6;
  s.DriveKW = "10 x 8 mm";
  s.MotorKW = "";
  s.Quantity = 1;
  // Converted to millimetres: 100 x 25.4 is written as "2540.0".
  s.DBSE = 100;
  s.DriveBoreUnits = "in";
  // A blank shaft text gives the bore range "1.81 to 3.625 in." and puts the units line after the
  // bore lines; no hub part number lines are written.
  s.DriveShaftText = " ";
  s.MotorBoreUnits = "in";
  s.MotorShaftText = " ";
  st.BladePassFreq = 1800;
  // A critical speed of 0 writes "C.F." and turns PartNum into "Contact Factory".
  st.CritSpeed = 0;
  st.CalcSF = 3.04;
  st.TubeLength = 92.3;
  st.SpacerLength = 98.0;
  st.OverallLength = 105.5;
  st.TubeOD = 6.0;
  // 50 lb is written as 22.7 kg, and 300 lb-in^2 as .0878 kg-m^2, with four places.
  st.TotalWeight = 50;
  st.TotalWR2 = 300;
  st.LockoutSpeed = 777;  // left by the run's lockout check; no blades, no new figure
  ClearNotes(st);
  // Four notes fill Note1 to Note4, so the notes CompleteQuote adds are run together in the last
  // field, Note5.
  for (int i = 1; i <= 4; ++i) WriteNotes(st, "Run note " + std::to_string(i) + ".");

  const std::string expected = file({
      "<< /V (12/12/2026)/T (Date)>>",
      kCopyrightLine,
      "<< /V <FEFF01410075006B00610073007A002000570069015B006E0069006500770073006B0069>/T (txtCustName)>>",
      "<< /V (Z\xFCrich)/T (txtCustLocation)>>",
      "<< /V ()/T (CustPhone)>>",
      "<< /V ()/T (txtCustPO)>>",
      "<< /V (mm)/T (DBSEUnits)>>",
      "<< /V (2.5)/T (ServiceFactor)>>",
      "<< /V (kW)/T (PowerUnits)>>",
      "<< /V (Two Speed)/T (SpeedType)>>",
      "<< /V (1780 / 400)/T (MotorSpeed)>>",
      "<< /V (TBD)/T (NoOfStarts)>>",
      "<< /V (1800)/T(BladePass)>>",
      "<< /V (TBD)/T(NoBlades)>>",
      "<< /V (150)/T(FanSpeed)>>",
      "<< /V (C.F.)/T(CriticalSpeed)>>",
      "<< /V (Contact Factory)/T (PartNum)>>",
      "<< /V (3.0)/T(CalcSF)>>",
      "<< /V (M12 X 60 (16))/T (txtBoltSize)>>",
      "<< /V (SIZE 73)/T (txtDSSize)>>",
      "<< /V (CUSTOMER GENERATED)/T (txtDWGNO)>>",
      "<< /V (D754060)/T (txtFlexDiscPN)>>",
      "<< /V (25.40\xB1.51 mm)/T (txtFlexT)>>",
      "<< /V (10 x 8 mm)/T (txtGearHubKW)>>",
      "<< /V (HN 12-1.75 (16))/T (txtHexNutSize)>>",
      "<< /V (HK 73SS)/T (txtHWKitPN)>>",
      "<< /V (TBD)/T (txtMotorHubKW)>>",
      "<< /V (1)/T (txtQuantity)>>",
      "<< /V (M12 X 20)/T (txtSetScrew)>>",
      "<< /V (2344.4\xB1" "2.0 mm)/T (txtTubeLength)>>",
      "<< /V (2489.2\xB1" "2.5 mm)/T (txtSpacerLength)>>",
      "<< /V (2679.7\xB1" "4.5 mm)/T (txtOVRLength)>>",
      "<< /V (2540.0\xB1" "3.3 mm)/T (DBSE)>>",
      "<< /V (2540.0)/T (DBSEnoUnits)>>",
      "<< /V ((\xD8" "194.8 mm))/T (txtHubOD)>>",
      "<< /V (\xD8" "152.4 mm)/T (txtTubeOD)>>",
      "<< /V (1.81 to 3.625 in.)/T (txtGearBore)>>",
      "<< /V (1.81 to 3.625)/T (GearShaftDiameter)>>",
      "<< /V (in.)/T(GearShaftUnits)>>",
      "<< /V (1.81 to 3.625 in.)/T (txtMotorBore)>>",
      "<< /V (1.81 to 3.625)/T (MotorShaft)>>",
      "<< /V (in.)/T(MotorShaftUnits)>>",
      "<< /V (QST 73 600H)/T (txtSpacerTubePN)>>",
      "<< /V (FW 12MM (8))/T (txtWasherSize)>>",
      "<< /V (N-m)/T (TQUnits)>>",
      "<< /V (kg)/T (WeightUnits)>>",
      "<< /V (kg-m^2)/T (WR2Units)>>",
      "<< /V (15)/T (MotorHP)>>",
      "<< /V (890)/T (MaxTQ)>>",
      "<< /V (3562)/T (PeakTQ)>>",
      "<< /V (22.7)/T (Weight)>>",
      "<< /V (.0878)/T (WR2)>>",
      "<< /V (1.  Run note 1.)/T (Note1)>>",
      "<< /V (2.  Run note 2.)/T (Note2)>>",
      "<< /V (3.  Run note 3.)/T (Note3)>>",
      "<< /V (4.  Run note 4.)/T (Note4)>>",
      "<< /V (5.  C.F. = Contact Factory 6.  Ensure the gear drive is allowed to run at the low speed of 400 RPM. "
      "7.  For two-speed motors, ensure there is a delay built in so that the speed drops below the low speed before "
      "the motor applies torque again.)/T (Note5)>>",
      "<< /V (Version 3.0.6)/T (Version)>>",
      "<< /V (12/12/2026)/T (txtDate)>>",
  });

  ASSERT_TRUE(writeCompleted(s, st, services));
  EXPECT_EQ(test::readFile(folder.file("KORVASH.fdf")), expected);
  EXPECT_EQ(st.LockoutSpeed, 777);
  EXPECT_EQ(st.NoteCount, 8);
}

// A comma locale, a variable-speed motor, a millimetre motor shaft whose hub is
// oversize, a text that would read as the UTF-16 mark, a line break in a text
// and a carbon fiber tube.
TEST(FdfFile, CommaLocaleVariableSpeedJob) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  // A comma locale changes only CalcSF ("2,3") here; the other decimal figures keep the period.
  services.markers = kCommaLocale;
  // The date fields come from the services' today text, as given.
  services.today = "12.12.26";
  Job j = inchJob();
  auto& s = j.s;
  auto& st = j.st;
  // A value that starts with these two characters would read as the UTF-16 mark, so it is written
  // in the hexadecimal form; a thorn alone stays literal.
  s.CustName = "\u00FE\u00FF Fans";
  s.Location = "";
  // A line break is escaped as \r\n inside the literal.
  s.CustPO = "Line1\r\nLine2";
  s.SpeedType = "Variable";
  s.MotorSpeed = 1480;
  s.SpeedRangeLow = 300;
  s.Reversing = false;
  s.NoStarts = 12;
  // Forced together with 12 starts, this gives the note that the service factor was set to 2.5.
  s.SFForced = true;
  // A custom motor shaft adds its own note, Note5 here.
  s.CustomMotorShaft = true;
  s.TubeIndex = 3;
  s.MotorBoreUnits = "mm";
  s.MotorShaftText = "55 mm";
  // 55 mm is written with three places and the metric tolerance, "55.000+.025/-.000 mm", and as
  // "55.0" in the hub part number.
  s.MotorBore = 55 / 25.4;
  // 2.4375 is written as "2.438", and as "2.44" in the hub part number.
  s.DriveShaftText = "2.4375 in";
  s.DriveBore = 2.4375;
  s.FanBlades = 4;
  st.CritSpeed = 1600;  // lockout speed 4000: only the third multiple lies below
  st.MotorHubOut = true;
  ClearNotes(st);

  // Only the text is built, so the three parts are checked separately: the head from the start,
  // the shaft lines anywhere and the notes at the end.
  const std::string text = completedText(s, st, services);
  const std::string expectedMiddle = crlf({
      "<< /V (12.12.26)/T (Date)>>",
      kCopyrightLine,
      "<< /V <FEFF00FE00FF002000460061006E0073>/T (txtCustName)>>",
      "<< /V ()/T (txtCustLocation)>>",
      "<< /V (555-0100)/T (CustPhone)>>",
      "<< /V (Line1\\r\\nLine2)/T (txtCustPO)>>",
      "<< /V (in)/T (DBSEUnits)>>",
      "<< /V (2.0)/T (ServiceFactor)>>",
      "<< /V (HP)/T (PowerUnits)>>",
      "<< /V (Variable)/T (SpeedType)>>",
      "<< /V (1480 / 300)/T (MotorSpeed)>>",
      "<< /V (12)/T(NoOfStarts)>>",
      "<< /V (1424)/T(BladePass)>>",
      "<< /V (4)/T(NoBlades)>>",
      "<< /V (178)/T(FanSpeed)>>",
      "<< /V (1600)/T(CriticalSpeed)>>",
      "<< /V (TQ52 275X)/T (PartNum)>>",
      "<< /V (2,3)/T(CalcSF)>>",
  });
  const std::string expectedShafts = crlf({
      "<< /V (in)/T(GearShaftUnits)>>",
      "<< /V (2.438+.001/-.000 in)/T (txtGearBore)>>",
      "<< /V (2.438)/T (GearShaftDiameter)>>",
      "<< /V (R HB52 2.44)/T (txtGearHubPN)>>",
      "<< /V (mm)/T(MotorShaftUnits)>>",
      "<< /V ((C.F.)55.000+.025/-.000 mm)/T (txtMotorBore)>>",
      "<< /V ((C.F.)55.000)/T (MotorShaft)>>",
      "<< /V (R HB52 55.0)/T (txtMotorHubPN)>>",
      "<< /V (QST 52 275C)/T (txtSpacerTubePN)>>",
  });
  const std::string expectedNotes = crlf({
      "<< /V (1.  " + kLockoutNote + "1333 RPM  )/T (Note1)>>",
      "<< /V (2.  (C.F.)-Contact Tervane Gear Company for this size hub.)/T (Note2)>>",
      "<< /V (3.  Ensure the gear drive is allowed to run at the low speed of 300 RPM.)/T (Note3)>>",
      "<< /V (4.  Because starts per day is 10 or more, the Service Factor has been set to 2.5.)/T (Note4)>>",
      "<< /V (5.  Custom sized motor shaft has been selected.)/T (Note5)>>",
      "<< /V (Version 3.0.6)/T (Version)>>",
      "<< /V (12.12.26)/T (txtDate)>>",
  });
  const std::string header = crlf(kHeader);
  // The fields between the middle and the shaft lines are not pinned down here; other tests cover
  // them.
  ASSERT_EQ(text.substr(0, header.size() + expectedMiddle.size()), header + expectedMiddle);
  EXPECT_NE(text.find(expectedShafts), std::string::npos) << text;
  const std::string tail = expectedNotes + crlf(kTrailer);
  ASSERT_GE(text.size(), tail.size());
  // The notes must be the last fields before the trailer, in this order.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Code 1 is the carbon fiber tube that this job ends up with; the inch job above gets 0.
  EXPECT_EQ(st.TubeMaterialCode, 1);
  // 1600 x 10 / 4 = 4000; of 4000, 2000 and 1333 only 1333 is below the motor speed of 1480, so
  // the note lists that one speed.
  EXPECT_EQ(st.LockoutSpeed, 4000);
}

// One field line of a file, found by its /T name; empty when absent.
std::string fieldLine(const std::string& text, const std::string& name) {
  // Some field lines have a space after /T and some do not, so both spellings are tried.
  for (const char* gap : {"/T (", "/T("}) {
    // The closing ")>>" and CRLF stop a name from also matching a longer name that starts with it.
    const std::string key = std::string(gap) + name + ")>>\r\n";
    const auto end = text.find(key);
    if (end == std::string::npos) continue;
    // A field line always follows the header, so an earlier CRLF is found; start + 2 is the first
    // byte of the line.
    const auto start = text.rfind("\r\n", end);
    // The length runs from the line's start to just before its CRLF, so the returned line has no
    // line ending.
    return text.substr(start + 2, end + key.size() - 2 - start - 2);
  }
  return {};
}

// One field to check after one change to the inch job; an empty expected value means the field
// line must not be written at all.
struct LineCase {
  const char* name;
  std::function<void(Session&, SelectionState&, ScriptedServices&)> change;
  const char* field;
  std::string expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FdfLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FdfLine, WritesTheFieldAsTheSheetExpectsIt) {
  const auto& c = GetParam();
  // Only the text is built, so no folder is needed for the file.
  ScriptedServices services("/nonexistent");
  Job j = inchJob();
  c.change(j.s, j.st, services);
  EXPECT_EQ(fieldLine(completedText(j.s, j.st, services), c.field), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FdfLine,
    ::testing::Values(
        LineCase{"DbseInMillimetres", [](Session& s, SelectionState&, ScriptedServices&) { s.DBSEUnits = "mm"; },
                 "DBSE", "<< /V (1524.0\xB1" "3.3 mm)/T (DBSE)>>"},
        LineCase{"DbseNoUnitsInMillimetres",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.DBSEUnits = "mm"; }, "DBSEnoUnits",
                 "<< /V (1524.0)/T (DBSEnoUnits)>>"},
        LineCase{"AnyOtherLengthUnitIsMillimetres",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.DBSEUnits = "IN"; }, "txtTubeOD",
                 "<< /V (\xD8" "69.9 mm)/T (txtTubeOD)>>"},
        LineCase{"Series73HubInches",
                 [](Session&, SelectionState& st, ScriptedServices&) { st.HubOD = 7.67; }, "txtHubOD",
                 "<< /V ((\xD8" "7.67 in))/T (txtHubOD)>>"},
        LineCase{"Series73HubMillimetres",
                 [](Session& s, SelectionState& st, ScriptedServices&) {
                   // Inches on an inch job; with mm units 7.67 x 25.4 gives 194.8.
                   st.HubOD = 7.67;
                   s.DBSEUnits = "mm";
                 },
                 "txtHubOD", "<< /V ((\xD8" "194.8 mm))/T (txtHubOD)>>"},
        LineCase{"NegativeTubeLength",
                 [](Session&, SelectionState& st, ScriptedServices&) { st.TubeLength = -0.456; }, "txtTubeLength",
                 "<< /V (-.46\xB1.08 in)/T (txtTubeLength)>>"},
        LineCase{"UnknownSpeedTypeHasNoSpeedLine",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.SpeedType = "single"; }, "MotorSpeed", ""},
        LineCase{"OtherShaftUnitWritesOnlyTheUnitLine",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.DriveBoreUnits = "cm"; }, "txtGearBore", ""},
        LineCase{"OtherShaftUnitLine",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.DriveBoreUnits = "cm"; }, "GearShaftUnits",
                 "<< /V (cm)/T(GearShaftUnits)>>"},
        LineCase{"MetricTwentyHorsepower",
                 [](Session& s, SelectionState&, ScriptedServices&) {
                   // 20 hp x 0.7457 = 14.9, written rounded as 15.
                   s.MotorPowerUnits = "kW";
                   s.MotorHP = 20;
                 },
                 "MotorHP", "<< /V (15)/T (MotorHP)>>"},
        LineCase{"MetricSeries52MaxTorque",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.MotorPowerUnits = "kW"; }, "MaxTQ",
                 "<< /V (201)/T (MaxTQ)>>"},
        LineCase{"MetricSeries52PeakTorque",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.MotorPowerUnits = "kW"; }, "PeakTQ",
                 "<< /V (805)/T (PeakTQ)>>"},
        LineCase{"HorsepowerThatRoundsToZeroIsBlank",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.MotorHP = 0.4; }, "MotorHP",
                 "<< /V ()/T (MotorHP)>>"},
        LineCase{"CommaLocaleCalcSF",
                 [](Session&, SelectionState&, ScriptedServices& sv) { sv.markers = kCommaLocale; }, "CalcSF",
                 "<< /V (2,3)/T(CalcSF)>>"},
        LineCase{"CommaLocaleKeepsPeriodElsewhere",
                 [](Session&, SelectionState&, ScriptedServices& sv) { sv.markers = kCommaLocale; }, "txtTubeLength",
                 "<< /V (52.93\xB1.08 in)/T (txtTubeLength)>>"},
        LineCase{"CalcSFBelowOne", [](Session&, SelectionState& st, ScriptedServices&) { st.CalcSF = 0.84; },
                 "CalcSF", "<< /V (.8)/T(CalcSF)>>"},
        LineCase{"BackslashAndLoneClosingParenthesis",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "a\\b) (c) d("; }, "txtCustName",
                 "<< /V (a\\\\b\\) (c) d\\()/T (txtCustName)>>"},
        LineCase{"NestedBalancedParentheses",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "((x) y)"; }, "txtCustName",
                 "<< /V (((x) y))/T (txtCustName)>>"},
        // Windows-1252 has bytes for these, but a PDF reader takes those bytes
        // for other characters.
        LineCase{"EuroSignTakesTheUnicodeForm",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "\u20AC 5"; }, "txtCustName",
                 "<< /V <FEFF20AC00200035>/T (txtCustName)>>"},
        LineCase{"CurlyQuoteTakesTheUnicodeForm",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "O\u2019Hara"; }, "txtCustName",
                 "<< /V <FEFF004F20190048006100720061>/T (txtCustName)>>"},
        LineCase{"CharacterBeyondTheBasicPlane",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "A\U0001F600"; }, "txtCustName",
                 "<< /V <FEFF0041D83DDE00>/T (txtCustName)>>"},
        LineCase{"ThornWithoutYIsALiteral",
                 [](Session& s, SelectionState&, ScriptedServices&) { s.CustName = "\u00FEx"; }, "txtCustName",
                 "<< /V (\xFEx)/T (txtCustName)>>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LockoutCase {
  const char* name;
  // The lockout speed is critSpeed x 10 / 8, and the note lists it, its half and its third
  // wherever they are below 1780.
  double critSpeed;  // with Ratio 10, FanBlades 8 and MotorSpeed 1780
  std::string note;  // empty: no note
  double lockoutSpeed;
  bool needed;
};

void PrintTo(const LockoutCase& c, std::ostream* os) { *os << c.name; }

class LockoutNote : public ::testing::TestWithParam<LockoutCase> {};

TEST_P(LockoutNote, ListsTheSpeedsBelowEachMultiple) {
  const auto& c = GetParam();
  ScriptedServices services("/nonexistent");
  Job j = inchJob();
  // Without these two notes, the lockout note is always Note2, right after the run note.
  j.s.Reversing = false;
  j.st.MotorHubOut = false;
  j.st.CritSpeed = c.critSpeed;
  // Started at the opposite value, so the check proves CompleteQuote sets the flag rather than
  // leaving it.
  j.st.LockoutNeeded = !c.needed;
  const std::string text = completedText(j.s, j.st, services);
  const std::string note2 = c.note.empty() ? "" : "2.  " + kLockoutNote + c.note;
  EXPECT_EQ(fieldLine(text, "Note2"), "<< /V (" + note2 + ")/T (Note2)>>");
  EXPECT_DOUBLE_EQ(j.st.LockoutSpeed, c.lockoutSpeed);
  EXPECT_EQ(j.st.LockoutNeeded, c.needed);
}

// 3200 gives 4000, and only 4000/3 = 1333 is below 1780; 2000 gives 2500, 1250 and 833; 4800 gives
// 6000, 3000 and 2000, none of them below, so no note.
INSTANTIATE_TEST_SUITE_P(Cases, LockoutNote,
                         ::testing::Values(LockoutCase{"AllThree", 1200, "1500 & 750 & 500 RPM  ", 1500, true},
                                           LockoutCase{"OnlyTheThird", 3200, "1333 RPM  ", 4000, true},
                                           LockoutCase{"SecondAndThird", 2000, "1250 & 833 RPM  ", 2500, true},
                                           LockoutCase{"None", 4800, "", 6000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer only writes: the same completed records give the same bytes on
// every write, and writing leaves the records as they were.
TEST(FdfFile, WritingTwiceGivesTheSameBytesAndChangesNoRecord) {
  ScriptedServices services("/nonexistent");
  Job j = inchJob();
  j.st.CritSpeed = 1200;
  CompleteQuote(j.s, j.st);
  // A copy taken after completion, so that any change made by FDFText itself would show.
  const SelectionState completed = j.st;
  const std::string first = FDFText(j.s, j.st, services);
  EXPECT_EQ(FDFText(j.s, j.st, services), first);
  EXPECT_EQ(j.st.Notes, completed.Notes);
  EXPECT_EQ(j.st.NoteCount, completed.NoteCount);
  // Makes sure the compared text really holds a computed lockout note.
  EXPECT_NE(first.find("lock out"), std::string::npos);
}

TEST(FdfFile, NoFanBladesLeavesTheLockoutFiguresAndAddsNoNote) {
  ScriptedServices services("/nonexistent");
  Job j = inchJob();
  // With no blades, no lockout speed is computed, so the old figure and flag stay and no lockout
  // note is added.
  j.s.FanBlades = 0;
  j.st.LockoutSpeed = 1234;
  j.st.LockoutNeeded = true;
  j.st.NoteText = "scratch";
  const std::string text = completedText(j.s, j.st, services);
  // With no lockout note, the contact note moves up to Note2.
  EXPECT_EQ(fieldLine(text, "Note2"), "<< /V (2.  (C.F.)-Contact Tervane Gear Company for this size hub.)/T (Note2)>>");
  EXPECT_EQ(j.st.LockoutSpeed, 1234);
  EXPECT_TRUE(j.st.LockoutNeeded);
  EXPECT_EQ(j.st.NoteText, "");
}

struct LdrCase {
  const char* name;
  double value;
  // Only 1 to 4 places give a figure; 0 and 5 give an empty string.
  int16_t places;
  const char* expected;
};

void PrintTo(const LdrCase& c, std::ostream* os) { *os << c.name; }

class LeftDotRightForm : public ::testing::TestWithParam<LdrCase> {};

TEST_P(LeftDotRightForm, WritesAPeriodAndNoLeadingZero) {
  EXPECT_EQ(LeftDotRight(GetParam().value, GetParam().places), GetParam().expected);
}

// 1.875 rounds half away from zero to 1.88; -0.001 rounds to ".00" with no sign; 9.999 carries
// into "10.00".
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftDotRightForm,
    ::testing::Values(LdrCase{"BelowOne", 0.784, 1, ".8"}, LdrCase{"TwoPlaces", 5.75, 2, "5.75"},
                      LdrCase{"CarriesIntoTheWholePart", 9.999, 2, "10.00"}, LdrCase{"Zero", 0, 2, ".00"},
                      LdrCase{"HalfAwayFromZero", 1.875, 2, "1.88"}, LdrCase{"FourPlaces", 0.08777690972, 4, ".0878"},
                      LdrCase{"Negative", -5.754, 2, "-5.75"}, LdrCase{"NegativeBelowOne", -0.456, 2, "-.46"},
                      LdrCase{"NegativeRoundingToZero", -0.001, 2, ".00"}, LdrCase{"NoPlaces", 5.75, 0, ""},
                      LdrCase{"FivePlaces", 5.75, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FdfFile, FolderThatIsAFileReportsAndWritesNothing) {
  test::TempFolder folder;
  // A regular file stands where the program folder must be, so opening KORVASH.fdf inside it fails
  // with "Not a directory".
  test::writeFile(folder.file("program"), "not a folder");
  ScriptedServices services(folder.file("program").string());
  Job j = inchJob();
  EXPECT_FALSE(writeCompleted(j.s, j.st, services));
  ASSERT_EQ(services.messages.size(), 1u);
  // The message names the full path of the file it could not write.
  EXPECT_NE(services.messages[0].text.find(folder.file("program").string() + "/KORVASH.fdf"), std::string::npos);
  EXPECT_NE(services.messages[0].text.find("Not a directory"), std::string::npos) << services.messages[0].text;
}

TEST(FdfFile, ExistingFileIsReplacedWhole) {
  test::TempFolder folder;
  // The old content is far longer than the new text, so any leftover tilde would show that the
  // file was not truncated.
  test::writeFile(folder.file("KORVASH.fdf"), std::string(20000, '~'));
  ScriptedServices services(folder.str());
  Job j = inchJob();
  ASSERT_TRUE(writeCompleted(j.s, j.st, services));
  const std::string written = test::readFile(folder.file("KORVASH.fdf"));
  EXPECT_EQ(written.substr(0, 10), "%FDF-1.2\r\n");
  EXPECT_EQ(written.substr(written.size() - 7), "%%EOF\r\n");
  EXPECT_EQ(written.find('~'), std::string::npos);
}


TEST(IssueQuote, WritesThenHintsOnceThenOpens) {
  test::TempFolder folder;
  ScriptedServices services(folder.str());
  Job j = inchJob();
  // The first quote writes, shows the hint and sets PrintHintShown.
  IssueQuote(j.s, j.st, services);
  // A fresh job, so the second quote completes the same records again; this also resets the flag,
  // which the next line sets back.
  j = inchJob();
  j.st.PrintHintShown = true;  // as the first quote left it
  IssueQuote(j.s, j.st, services);

  const std::string hint = "Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote";
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, hint);
  EXPECT_EQ(services.messages[0].icon, Icon::None);
  EXPECT_EQ(services.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(services.messages[0].title, kProgramTitle);
  const std::string path = folder.str() + "/KORVASH.fdf";
  // The file is opened after each quote, while the hint was shown only once.
  EXPECT_EQ(services.openedDocuments, (std::vector<std::string>{path, path}));
  EXPECT_FALSE(test::readFile(path).empty());
}

TEST(IssueQuote, UnwrittenQuoteIsNeitherAnnouncedNorOpened) {
  test::TempFolder folder;
  // A folder at the file's name makes the write fail with "Is a directory".
  std::filesystem::create_directory(folder.file("KORVASH.fdf"));  // a folder where the file must go
  ScriptedServices services(folder.str());
  Job j = inchJob();
  IssueQuote(j.s, j.st, services);

  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text,
            "The quote file " + folder.str() + "/KORVASH.fdf could not be written: Is a directory.");
  EXPECT_TRUE(services.openedDocuments.empty());
  // The flag stays false, so the next quote that is written still shows the hint.
  EXPECT_FALSE(j.st.PrintHintShown);
}

}  // namespace
}  // namespace korvash
