#include "web/job_form.h"

#include <functional>
#include <optional>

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

inline constexpr std::string_view kSupplyKey = "supply_hz";
inline constexpr std::string_view kMinSpeedKey = "min_speed_pct";

// How many of the limit's unit one of the list's unit is.
double unitFactor(std::string_view unit) {
  if (unit == kKilowatts) return kHpPerKw;
  if (unit == kMillimetres) return 1 / kMmPerInch;
  return 1;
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

// A refused job: the reason travels as an exception from deep inside the
// entry order to the one place that turns it into the answer.
struct Refused {
  JobRefusal refusal;
};
struct Malformed {
  std::string reason;
};

class Entry {
 public:
  Entry(const json& job, WebServices& services) : job_(job), services_(services) {}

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

  [[noreturn]] void refuse(std::string_view name, const std::string& value, size_t messagesBefore) const {
    const WebField& field = *findField(name);
    JobRefusal refusal{std::string(name), value, allowedText(field), {}};
    const auto& messages = services_.messages();
    if (messages.size() > messagesBefore) refusal.message = messages.back().text;
    throw Refused{refusal};
  }

  static std::string allowedText(const WebField& field) {
    if (field.kind == Kind::Choice) {
      std::string list;
      for (const auto& entry : field.values) list += (list.empty() ? "one of \"" : ", \"") + entry + "\"";
      return list;
    }
    if (field.kind == Kind::Keyway) return "a keyway from the list, or its width x depth in digits, x, /, in, mm";
    return AllowedText(LimitOf(field.line));
  }

  // The text of a plain text box: any text a box holds.
  std::string plainText(std::string_view name) const {
    const std::string value = text(name);
    if (!TextAllowed(value) || value.find_first_of("\r\n") != std::string::npos) refuse(name, value, messageCount());
    return value;
  }

  // A number typed key by key through the window's key filter: a key the
  // filter refuses refuses the value.
  std::string typedNumber(std::string_view name) const {
    const WebField& field = *findField(name);
    const std::string value = text(name);
    const size_t before = messageCount();
    if (!TextAllowed(value)) refuse(name, value, before);
    std::string box;
    for (const char c : value) {
      const auto code = static_cast<unsigned char>(c);
      int16_t key = static_cast<int16_t>(code);
      if (code < 32 || code > 126 || FilterNumericKey(box, key, field.kind == Kind::Decimal, services_) == 0) {
        refuse(name, value, before);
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
      in.refuse("Quantity", value, before);
    }
  }
  if (in.has("ServiceFactor")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("ServiceFactor");
    if (const auto factor = ServiceFactorFromText(value, services)) {
      s.ServiceFactor = *factor;
    } else if (!value.empty()) {
      in.refuse("ServiceFactor", value, before);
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
    in.check(LeaveMotorPower(s, services, value), "MotorHP", value, before);
  }
  if (in.has("SpeedType")) {
    const std::string type = in.choice("SpeedType");
    lowSpeedOpen = PickSpeedType(s, type);
    s.SpeedType = type;
  }
  if (in.has("MotorSpeed")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("MotorSpeed");
    in.check(LeaveMotorSpeed(s, services, value), "MotorSpeed", value, before);
  }
  if (in.has("SpeedRangeLow")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("SpeedRangeLow");
    // A single-speed motor's low-speed box is closed.
    if (!lowSpeedOpen && !value.empty()) in.refuse("SpeedRangeLow", value, before);
    if (lowSpeedOpen) in.check(LeaveSpeedRangeLow(s, services, value), "SpeedRangeLow", value, before);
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
      in.check(LeaveMotorBore(s, services, value), "MotorBore", value, before);
      if (LeaveMotorBoreUnits(s, services)) in.refuse("MotorBore", value, before);
    }
  } else {
    // The diameter box is closed unless custom sizing is ticked.
    if (in.has("MotorBore") && !in.text("MotorBore").empty()) {
      in.refuse("MotorBore", in.text("MotorBore"), in.messageCount());
    }
    if (in.has("MotorShaftText")) LeaveMotorShaft(s, in.choice("MotorShaftText"));
  }
  if (in.has("MotorKW")) s.MotorKW = in.keyway("MotorKW");
  if (in.has("NoStarts")) LeaveNoStarts(s, services, in.typedNumber("NoStarts"));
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
    in.check(LeaveSpan(s, services, value), "DBSE", value, before);
    if (LeaveSpanUnits(s, services)) in.refuse("DBSE", value, before);
  }
  if (in.has("FanBlades")) {
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber("FanBlades");
    in.check(LeaveFanBlades(s, services, value), "FanBlades", value, before);
  }
  for (const char* name : {"FanSpeed", "Ratio"}) {
    if (!in.has(name)) continue;
    const size_t before = in.messageCount();
    const std::string value = in.typedNumber(name);
    const SpeedRatioLeave left =
        std::string_view(name) == "FanSpeed" ? LeaveFanSpeed(s, services, value) : LeaveRatio(s, services, value);
    in.check(left.box, name, value, before);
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
      in.check(LeaveDriveBore(s, services, value), "DriveBore", value, before);
    }
  } else {
    if (in.has("DriveBore") && !in.text("DriveBore").empty()) {
      in.refuse("DriveBore", in.text("DriveBore"), in.messageCount());
    }
    if (in.has("DriveShaftText")) LeaveDriveShaft(s, in.choice("DriveShaftText"));
  }
  if (in.has("DriveKW")) s.DriveKW = in.keyway("DriveKW");
  FinishDSData(s);
  s.DSDataDone = DSDataComplete(s);
}

