#include "core/files/fdf_writer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/files/quote_launch.h"
#include "core/files/whole_file.h"
#include "core/text/numbers.h"
#include "core/text/windows1252.h"

namespace korvash {
namespace {

constexpr const char* kCopyrightNotice = "\u00A9 Tervane Gear Company. All rights reserved.";
constexpr double kMmPerInch = 25.4;
constexpr double kKwPerHp = 1.341;            // held horsepower back to typed kilowatts
constexpr double kNmPerInLb = 0.113;
constexpr double kKgPerLb = 0.4535147392290249;             // 1 / 2.205
constexpr double kKgM2PerLbIn2 = 0.0002925896990708097;

// Standard bore range of each series, printed when a shaft diameter was not
// given; its first 13 characters are the bare range.
std::string boreRange(int16_t series) {
  switch (series) {
    case 52: return "0.93 to 2.375 in.";
    case 60: return "0.93 to 3.375 in.";
    case 67: return "1.56 to 3.375 in.";
    case 73: return "1.81 to 3.625 in.";
    case 83: return "2.06 to 3.625 in.";
    default: return {};
  }
}

// Rounded whole number; "whole or blank" leaves a value that rounds to 0 empty.
std::string whole(double value) { return WholeText(value); }
std::string wholeOrBlank(double value) {
  std::string text = WholeText(value);
  return text == "0" ? std::string{} : text;
}

// Backslashes doubled and parentheses without a partner escaped, as a PDF
// literal string requires; balanced pairs stay as typed. A raw line end inside
// a string reads back as a line feed, so CR and LF are written as escapes.
std::string escapeLiteral(std::string_view bytes) {
  std::vector<bool> lone(bytes.size(), false);
  std::vector<size_t> open;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '(') {
      open.push_back(i);
    } else if (bytes[i] == ')') {
      if (open.empty()) {
        lone[i] = true;
      } else {
        open.pop_back();
      }
    }
  }
  for (const size_t i : open) lone[i] = true;

  std::string result;
  result.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\n') {
      result += "\\n";
    } else {
      if (lone[i]) result += '\\';
      result += c;
    }
  }
  return result;
}

void appendHex16(std::string& out, unsigned unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

// Windows-1252 puts the euro sign, the curly quotes, the dashes and a few more
// on bytes 0x80 to 0x9F, where a PDF reader's document encoding has other
// characters: such a literal would show the wrong text in any viewer.
bool readsTheSameInPdf(const std::string& bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char b) {
    const auto byte = static_cast<unsigned char>(b);
    return byte >= 0x80 && byte <= 0x9F;
  });
}

// A text's value as a PDF string: a Windows-1252 literal where every character
// has a byte that a PDF reader takes for the same character, otherwise (or when
// the bytes would start with the UTF-16 mark FE FF) the UTF-16BE form in
// hexadecimal, which loses nothing.
std::string pdfString(std::string_view utf8) {
  const std::u32string text = DecodeText(utf8);
  const bool looksLikeMark = text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF;
  if (!looksLikeMark) {
    const auto bytes = ToWindows1252(text);
    if (bytes && readsTheSameInPdf(*bytes)) return "(" + escapeLiteral(*bytes) + ")";
  }
  std::string hex = "<FEFF";
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      appendHex16(hex, 0xD800 + (v >> 10));
      appendHex16(hex, 0xDC00 + (v & 0x3FF));
    } else {
      appendHex16(hex, c);
    }
  }
  return hex + ">";
}

// The file as it is built: fixed lines and field lines, each ended by CRLF.
class FdfBuilder {
 public:
  void line(std::string_view text) {
    bytes_ += text;
    bytes_ += "\r\n";
  }

  // "<< /V (value)/T (Name)>>"; some field names of the form follow /T without
  // a space, and the reader of the form takes them as written.
  void field(std::string_view value, std::string_view name) { write(value, name, true); }
  void fieldTight(std::string_view value, std::string_view name) { write(value, name, false); }

  std::string take() { return std::move(bytes_); }

 private:
  void write(std::string_view value, std::string_view name, bool spaced) {
    bytes_ += "<< /V ";
    bytes_ += pdfString(value);
    bytes_ += spaced ? "/T (" : "/T(";
    bytes_ += name;
    bytes_ += ")>>\r\n";
  }

  std::string bytes_;
};

void writeLengths(FdfBuilder& fdf, const Session& session, const SelectionState& state) {
  const bool inches = session.DBSEUnits == "in";
  const auto length = [&](double inchValue) {
    return inches ? LeftDotRight(inchValue, 2) : LeftDotRight(inchValue * kMmPerInch, 1);
  };
  const std::string dbse = length(session.DBSE);
  if (inches) {
    fdf.field(length(state.TubeLength) + "\u00B1.08 in", "txtTubeLength");
    fdf.field(length(state.SpacerLength) + "\u00B1.10 in", "txtSpacerLength");
    fdf.field(length(state.OverallLength) + "\u00B1.18 in", "txtOVRLength");
    fdf.field(dbse + "\u00B1.13 in", "DBSE");
  } else {
    fdf.field(length(state.TubeLength) + "\u00B12.0 mm", "txtTubeLength");
    fdf.field(length(state.SpacerLength) + "\u00B12.5 mm", "txtSpacerLength");
    fdf.field(length(state.OverallLength) + "\u00B14.5 mm", "txtOVRLength");
    fdf.field(dbse + "\u00B13.3 mm", "DBSE");
  }
  fdf.field(dbse, "DBSEnoUnits");
  const std::string unit = inches ? " in" : " mm";
  fdf.field("(\u00D8" + length(state.HubOD) + unit + ")", "txtHubOD");
  fdf.field("\u00D8" + length(state.TubeOD) + unit, "txtTubeOD");
}

