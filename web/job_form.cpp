#include "web/job_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/entry/ds_data.h"
#include "core/entry/entry_lists.h"
#include "core/entry/field_rules.h"
#include "core/entry/motor_data.h"
#include "core/entry/numeric_entry.h"
#include "core/files/session_file.h"
#include "core/front/front_rules.h"
#include "core/job/field_limits.h"

namespace korvash::web {
namespace {

using json = nlohmann::ordered_json;

// How a field is typed or picked in its window.
enum class Kind {
  Text,     // a text box that takes any text
  Whole,    // a numeric box without a decimal marker
  Decimal,  // a numeric box with one decimal marker
  Choice,   // a list-only box
  Keyway,   // an editable list that takes the keyway characters
  Flag,     // a check box
};

struct WebField {
  std::string_view name;     // the job record's name
  std::string_view section;  // customer, motor, drive
  std::string_view label;    // the window's caption
  Kind kind;
  SessionLine line;                   // its row in the table of limits
  std::vector<std::string> values{};  // list entries (Choice, Keyway, and the suggestions of two number boxes)
  std::string_view unitsField{};      // the list that gives the number's unit
};

std::vector<std::string> listOf(const auto& entries) { return {entries.begin(), entries.end()}; }

using L = SessionLine;

const std::vector<WebField>& webFields() {
  static const std::vector<WebField> fields = {
      {"CustName", "customer", "Customer Name", Kind::Text, L::CustName},
      {"Location", "customer", "Location", Kind::Text, L::Location},
      {"PhoneNo", "customer", "Phone Number", Kind::Text, L::PhoneNo},
      {"CustPO", "customer", "PO or Reference Number", Kind::Text, L::CustPO},
      {"Quantity", "customer", "Number of Driveshafts", Kind::Whole, L::Quantity},
      {"ServiceFactor", "customer", "Service Factor", Kind::Decimal, L::ServiceFactor, ServiceFactorList(false)},
      {"RFQ", "customer", "Request for Quotation (TBD / RFQ)", Kind::Flag, L::RFQ},
      {"MotorHP", "motor", "Motor Power", Kind::Whole, L::MotorHP, {}, "MotorPowerUnits"},
      {"MotorPowerUnits", "motor", "Power Units", Kind::Choice, L::MotorPowerUnits, listOf(kPowerUnitList)},
      {"SpeedType", "motor", "Speed Type", Kind::Choice, L::SpeedType, listOf(kSpeedTypeList)},
      {"MotorSpeed", "motor", "Motor Speed", Kind::Whole, L::MotorSpeed, listOf(kMotorSpeedList)},
      {"SpeedRangeLow", "motor", "Low Speed", Kind::Whole, L::SpeedRangeLow},
      {"Reversing", "motor", "Reversing", Kind::Flag, L::Reversing},
      {"MotorShaftText", "motor", "Motor Shaft Diameter", Kind::Choice, L::MotorShaftText, listOf(kShaftList)},
      {"CustomMotorShaft", "motor", "Custom Shaft Sizing", Kind::Flag, L::CustomMotorShaft},
      {"MotorBore", "motor", "Custom Motor Shaft Diameter", Kind::Decimal, L::MotorBore, {}, "MotorBoreUnits"},
      {"MotorBoreUnits", "motor", "Diameter Units", Kind::Choice, L::MotorBoreUnits, listOf(kLengthUnitList)},
      {"MotorKW", "motor", "Motor Shaft Keyway Details", Kind::Keyway, L::MotorKW, listOf(kKeywayList)},
      {"NoStarts", "motor", "Number of Starts per Day", Kind::Whole, L::NoStarts},
      {"DBSE", "drive", "Distance Between Shaft Ends", Kind::Decimal, L::DBSE, {}, "DBSEUnits"},
      {"DBSEUnits", "drive", "Span Units", Kind::Choice, L::DBSEUnits, listOf(kLengthUnitList)},
      {"FanBlades", "drive", "Number of Blades on Fan", Kind::Whole, L::FanBlades},
      {"FanSpeed", "drive", "Fan Speed", Kind::Decimal, L::FanSpeed},
      {"Ratio", "drive", "Drive Ratio", Kind::Decimal, L::Ratio},
      {"DriveShaftText", "drive", "Gear Drive Input Shaft Diameter", Kind::Choice, L::DriveShaftText,
       listOf(kShaftList)},
      {"CustomDriveShaft", "drive", "Custom Shaft Sizing", Kind::Flag, L::CustomDriveShaft},
      {"DriveBore", "drive", "Custom Gear Drive Shaft Diameter", Kind::Decimal, L::DriveBore, {}, "DriveBoreUnits"},
      {"DriveBoreUnits", "drive", "Diameter Units", Kind::Choice, L::DriveBoreUnits, listOf(kLengthUnitList)},
      {"DriveKW", "drive", "Gear Drive Shaft Keyway Details", Kind::Keyway, L::DriveKW, listOf(kKeywayList)},
  };
  return fields;
}

const WebField* findField(std::string_view name) {
  for (const auto& field : webFields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// What the program means by the fields a customer most often asks about.
std::string_view helpOf(std::string_view name) {
  if (name == "DBSE") {
    return "The span: the distance from the end of the motor shaft to the end of the gear drive's input shaft, "
           "which the driveshaft bridges. It sets the tube's length, and so its critical speed.";
  }
  if (name == "ServiceFactor") {
    return "The factor on the motor's torque that the couplings are sized for: 2.0 is usual, and 10 or more "
           "starts a day set it to 2.5. The result also shows the service factor the selected driveshaft "
           "reaches.";
  }
  if (name == "MotorKW" || name == "DriveKW") {
    return "The keyway cut in the shaft, width x depth (1/4 x 1/8 in, 6 x 2.8 mm): the hub is cut to match. "
           "Pick TBD / RFQ when it is not known yet.";
  }
  if (name == "RFQ") {
    return "A request for quotation: what only an order needs (shaft diameters, keyways, starts per day) may "
           "stay open and reads TBD / RFQ on the sheet.";
  }
  if (name == "Ratio") {
    return "The gear drive's reduction, n for n:1: the motor speed divided by the fan speed. Type the ratio or "
           "the fan speed; the other is worked out from the motor speed.";
  }
  return {};
}

// What a selection cannot run without (the main window's two done flags).
bool isRequired(std::string_view name) {
  return name == "MotorHP" || name == "MotorSpeed" || name == "DBSE" || name == "FanBlades" ||
         name == "FanSpeed" || name == "Ratio";
}

inline constexpr std::string_view kSupplyKey = "supply_hz";
inline constexpr std::string_view kMinSpeedKey = "min_speed_pct";

// How many of the limit's unit one of the list's unit is.
double unitFactor(std::string_view unit) {
  if (unit == kKilowatts) return kHpPerKw;
  if (unit == kMillimetres) return 1 / kMmPerInch;
  return 1;
}

// A value in the table's unit (hp, in) in the unit of the list: 250 in is
// 6350 mm exactly, as 250 x 25.4 is and 250 / (1 / 25.4) is not.
double inUnit(double value, std::string_view unit) {
  if (unit == kKilowatts) return value / kHpPerKw;
  if (unit == kMillimetres) return value * kMmPerInch;
  return value;
}

std::string kindName(Kind kind) {
  switch (kind) {
    case Kind::Text: return "text";
    case Kind::Whole: return "whole";
    case Kind::Decimal: return "decimal";
    case Kind::Choice: return "choice";
    case Kind::Keyway: return "keyway";
    case Kind::Flag: return "flag";
  }
  return "text";
}

// The data windows' own ceilings, within the table of limits: beyond them a
// window sends the customer to the company. Each is in the unit the value
// is typed in; the span's holds in inches whatever unit it was typed in.
constexpr double kWindowLargestPower = 375;        // in the unit shown
constexpr double kWindowFastestMotor = 2000;       // rpm
constexpr double kWindowLargestBoreInches = 4;     // typed in inches
constexpr double kWindowLargestBoreMm = 100;       // typed in millimetres
constexpr double kWindowLongestSpanInches = 250;   // in
constexpr double kWindowMostBlades = 49;           // 50 is refused
constexpr double kWindowFastestFan = 1000;         // rpm
constexpr double kWindowLargestRatio = 50;
// The window leaves the record alone for 10000 starts a day or more.
constexpr double kWindowMostStarts = 9999;

// What a number box takes, in the unit it is typed in: the window's rule
// within the table of limits, and, where a value is worked out from the
// motor speed, within the limits of the value worked out.
struct BoxRange {
  double lowest = 0;
  double floor = 0;   // the smallest value other than 0 where 0 stands for "not entered"; 0: none
  double highest = 0;
  bool zero = true;   // 0 is taken (with a floor)
  bool whole = false;
  std::string unit;   // "hp", "kW", "in", "mm", "rpm", or empty
  std::string note;   // a condition the bounds do not say
  bool contactAbove = false;  // beyond the highest the window sends the customer to the company
};

// A bound as the customer reads it: at most four decimals, rounded into the
// range so that the text never allows what the rule refuses.
double inward(double value, bool up, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) < 1e-6 * std::max(1.0, std::fabs(scaled))) return nearest / scale;
  return (up ? std::ceil(scaled) : std::floor(scaled)) / scale;
}

std::string plainText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// The bounds as the range's text shows them (whole boxes: whole numbers).
double shownLow(const BoxRange& r, double value) { return inward(value, true, r.whole ? 0 : 4); }
double shownHigh(const BoxRange& r, double value) { return inward(value, false, r.whole ? 0 : 4); }

std::string rangeText(const BoxRange& r) {
  const std::string number = r.whole ? "a whole number" : "a number";
  const std::string unit = r.unit.empty() ? "" : " " + r.unit;
  std::string text;
  if (r.floor > 0) {
    const double low = shownLow(r, r.floor), high = shownHigh(r, r.highest);
    if (low > high) {
      text = r.zero ? "0" : "no value";
    } else {
      text = (r.zero ? "0, or " : "") + number + " from " + plainText(low) + " to " + plainText(high) + unit;
    }
  } else {
    text = number + " from " + plainText(shownLow(r, r.lowest)) + " to " + plainText(shownHigh(r, r.highest)) + unit;
  }
  if (!r.note.empty()) text += " (" + r.note + ")";
  return text;
}

std::string unitName(std::string_view unit) {
  if (unit == kHorsepower) return "hp";
  return std::string(unit);
}

// The range of a number field typed in the given unit (empty: the field's
// only unit). With the record the motor speed entered so far narrows the
// values worked out from it, as the window's rules do when the box is left;
// without it the range is the one a fresh form shows.
BoxRange rangeOf(const WebField& field, std::string_view unit, const Session* session) {
  const FieldLimit& table = LimitOf(field.line);
  BoxRange r;
  r.lowest = inUnit(table.lowest, unit);
  r.floor = inUnit(table.floor, unit);
  r.highest = inUnit(table.highest, unit);
  r.whole = field.kind == Kind::Whole;
  r.unit = unit.empty() ? std::string(table.unit) : unitName(unit);
  const double motorSpeed = session ? session->MotorSpeed : 0;
  const std::string_view name = field.name;
  auto cap = [&](double ceiling) { r.highest = std::min(r.highest, ceiling); };
  if (name == "MotorHP") {
    cap(kWindowLargestPower);
    r.contactAbove = true;
  } else if (name == "MotorSpeed") {
    cap(kWindowFastestMotor);
    r.contactAbove = true;
  } else if (name == "SpeedRangeLow") {
    if (session) {
      cap(motorSpeed);
    } else {
      cap(kWindowFastestMotor);
    }
    r.note = "not above the motor speed";
  } else if (name == "MotorBore") {
    cap(unit == kMillimetres ? kWindowLargestBoreMm : kWindowLargestBoreInches);
    r.contactAbove = true;
  } else if (name == "DriveBore") {
    r.contactAbove = true;
  } else if (name == "DBSE") {
    cap(inUnit(kWindowLongestSpanInches, unit));
    r.contactAbove = true;
  } else if (name == "NoStarts") {
    cap(kWindowMostStarts);
  } else if (name == "FanBlades") {
    cap(kWindowMostBlades);
    r.contactAbove = true;
  } else if (name == "FanSpeed") {
    cap(kWindowFastestFan);
    r.contactAbove = true;
    if (motorSpeed > 0) {
      // The ratio worked out from the motor speed must be one the ratio box
      // takes, and a standing fan has no ratio.
      const FieldLimit& ratio = LimitOf(SessionLine::Ratio);
      r.zero = false;
      r.floor = std::max({r.floor, r.lowest, motorSpeed / ratio.highest});
      if (ratio.floor > 0) cap(motorSpeed / ratio.floor);
    }
  } else if (name == "Ratio") {
    cap(kWindowLargestRatio);
    r.contactAbove = true;
    if (motorSpeed > 0) {
      const FieldLimit& fan = LimitOf(SessionLine::FanSpeed);
      r.zero = false;
      r.floor = std::max({r.floor, r.lowest, motorSpeed / fan.highest});
      if (fan.floor > 0) cap(motorSpeed / fan.floor);
    }
  }
  return r;
}

// The unit a number field's value is typed in, as the record holds it.
std::string_view unitOf(const WebField& field, const Session& s) {
  if (field.unitsField == "MotorPowerUnits") return s.MotorPowerUnits;
  if (field.unitsField == "DBSEUnits") return s.DBSEUnits;
  if (field.unitsField == "MotorBoreUnits") return s.MotorBoreUnits;
  if (field.unitsField == "DriveBoreUnits") return s.DriveBoreUnits;
  return {};
}

std::string choiceText(const WebField& field) {
  std::string list;
  for (const auto& entry : field.values) list += (list.empty() ? "one of \"" : ", \"") + entry + "\"";
  return list;
}

constexpr std::string_view kKeywayAllowed = "a keyway from the list, or its width x depth in digits, x, /, in, mm";

// What a field takes as the schema shows it, without a record.
std::string staticAllowed(const WebField& field) {
  if (field.kind == Kind::Choice) return choiceText(field);
  if (field.kind == Kind::Keyway) return std::string(kKeywayAllowed);
  if (field.kind == Kind::Text) return AllowedText(LimitOf(field.line)) + " on one line";
  return AllowedText(LimitOf(field.line));
}

json rangeJson(const BoxRange& r) {
  json limit = {{"lowest", r.lowest}, {"highest", r.highest}, {"unit", r.unit}, {"whole", r.whole}};
  if (r.floor > 0) {
    limit["floor"] = r.floor;
    limit["zero"] = r.zero;
  }
  limit["allowed"] = rangeText(r);
  limit["message"] = "Please enter " + rangeText(r) + ".";
  return limit;
}

// A refused job: the reason travels as an exception from deep inside the
// entry order to the one place that turns it into the answer.
struct Refused {
  JobRefusal refusal;
};
struct Malformed {
  std::string reason;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

class Entry {
 public:
  Entry(const json& job, Session& session, WebServices& services)
      : job_(job), session_(session), services_(services) {}