void readSettings(const json& job, AnalysisSettings& settings) {
  if (const auto it = job.find(kSupplyKey); it != job.end() && !it->is_null()) {
    if (*it == 50 || *it == "50") {
      settings.supply = SupplyChoice::Hz50;
    } else if (*it == 60 || *it == "60") {
      settings.supply = SupplyChoice::Hz60;
    } else {
      throw Refused{{std::string(kSupplyKey), it->dump(), "50 or 60", {}}};
    }
  }
  if (const auto it = job.find(kMinSpeedKey); it != job.end() && !it->is_null()) {
    if (!it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= 100)) {
      throw Refused{{std::string(kMinSpeedKey), it->dump(), "a percentage from 0 to 100", {}}};
    }
    settings.minDriveSpeedPercent = it->get<double>();
  }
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
  const json job = json::parse(body, nullptr, false);
  if (job.is_discarded()) {
    reading.error = "the job is not valid JSON";
    return reading;
  }
  if (!job.is_object()) {
    reading.error = "the job must be a JSON object";
    return reading;
  }
  for (const auto& [key, value] : job.items()) {
    if (key == kSupplyKey || key == kMinSpeedKey) continue;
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
    const Entry in(given, services);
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
      reading.refusal = {std::string(limit.name), line, AllowedText(limit), error.reason};
    }
    return reading;
  }
  session = std::move(*restored);
  reading.texts = PrepareOpenedJob(session, state);
  reading.outcome = JobReading::Outcome::Entered;
  return reading;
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
        entry["limit"] = {{"lowest", limit.lowest},
                          {"highest", limit.highest},
                          {"unit", limit.unit},
                          {"allowed", AllowedText(limit)},
                          {"message", BeyondLimitsMessage(field.line)}};
      } else if (limit.kind == LineKind::Text) {
        entry["limit"] = {{"longest", kLongestText}, {"allowed", Entry::allowedText(field)}};
      }
      if (!field.unitsField.empty()) entry["units_field"] = field.unitsField;
      if (field.kind == Kind::Choice && (field.values.front() == kInches || field.values.front() == kHorsepower)) {
        json units = json::array();
        for (const auto& unit : field.values) units.push_back({{"name", unit}, {"factor", unitFactor(unit)}});
        entry["units"] = units;
      }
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
  options.push_back({{"name", kSupplyKey}, {"label", "Supply Frequency"}, {"kind", "choice"},
                     {"values", {"", "50", "60"}}, {"unit", "Hz"}});
  options.push_back({{"name", kMinSpeedKey}, {"label", "Minimum Drive Speed"}, {"kind", "decimal"},
                     {"limit", {{"lowest", 0}, {"highest", 100}, {"unit", "%"}}},
                     {"default", AnalysisSettings{}.minDriveSpeedPercent}});
  const json schema = {{"version", BuildVersionText(services.programVersion())},
                       {"sections", sections},
                       {"analysis_options", options},
                       {"session_content_type", "application/x-korvash-session"}};
  return schema.dump();
}

}  // namespace korvash::web