struct ShaftSide {
  bool hubOut;
  double bore;
  const std::string& units;
  const std::string& diameterText;
  const char* unitsField;
  const char* boreField;
  const char* diameterField;
  const char* hubField;
};

void writeShaft(FdfBuilder& fdf, const ShaftSide& side, int16_t series, const SelectionState& state) {
  const std::string mark = side.hubOut ? "(C.F.)" : "";
  if (side.bore != 0) {
    // The diameter as the user chose it, read back in its own unit.
    const double v = PrefixToNumber(side.diameterText);
    fdf.fieldTight(side.units, side.unitsField);
    if (side.units == "in") {
      fdf.field(mark + LeftDotRight(v, 3) + "+.001/-.000 in", side.boreField);
      fdf.field(mark + LeftDotRight(v, 3), side.diameterField);
      fdf.field(state.HubPNPrefix + LeftDotRight(v, 2), side.hubField);
    } else if (side.units == "mm") {
      fdf.field(mark + LeftDotRight(v, 3) + "+.025/-.000 mm", side.boreField);
      fdf.field(mark + LeftDotRight(v, 3), side.diameterField);
      fdf.field(state.HubPNPrefix + LeftDotRight(v, 1), side.hubField);
    }
    return;
  }
  const std::string range = boreRange(series);
  fdf.field(range, side.boreField);
  fdf.field(range.substr(0, 13), side.diameterField);
  fdf.fieldTight("in.", side.unitsField);
}

void writeUnitsAndRatings(FdfBuilder& fdf, const Session& session, const SelectionState& state,
                          const LocaleMarkers& markers) {
  if (session.MotorPowerUnits == "HP") {
    fdf.field("in-lb", "TQUnits");
    fdf.field("lb", "WeightUnits");
    fdf.field("lb-in^2", "WR2Units");
    fdf.field(wholeOrBlank(session.MotorHP), "MotorHP");
    fdf.field(state.MaxTorqueText, "MaxTQ");
    fdf.field(state.PeakTorqueText, "PeakTQ");
    fdf.field(LeftDotRight(state.TotalWeight, 1), "Weight");
    fdf.field(LeftDotRight(state.TotalWR2, 1), "WR2");
    return;
  }
  // The catalogue's ratings are digits only; were one ever not a number, it is
  // printed as it stands rather than as a made-up 0.
  const auto newtonMetres = [&](const std::string& inLb) {
    const auto value = LocaleToNumber(inLb, markers);
    return value ? whole(*value * kNmPerInLb) : inLb;
  };
  fdf.field("N-m", "TQUnits");
  fdf.field("kg", "WeightUnits");
  fdf.field("kg-m^2", "WR2Units");
  fdf.field(whole(session.MotorHP / kKwPerHp), "MotorHP");
  fdf.field(newtonMetres(state.MaxTorqueText), "MaxTQ");
  fdf.field(newtonMetres(state.PeakTorqueText), "PeakTQ");
  fdf.field(LeftDotRight(state.TotalWeight * kKgPerLb, 1), "Weight");
  fdf.field(LeftDotRight(state.TotalWR2 * kKgM2PerLbIn2, 4), "WR2");
}

// Note places 1 to 4 print notes 1 to 4; the fifth place carries note 5 and
// every later note, joined by single spaces, so no note is dropped.
void writeNotes(FdfBuilder& fdf, const SelectionState& state) {
  const auto& notes = state.Notes;
  for (size_t i = 0; i < 4; ++i) {
    fdf.field(i < notes.size() ? notes[i] : std::string{}, "Note" + std::to_string(i + 1));
  }
  std::string last;
  for (size_t i = 4; i < notes.size(); ++i) {
    if (notes[i].empty()) continue;
    if (!last.empty()) last += ' ';
    last += notes[i];
  }
  fdf.field(last, "Note5");
}

}  // namespace

std::string LeftDotRight(double ldrValue, int16_t DecPlc) {
  if (DecPlc < 1 || DecPlc > 4) return {};
  return FixedText(ldrValue, DecPlc, ".", false);
}