  bool has(std::string_view name) const { return job_.contains(std::string(name)); }

  // The value of a typed or picked field as its box would hold it.
  std::string text(std::string_view name) const {
    const json& value = job_.at(std::string(name));
    if (value.is_string()) return value.get<std::string>();
    const WebField& field = *findField(name);
    if ((field.kind == Kind::Whole || field.kind == Kind::Decimal) && value.is_number()) {
      // A JSON number stands for the shortest text that reads back to it.
      if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
      return RoundTripText(value.get<double>(), kPeriodLocale);
    }
    throw Malformed{std::string(name) + " must be " + (field.kind == Kind::Text ? "a string" : "a string or number")};
  }

  bool flag(std::string_view name) const {
    const json& value = job_.at(std::string(name));
    if (!value.is_boolean()) throw Malformed{std::string(name) + " must be true or false"};
    return value.get<bool>();
  }

  // The value is refused: what the rule that refused it takes, in the unit
  // the customer chose, and what the window said.
  [[noreturn]] void refuse(std::string_view name, const std::string& value, size_t messagesBefore,
                           std::string closedBecause = {}) const {
    const WebField& field = *findField(name);
    JobRefusal refusal{std::string(name), std::string(field.label), value, {}, {}, {}};
    const auto& messages = services_.messages();
    if (messages.size() > messagesBefore) refusal.message = messages.back().text;
    std::string advice;
    bool comma = false;
    if (!closedBecause.empty()) {
      refusal.allowed = "no value " + closedBecause;
    } else if (field.kind == Kind::Whole || field.kind == Kind::Decimal) {
      const BoxRange range = rangeOf(field, unitOf(field, session_), &session_);
      refusal.allowed = rangeText(range);
      const std::string typed = trimmed(value);
      if (typed.find(',') != std::string::npos) {
        comma = true;
      } else if (const auto number = LocaleToNumber(typed, services_.localeMarkers());
                 number && range.contactAbove && *number > range.highest) {
        advice = " Beyond that, contact Tervane Gear Company for this special application.";
      }
    } else {
      refusal.allowed = staticAllowed(field);
    }
    // The service reads numbers as the C locale does: a comma is neither a
    // decimal marker nor a group separator there.
    refusal.detail = std::string(field.label) +
                     (comma ? ": use a period as the decimal marker, without digit grouping (120.5, 1000)."
                            : ": please enter " + refusal.allowed + "." + advice);
    throw Refused{refusal};
  }

