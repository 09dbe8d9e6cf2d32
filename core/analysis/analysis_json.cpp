#include "core/analysis/analysis_json.h"

#include <cstdio>
#include <optional>

#include "core/analysis/plain_number.h"

namespace korvash {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string number(double value) { return PlainNumber(value); }
// An empty optional becomes the literal null rather than a number.
std::string number(const std::optional<double>& value) { return value ? PlainNumber(*value) : "null"; }
// An empty string stands for an unknown value and is written as null, so an empty text and an
// absent one look alike in the output.
std::string text(const std::string& value) { return value.empty() ? "null" : quoted(value); }

class Object {
 public:
  explicit Object(std::string indent) : indent_(std::move(indent)) {}
  // Pairs after the first are preceded by a comma and newline, and each pair sits two spaces
  // deeper than indent_. With indent "  " and pairs a=1, b=2, str() gives "{", "    \"a\": 1,", "
  // \"b\": 2", "  }" on four lines.
  Object& add(const std::string& key, const std::string& raw) {
    body_ += (body_.empty() ? "" : ",\n") + indent_ + "  " + quoted(key) + ": " + raw;
    return *this;
  }
  std::string str() const { return "{\n" + body_ + "\n" + indent_ + "}"; }

 private:
  std::string indent_;
  std::string body_;
};

// Every item is written as a JSON string, joined by ", " on one line.
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
  return out + "]";
}

std::string bandJson(const LockoutBand& band) {
  const std::string flags = list(band.flags);
  return Object("    ")
      .add("harmonic", std::to_string(band.harmonic))
      .add("blades", std::to_string(band.blades))
      .add("speed_rpm", number(band.speedRpm))
      .add("low_rpm", number(band.lowRpm))
      .add("high_rpm", number(band.highRpm))
      .add("fan_low_rpm", number(band.fanLowRpm))
      .add("fan_high_rpm", number(band.fanHighRpm))
      .add("low_hz", number(band.lowHz))
      .add("high_hz", number(band.highHz))
      .add("listed_in_quote", band.listedInQuote ? "true" : "false")
      .add("flags", flags)
      .str();
}

}  // namespace

std::string AnalysisJson(const SpeedAnalysis& a) {
  Object margins("  ");
  // Each margin becomes a member named by its key, holding its own object of value, reference,
  // status and remark.
  for (const auto& m : a.margins) {
    margins.add(m.key, Object("    ")
                           .add("value", number(m.value))
                           .add("reference", number(m.reference))
                           .add("status", quoted(m.status))
                           .add("remark", quoted(m.remark))
                           .str());
  }
  // The band objects are joined into one array; an analysis without bands gives "[]".
  std::string bands = "[";
  for (size_t i = 0; i < a.bands.size(); ++i) bands += std::string(i ? ", " : "") + bandJson(a.bands[i]);
  bands += "]";
  // Turns zero or negative figures into null, e.g. a lowSpeed of 0 (no low speed) is written as
  // null while 1450 stays 1450.
  const auto known = [](double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; };
  // synchronous_rpm is filled only for a synchronous speed, and reference_speed_rpm only when a
  // supply is known but the speed is not synchronous, so at most one of them holds synchronousRpm.
  // A fan_blades of 0 is written as null. blade_scan is null once a blade count is given or
  // contactFactory is set, and blade_scan_tube is null once a blade count is given.
  return Object("")
             .add("critical_speed_rpm", number(a.critSpeed))
             .add("motor_speed_rpm", number(a.motorSpeed))
             .add("low_speed_rpm", number(known(a.lowSpeed)))
             .add("speed_type", text(a.speedType))
             .add("ratio", number(a.ratio))
             .add("fan_blades", a.fanBlades > 0 ? std::to_string(a.fanBlades) : "null")
             .add("blade_pass_cpm", number(known(a.bladePassFreq)))
             .add("supply_hz", number(a.supplyHz))
             .add("supply_source", a.supplyGiven ? "\"given\"" : "\"automatic\"")
             .add("synchronous_rpm", number(a.synchronous ? known(a.synchronousRpm) : std::nullopt))
             .add("reference_speed_rpm",
                  number(a.supplyHz && !a.synchronous ? known(a.synchronousRpm) : std::nullopt))
             .add("minimum_drive_speed_rpm", number(a.minDriveSpeedRpm))
             .add("contact_factory", a.contactFactory ? "true" : "false")
             .add("note", text(a.contactFactoryText))
             .add("quote_lockout_note", text(a.quoteNote))
             .add("blade_scan", a.fanBlades > 0 || a.contactFactory ? "null" : quoted(a.scanList))
             .add("blade_scan_tube", a.fanBlades > 0 ? "null" : text(a.scanTube))
             .add("selected_tube", text(a.selectedTube))
             .add("flags", list(a.flags))
             .add("ten_percent_rules_differ", a.tenPercentRulesDiffer ? "true" : "false")
             .add("margins", margins.str())
             .add("bands", bands)
             .str() +
         "\n";
}

}  // namespace korvash