std::string FDFText(const Session& session, const SelectionState& state, const Services& services) {
  const LocaleMarkers markers = services.localeMarkers();
  FdfBuilder fdf;
  fdf.line("%FDF-1.2");
  fdf.line("1 0 obj");
  fdf.line("<</FDF <</Fields");
  fdf.line("[");
  fdf.field(services.todayText(), "Date");
  fdf.field(kCopyrightNotice, "Copywright");
  fdf.field(session.CustName, "txtCustName");
  fdf.field(session.Location, "txtCustLocation");
  fdf.field(session.PhoneNo, "CustPhone");
  fdf.field(session.CustPO, "txtCustPO");
  fdf.field(session.DBSEUnits, "DBSEUnits");
  fdf.field(LeftDotRight(session.ServiceFactor, 1), "ServiceFactor");
  fdf.field(session.MotorPowerUnits, "PowerUnits");
  fdf.field(session.SpeedType, "SpeedType");
  if (session.SpeedType == "Single") {
    fdf.field(whole(session.MotorSpeed), "MotorSpeed");
  } else if (session.SpeedType == "Two Speed" || session.SpeedType == "Variable") {
    fdf.field(whole(session.MotorSpeed) + " / " + whole(session.SpeedRangeLow), "MotorSpeed");
  }
  if (session.NoStarts < 1) {
    fdf.field("TBD", "NoOfStarts");
  } else {
    fdf.fieldTight(std::to_string(session.NoStarts), "NoOfStarts");
  }
  fdf.fieldTight(whole(state.BladePassFreq), "BladePass");
  fdf.fieldTight(session.FanBlades < 1 ? std::string("TBD") : std::to_string(session.FanBlades), "NoBlades");
  fdf.fieldTight(whole(session.FanSpeed), "FanSpeed");
  if (state.CritSpeed != 0) {
    fdf.fieldTight(whole(state.CritSpeed), "CriticalSpeed");
    fdf.field(state.ModelPrefix + TubeDesignation(session.TubeIndex), "PartNum");
  } else {
    fdf.fieldTight("C.F.", "CriticalSpeed");
    fdf.field("Contact Factory", "PartNum");
  }
  // The one figure of the sheet in the machine's own decimal form.
  fdf.fieldTight(FixedText(state.CalcSF, 1, markers.decimal, false), "CalcSF");
  fdf.field(state.BoltSize, "txtBoltSize");
  fdf.field("SIZE " + std::to_string(session.SeriesCode), "txtDSSize");
  fdf.field("CUSTOMER GENERATED", "txtDWGNO");
  fdf.field(state.FlexDiscPN, "txtFlexDiscPN");
  const bool seriesIndexed = session.SeriesCode >= 0 && static_cast<size_t>(session.SeriesCode) < state.FlexThickText.size();
  fdf.field(seriesIndexed ? state.FlexThickText[static_cast<size_t>(session.SeriesCode)] : std::string{}, "txtFlexT");
  fdf.field(session.DriveKW.empty() ? std::string("TBD") : session.DriveKW, "txtGearHubKW");
  fdf.field(state.HexNutSize, "txtHexNutSize");
  fdf.field(state.HWKitPN, "txtHWKitPN");
  fdf.field(session.MotorKW.empty() ? std::string("TBD") : session.MotorKW, "txtMotorHubKW");
  fdf.field(std::to_string(session.Quantity), "txtQuantity");
  fdf.field(state.SetScrewSize, "txtSetScrew");
  writeLengths(fdf, session, state);
  writeShaft(fdf,
             {state.DriveHubOut, session.DriveBore, session.DriveBoreUnits, session.DriveShaftText, "GearShaftUnits",
              "txtGearBore", "GearShaftDiameter", "txtGearHubPN"},
             session.SeriesCode, state);
  writeShaft(fdf,
             {state.MotorHubOut, session.MotorBore, session.MotorBoreUnits, session.MotorShaftText, "MotorShaftUnits",
              "txtMotorBore", "MotorShaft", "txtMotorHubPN"},
             session.SeriesCode, state);
  fdf.field("QST " + std::to_string(session.SeriesCode) + " " + wholeOrBlank(100 * state.TubeOD) +
                (state.TubeMaterialCode != 0 ? "C" : "H"),
            "txtSpacerTubePN");
  fdf.field(state.WasherSize, "txtWasherSize");
  writeUnitsAndRatings(fdf, session, state, markers);
  writeNotes(fdf, state);
  fdf.field("Version " + session.VersionText, "Version");
  fdf.field(services.todayText(), "txtDate");
  fdf.line("]");
  fdf.line(std::string("/F (") + kFormFileName + ")");
  fdf.line(">>");
  fdf.line(">> endobj");
  fdf.line("trailer");
  fdf.line("<</Root 1 0 R>>");
  fdf.line("%%EOF");
  return fdf.take();
}

bool WriteFDFFile(const Session& session, const SelectionState& state, Services& services) {
  const std::string path = programFile(services, kQuoteFileName);
  const std::string bytes = FDFText(session, state, services);
  std::string reason;
  if (WriteWholeFile(path, bytes, PathKind::ProgramName, reason)) return true;
  services.showMessage("The quote file " + ShowPath(path) + " could not be written: " + reason + ".", Buttons::Ok, Icon::Warning);
  return false;
}

}  // namespace korvash