  // The text of a plain text box: any text a box holds.
  std::string plainText(std::string_view name) const {
    const std::string value = text(name);
    if (!TextAllowed(value) || value.find_first_of("\r\n") != std::string::npos) refuse(name, value, messageCount());
    return value;
  }

  // A number typed key by key through the window's key filter: a key the
  // filter refuses refuses the value. Spaces around the number are no part
  // of it: a box would never hold them, and a customer does not see them.
  std::string typedNumber(std::string_view name) const {
    const WebField& field = *findField(name);
    const std::string sent = text(name);
    const std::string value = trimmed(sent);
    const size_t before = messageCount();
    if (!TextAllowed(sent)) refuse(name, sent, before);
    std::string box;
    for (const char c : value) {
      const auto code = static_cast<unsigned char>(c);
      int16_t key = static_cast<int16_t>(code);
      if (code < 32 || code > 126 || FilterNumericKey(box, key, field.kind == Kind::Decimal, services_) == 0) {
        refuse(name, sent, before);
      }
      box += c;
    }
    return value;
  }

  std::string keyway(std::string_view name) const {
    const WebField& field = *findField(name);
    const std::string value = text(name);
    for (const auto& entry : field.values) {
      if (entry == value) return value;  // picked from the list
    }
    const size_t before = messageCount();
    std::string box;
    for (const char c : value) {
      const auto code = static_cast<unsigned char>(c);
      int16_t key = static_cast<int16_t>(code);
      if (code < 32 || code > 126 || FilterKeywayKey(box, key, services_) == 0) refuse(name, value, before);
      box += c;
    }
    if (!TextAllowed(value)) refuse(name, value, before);
    return value;
  }

  std::string choice(std::string_view name) const {
    const WebField& field = *findField(name);
    const std::string value = text(name);
    for (const auto& entry : field.values) {
      if (entry == value) return value;
    }
    refuse(name, value, messageCount());
  }

  // A box's rule left it emptied: the value is refused.
  void check(BoxAction action, std::string_view name, const std::string& value, size_t before) const {
    if (action != BoxAction::Keep) refuse(name, value, before);
  }

  size_t messageCount() const { return services_.messages().size(); }

 private:
  const json& job_;
  Session& session_;
  WebServices& services_;
};

void enterCustomer(const Entry& in, Session& s, WebServices& services) {
  for (auto [name, target] : {std::pair{"CustName", &s.CustName}, {"Location", &s.Location},
                              {"PhoneNo", &s.PhoneNo}, {"CustPO", &s.CustPO}}) {
    if (in.has(name)) *target = in.plainText(name);
  }
  if (in.has("Quantity")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("Quantity");
    if (const auto quantity = QuantityFromText(value, services)) {
      s.Quantity = *quantity;
    } else if (!value.empty()) {
      in.refuse("Quantity", in.text("Quantity"), before);
    }
  }
  if (in.has("ServiceFactor")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("ServiceFactor");
    if (const auto factor = ServiceFactorFromText(value, services)) {
      s.ServiceFactor = *factor;
    } else if (!value.empty()) {
      in.refuse("ServiceFactor", in.text("ServiceFactor"), before);
    }
  }
  if (in.has("RFQ")) s.RFQ = in.flag("RFQ");
}

// The motor data window, from its load to "Done", in its tab order. A unit is
// picked before its number is typed, so that the number is read, and checked,
// in the unit the user chose.
void enterMotor(const Entry& in, Session& s, WebServices& services) {
  const LocaleMarkers markers = services.localeMarkers();
  if (s.RFQ && s.MotorKW.empty()) s.MotorKW = kRfqText;
  bool lowSpeedOpen = PickSpeedType(s, s.SpeedType);

  if (in.has("MotorPowerUnits")) PickMotorPowerUnits(s, markers, in.choice("MotorPowerUnits"), {});
  if (in.has("MotorHP")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("MotorHP");
    in.check(LeaveMotorPower(s, services, value), "MotorHP", in.text("MotorHP"), before);
  }
  if (in.has("SpeedType")) {
    const std::string type = in.choice("SpeedType");
    lowSpeedOpen = PickSpeedType(s, type);
    s.SpeedType = type;
  }
  if (in.has("MotorSpeed")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("MotorSpeed");
    in.check(LeaveMotorSpeed(s, services, value), "MotorSpeed", in.text("MotorSpeed"), before);
  }
  if (in.has("SpeedRangeLow")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("SpeedRangeLow");
    // A single-speed motor's low-speed box is closed.
    if (!lowSpeedOpen && !value.empty()) {
      in.refuse("SpeedRangeLow", in.text("SpeedRangeLow"), before, "for a single-speed motor");
    }
    if (lowSpeedOpen) in.check(LeaveSpeedRangeLow(s, services, value), "SpeedRangeLow", in.text("SpeedRangeLow"), before);
  }
  if (in.has("Reversing")) s.Reversing = in.flag("Reversing");

  const bool custom = in.has("CustomMotorShaft") && in.flag("CustomMotorShaft");
  if (custom) {
    SetCustomMotorShaft(s, true, false);
    const size_t before = in.messageCount();
    if (in.has("MotorBoreUnits") &&
        PickMotorBoreUnits(s, markers, in.choice("MotorBoreUnits"), {})) {
      in.refuse("MotorBoreUnits", in.text("MotorBoreUnits"), before);
    }
    if (in.has("MotorBore")) {
      const std::string value = in.typedNumber("MotorBore");
      in.check(LeaveMotorBore(s, services, value), "MotorBore", in.text("MotorBore"), before);
      if (LeaveMotorBoreUnits(s, services)) in.refuse("MotorBore", in.text("MotorBore"), before);
    }
  } else {
    // The diameter box is closed unless custom sizing is ticked.
    if (in.has("MotorBore") && !trimmed(in.text("MotorBore")).empty()) {
      in.refuse("MotorBore", in.text("MotorBore"), in.messageCount(), "unless CustomMotorShaft is true");
    }
    if (in.has("MotorShaftText")) LeaveMotorShaft(s, in.choice("MotorShaftText"));
  }
  if (in.has("MotorKW")) s.MotorKW = in.keyway("MotorKW");
  if (in.has("NoStarts")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("NoStarts");
    // The window leaves the record alone for a count it cannot mean; the
    // service says so rather than drop the count unseen.
    if (const auto starts = LocaleToNumber(value, markers); starts && *starts > kWindowMostStarts) {
      in.refuse("NoStarts", in.text("NoStarts"), before);
    }
    LeaveNoStarts(s, services, value);
  }
  // The focus back on the main window's button decides the done flag.
  s.MotorDataDone = MotorDataComplete(s);
}

// The gear drive and fan data window, from its load to "Done".
void enterDrive(const Entry& in, Session& s, WebServices& services) {
  const LocaleMarkers markers = services.localeMarkers();
  LoadDriveKeyway(s);
  LoadFanSpeed(s, markers);
  LoadRatio(s, markers);

  if (in.has("DBSEUnits")) PickSpanUnits(s, markers, in.choice("DBSEUnits"), {});
  if (in.has("DBSE")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("DBSE");
    in.check(LeaveSpan(s, services, value), "DBSE", in.text("DBSE"), before);
    if (LeaveSpanUnits(s, services)) in.refuse("DBSE", in.text("DBSE"), before);
  }
  if (in.has("FanBlades")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("FanBlades");
    in.check(LeaveFanBlades(s, services, value), "FanBlades", in.text("FanBlades"), before);
  }
  for (const char* name : {"FanSpeed", "Ratio"}) {
    if (!in.has(name)) continue;
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber(name);
    const SpeedRatioLeave left =
        std::string_view(name) == "FanSpeed" ? LeaveFanSpeed(s, services, value) : LeaveRatio(s, services, value);
    in.check(left.box, name, in.text(name), before);
  }

  const bool custom = in.has("CustomDriveShaft") && in.flag("CustomDriveShaft");
  if (custom) {
    SetCustomDriveShaft(s, true, false);
    const size_t before = in.messageCount();
    if (in.has("DriveBoreUnits") && PickDriveBoreUnits(s, markers, in.choice("DriveBoreUnits"), {})) {
      in.refuse("DriveBoreUnits", in.text("DriveBoreUnits"), before);
    }
    if (in.has("DriveBore")) {
      const std::string value = in.typedNumber("DriveBore");
      in.check(LeaveDriveBore(s, services, value), "DriveBore", in.text("DriveBore"), before);
    }
  } else {
    if (in.has("DriveBore") && !trimmed(in.text("DriveBore")).empty()) {
      in.refuse("DriveBore", in.text("DriveBore"), in.messageCount(), "unless CustomDriveShaft is true");
    }
    if (in.has("DriveShaftText")) LeaveDriveShaft(s, in.choice("DriveShaftText"));
  }
  if (in.has("DriveKW")) s.DriveKW = in.keyway("DriveKW");
  FinishDSData(s);
  s.DSDataDone = DSDataComplete(s);
}

JobRefusal optionRefusal(std::string_view key, const json& value, std::string_view label, std::string allowed) {
  JobRefusal refusal{std::string(key), std::string(label), value.is_string() ? value.get<std::string>() : value.dump(),
                     std::move(allowed), {}, {}};
  refusal.detail = refusal.label + ": please enter " + refusal.allowed + ".";
  return refusal;
}

void readSettings(const json& job, AnalysisSettings& settings) {
  if (const auto it = job.find(kSupplyKey); it != job.end() && !it->is_null()) {
    if (*it == 50 || *it == "50") {
      settings.supply = SupplyChoice::Hz50;
    } else if (*it == 60 || *it == "60") {
      settings.supply = SupplyChoice::Hz60;
    } else if (*it != "") {
      throw Refused{optionRefusal(kSupplyKey, *it, "Supply Frequency", "50 or 60, or nothing to work it out from "
                                                                         "the motor speed")};
    }
  }
  if (const auto it = job.find(kMinSpeedKey); it != job.end() && !it->is_null()) {
    std::optional<double> percent;
    if (it->is_number()) {
      percent = it->get<double>();
    } else if (it->is_string()) {
      percent = LocaleToNumber(trimmed(it->get<std::string>()), kCLocaleMarkers);
    }
    if (!percent || !(*percent >= 0 && *percent <= 100)) {
      throw Refused{optionRefusal(kMinSpeedKey, *it, "Minimum Drive Speed", "a percentage from 0 to 100")};
    }
    settings.minDriveSpeedPercent = *percent;
  }
}

// A number kept in the unit it was typed in, exactly.
std::string exactText(double value) { return RoundTripText(value, kPeriodLocale); }

// A number converted from the unit the record keeps into the unit it was
// typed in: twelve significant digits, so that a value the customer typed
// comes back as typed after the conversion there and back (75 kW is
// 100.575 hp, and 100.575 / 1.341 is 75 to the last digit but one), without
// an exponent.
std::string formText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  double rounded = value;
  std::from_chars(buffer, result.ptr, rounded);
  result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// The typed number of a custom diameter: the text kept beside the diameter
// without its unit.
std::string boreText(const std::string& shaftText) {
  for (std::string_view unit : {" in", " mm"}) {
    if (shaftText.size() > unit.size() && std::string_view(shaftText).substr(shaftText.size() - unit.size()) == unit) {
      return shaftText.substr(0, shaftText.size() - unit.size());
    }
  }
  return exactText(PrefixToNumber(shaftText));
}

}  // namespace

int JsonDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

JobReading EnterJsonJob(std::string_view body, Session& session, WebServices& services) {
  JobReading reading;
  if (body.size() > kMaxBodyBytes) {
    reading.error = "the job is larger than 64 KB";
    return reading;
  }
  // Checked before parsing, so that no nesting can take the parser deep.
  if (JsonDepth(body) > kMaxJsonDepth) {
    reading.error = "the job is nested too deeply";
    return reading;
  }
  // A key given twice would leave the job to whichever copy the parser keeps.
  std::vector<std::set<std::string>> keys;
  std::string duplicate;
  const json job = json::parse(
      body,
      [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
          keys.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
          if (!keys.empty()) keys.pop_back();
        } else if (event == json::parse_event_t::key && !keys.empty() && duplicate.empty()) {
          if (!keys.back().insert(parsed.get<std::string>()).second) duplicate = parsed.get<std::string>();
        }
        return true;
      },
      false);
  if (job.is_discarded()) {
    reading.error = "the job is not valid JSON";
    return reading;
  }
  if (!duplicate.empty()) {
    reading.error = "the field " + nlohmann::json(duplicate).dump() + " is given twice";
    return reading;
  }
  if (!job.is_object()) {
    reading.error = "the job must be a JSON object";
    return reading;
  }
  for (const auto& [key, value] : job.items()) {
    if (key == kSupplyKey || key == kMinSpeedKey) continue;
    if (key == kNoLockoutKey) {
      if (!value.is_boolean() && !value.is_null()) {
        reading.error = key + " must be true or false";
        return reading;
      }
      continue;
    }
    const WebField* field = findField(key);
    if (!field) {
      reading.error = "unknown field " + nlohmann::json(key).dump();
      return reading;
    }
    if (value.is_null()) continue;
    const bool fits = field->kind == Kind::Flag ? value.is_boolean()
                      : (field->kind == Kind::Whole || field->kind == Kind::Decimal)
                          ? value.is_string() || value.is_number()
                          : value.is_string();
    if (!fits) {
      reading.error = key + (field->kind == Kind::Flag ? " must be true or false" : " must be a string");
      return reading;
    }
  }
  // A null stands for a field left alone.
  json given = json::object();
  for (const auto& [key, value] : job.items()) {
    if (!value.is_null()) given[key] = value;
  }
  try {
    readSettings(given, reading.settings);
    if (const auto it = given.find(kNoLockoutKey); it != given.end()) reading.noLockout = it->get<bool>();
    const Entry in(given, session, services);
    enterCustomer(in, session, services);
    reading.texts = {session.CustPO, session.PhoneNo};
    enterMotor(in, session, services);
    enterDrive(in, session, services);
  } catch (const Refused& refused) {
    reading.outcome = JobReading::Outcome::Refused;
    reading.refusal = refused.refusal;
    return reading;
  } catch (const Malformed& malformed) {
    reading.error = malformed.reason;
    return reading;
  }
  reading.outcome = JobReading::Outcome::Entered;
  return reading;
}

JobReading EnterSessionJob(std::string_view body, Session& session, SelectionState& state, WebServices& services) {
  JobReading reading;
  SessionReadError error;
  auto restored = ParseSession(body, session, services.localeMarkers(), error);
  if (!restored) {
    reading.error = "line " + std::to_string(error.line) + " of the session file: " + error.reason;
    if (error.line < 1 || error.line > kLimitLines) return reading;
    // A number the table of limits refuses is a refused value, not a
    // malformed file.
    const FieldLimit& limit = FieldLimits()[static_cast<size_t>(error.line - 1)];
    std::string_view rest = body;
    for (int i = 1; i < error.line && !rest.empty(); ++i) {
      const size_t end = rest.find('\n');
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string line(rest.substr(0, rest.find('\n')));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto number = LocaleToNumber(line, services.localeMarkers());
    if (limit.kind == LineKind::Number && number && !NumberAllowed(limit, *number)) {
      reading.outcome = JobReading::Outcome::Refused;
      const WebField* field = findField(limit.name);
      const std::string label = field ? std::string(field->label) : std::string(limit.name);
      reading.refusal = {std::string(limit.name), label, line, AllowedText(limit), error.reason,
                         "Line " + std::to_string(error.line) + " of the session file (" + label +
                             "): please enter " + AllowedText(limit) + "."};
    }
    return reading;
  }
  session = std::move(*restored);
  reading.texts = PrepareOpenedJob(session, state);
  reading.outcome = JobReading::Outcome::Entered;
  return reading;
}

std::string JobFieldsJson(const Session& s) {
  json job = json::object();
  job["CustName"] = s.CustName;
  job["Location"] = s.Location;
  job["PhoneNo"] = s.PhoneNo;
  job["CustPO"] = s.CustPO;
  if (s.Quantity > 0) job["Quantity"] = std::to_string(s.Quantity);
  if (s.ServiceFactor > 0) job["ServiceFactor"] = exactText(s.ServiceFactor);
  job["RFQ"] = s.RFQ;
  if (!s.MotorPowerUnits.empty()) job["MotorPowerUnits"] = s.MotorPowerUnits;
  if (s.MotorHP > 0) job["MotorHP"] = formText(inUnit(s.MotorHP, s.MotorPowerUnits));
  if (!s.SpeedType.empty()) job["SpeedType"] = s.SpeedType;
  if (s.MotorSpeed > 0) job["MotorSpeed"] = exactText(s.MotorSpeed);
  if (s.SpeedType != kSingleSpeed && s.SpeedRangeLow > 0) job["SpeedRangeLow"] = exactText(s.SpeedRangeLow);
  job["Reversing"] = s.Reversing;
  job["CustomMotorShaft"] = s.CustomMotorShaft;
  if (s.CustomMotorShaft) {
    if (!s.MotorBoreUnits.empty()) job["MotorBoreUnits"] = s.MotorBoreUnits;
    if (s.MotorBore > 0) job["MotorBore"] = boreText(s.MotorShaftText);
  } else if (!s.MotorShaftText.empty()) {
    job["MotorShaftText"] = s.MotorShaftText;
  }
  if (!s.MotorKW.empty()) job["MotorKW"] = s.MotorKW;
  if (s.NoStarts > 0) job["NoStarts"] = std::to_string(s.NoStarts);
  if (!s.DBSEUnits.empty()) job["DBSEUnits"] = s.DBSEUnits;
  if (s.DBSE > 0) job["DBSE"] = formText(inUnit(s.DBSE, s.DBSEUnits));
  if (s.FanBlades > 0) job["FanBlades"] = std::to_string(s.FanBlades);
  // The ratio gives the fan speed again; a fan speed alone stays one.
  if (s.Ratio > 0) {
    job["Ratio"] = exactText(s.Ratio);
  } else if (s.FanSpeed > 0) {
    job["FanSpeed"] = exactText(s.FanSpeed);
  }
  job["CustomDriveShaft"] = s.CustomDriveShaft;
  if (s.CustomDriveShaft) {
    if (!s.DriveBoreUnits.empty()) job["DriveBoreUnits"] = s.DriveBoreUnits;
    if (s.DriveBore > 0) job["DriveBore"] = boreText(s.DriveShaftText);
  } else if (!s.DriveShaftText.empty()) {
    job["DriveShaftText"] = s.DriveShaftText;
  }
  if (!s.DriveKW.empty()) job["DriveKW"] = s.DriveKW;
  return job.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JobSchemaJson() {
  WebServices services;
  Session fresh;
  SelectionState state;
  StartFreshJob(fresh, state, services);

  json sections = json::array();
  const std::pair<std::string_view, std::string_view> titles[] = {
      {"customer", "Customer"}, {"motor", "Motor Data"}, {"drive", "Gear Drive and Fan Data"}};
  for (const auto& [section, title] : titles) {
    json fields = json::array();
    for (const auto& field : webFields()) {
      if (field.section != section) continue;
      const FieldLimit& limit = LimitOf(field.line);
      json entry = {{"name", field.name}, {"label", field.label}, {"kind", kindName(field.kind)}};
      if (!field.values.empty()) entry["values"] = field.values;
      if (limit.kind == LineKind::Number) {
        // What refuses a value: the window's rule within the table of
        // limits, in the unit a fresh job starts with, and in every unit
        // the field takes.
        const WebField* units = field.unitsField.empty() ? nullptr : findField(field.unitsField);
        const std::string_view startUnit = units ? unitOf(field, fresh) : std::string_view{};
        entry["limit"] = rangeJson(rangeOf(field, startUnit, nullptr));
        if (units) {
          json byUnit = json::object();
          for (const auto& unit : units->values) byUnit[unit] = rangeJson(rangeOf(field, unit, nullptr));
          entry["limits"] = byUnit;
        }
      } else if (limit.kind == LineKind::Text) {
        entry["limit"] = {{"longest", kLongestText}, {"allowed", staticAllowed(field)}};
      }
      if (!field.unitsField.empty()) entry["units_field"] = field.unitsField;
      if (field.kind == Kind::Choice && (field.values.front() == kInches || field.values.front() == kHorsepower)) {
        json units = json::array();
        for (const auto& unit : field.values) units.push_back({{"name", unit}, {"factor", unitFactor(unit)}});
        entry["units"] = units;
      }
      if (isRequired(field.name)) {
        entry["required"] = true;
        if (field.name == "FanSpeed") entry["required_unless"] = "Ratio";
        if (field.name == "Ratio") entry["required_unless"] = "FanSpeed";
      }
      if (const std::string_view help = helpOf(field.name); !help.empty()) entry["help"] = help;
      // What a fresh job holds, as its list shows it.
      if (field.name == "ServiceFactor") entry["default"] = ServiceFactorText(fresh.ServiceFactor, kPeriodLocale);
      if (field.name == "SpeedType") entry["default"] = fresh.SpeedType;
      if (field.name == "MotorPowerUnits") entry["default"] = fresh.MotorPowerUnits;
      if (field.name == "MotorBoreUnits") entry["default"] = fresh.MotorBoreUnits;
      if (field.name == "DBSEUnits") entry["default"] = fresh.DBSEUnits;
      if (field.name == "DriveBoreUnits") entry["default"] = fresh.DriveBoreUnits;
      fields.push_back(entry);
    }
    sections.push_back({{"name", section}, {"title", title}, {"fields", fields}});
  }
  json options = json::array();
  options.push_back({{"name", kNoLockoutKey},
                     {"label", "Select shaft with no lockout speed"},
                     {"kind", "flag"},
                     {"help", "Enlarge the tube until no lockout speed lies below the running speed; the run ends "
                              "at Tube Limit when no tube manages it. Not kept in a session file."}});
  json analysisOptions = json::array();
  analysisOptions.push_back({{"name", kSupplyKey}, {"label", "Supply Frequency"}, {"kind", "choice"},
                             {"values", {"", "50", "60"}}, {"unit", "Hz"},
                             {"help", "The supply the motor runs on, for the drive output frequencies; empty: worked "
                                      "out from the motor speed."}});
  analysisOptions.push_back({{"name", kMinSpeedKey}, {"label", "Minimum Drive Speed"}, {"kind", "decimal"},
                             {"limit", {{"lowest", 0}, {"highest", 100}, {"unit", "%"},
                                        {"allowed", "a percentage from 0 to 100"}}},
                             {"default", AnalysisSettings{}.minDriveSpeedPercent},
                             {"help", "The lowest speed a variable drive runs at, in percent of the motor's "
                                      "nameplate speed."}});
  const json schema = {{"version", BuildVersionText(services.programVersion())},
                       {"sections", sections},
                       {"options", options},
                       {"analysis_options", analysisOptions},
                       {"session_content_type", "application/x-korvash-session"}};
  return schema.dump();
}

}  // namespace korvash::web
