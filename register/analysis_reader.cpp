/*
 * Turns the JSON stored with a quote into a SpeedAnalysis. Four lookup helpers read one key each
 * and give 0, an empty text, false or no value when the key is missing or holds another JSON type,
 * so a partial or older record still reads. ReadAnalysisJson fails with a reason only when the
 * text does not parse or is not an object. Otherwise it resets the analysis, copies the keys,
 * derives the speed-kind flags and rebuilds margins and bands, each entry in the order the JSON
 * holds it.
 */
#include "register/analysis_reader.h"

#include <nlohmann/json.hpp>

#include <map>

namespace korvash {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a stored 0 both read as 0.0; optionalNumber is for the fields that must tell
// them apart.
double number(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The JSON keeps a margin's key, not its heading; the headings of the
// margins the analysis makes.
std::string marginTitle(const std::string& key) {
  static const std::map<std::string, std::string> titles{
      {"critical_over_motor", "Critical speed / motor speed"},
      {"critical_over_motor_practice", "Critical speed / motor speed"},
      {"critical_over_blade_pass", "Critical speed / 1X blade pass frequency"},
  };
  // A key not in the table becomes its own heading with underscores as spaces, so "shaft_margin"
  // reads "shaft margin".
  const auto it = titles.find(key);
  if (it != titles.end()) return it->second;
  std::string title = key;
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  return title;
}

}  // namespace

bool ReadAnalysisJson(const std::string& json, SpeedAnalysis& a, std::string& error) {
  Json root;
  try {
    root = Json::parse(json);
  } catch (const std::exception& e) {
    error = std::string("the stored speed analysis is not JSON: ") + e.what();
    return false;
  }
  if (!root.is_object()) {
    error = "the stored speed analysis is not a JSON object";
    return false;
  }
  // The reset comes after the parse, so a refused text leaves the caller's analysis untouched.
  // Fields the JSON lacks then do not keep earlier values, and the flag, margin and band lists
  // start empty instead of growing.
  a = SpeedAnalysis{};
  // Any std::exception thrown while filling becomes the error; the analysis may then be partly
  // filled.
  try {
    a.critSpeed = number(root, "critical_speed_rpm");
    a.motorSpeed = number(root, "motor_speed_rpm");
    a.lowSpeed = number(root, "low_speed_rpm");
    a.speedType = text(root, "speed_type");
    a.ratio = number(root, "ratio");
    a.fanBlades = static_cast<int>(number(root, "fan_blades"));
    a.bladePassFreq = number(root, "blade_pass_cpm");
    a.supplyHz = optionalNumber(root, "supply_hz");
    a.supplyGiven = text(root, "supply_source") == "given";
    // A synchronous speed, or the reference speed that stands for the supply
    // when none fits the motor speed.
    a.synchronous = optionalNumber(root, "synchronous_rpm").has_value();
    // Without a numeric synchronous_rpm the reference speed fills the same field, and 0 when that
    // is absent too.
    a.synchronousRpm = a.synchronous ? number(root, "synchronous_rpm") : number(root, "reference_speed_rpm");
    a.minDriveSpeedRpm = number(root, "minimum_drive_speed_rpm");
    a.contactFactory = flag(root, "contact_factory");
    a.contactFactoryText = text(root, "note");
    a.quoteNote = text(root, "quote_lockout_note");
    a.scanList = text(root, "blade_scan");
    a.scanTube = text(root, "blade_scan_tube");
    a.selectedTube = text(root, "selected_tube");
    a.tenPercentRulesDiffer = flag(root, "ten_percent_rules_differ");
    if (const auto flags = root.find("flags"); flags != root.end() && flags->is_array()) {
      for (const auto& f : *flags) {
        if (f.is_string()) a.flags.push_back(f.get<std::string>());
      }
    }
    a.variable = a.speedType == "Variable";
    // Variable wins over a low speed: speed_type "Variable" with low_speed_rpm 600 gives variable
    // only. An empty speed_type with 600 counts as two-speed.
    a.twoSpeed = !a.variable && (a.speedType == "Two Speed" || a.lowSpeed > 0);
    if (const auto margins = root.find("margins"); margins != root.end() && margins->is_object()) {
      for (const auto& [key, m] : margins->items()) {
        // Entries that are not objects are skipped, not refused; the same holds for bands below.
        if (!m.is_object()) continue;
        a.margins.push_back({key, marginTitle(key), number(m, "value"), number(m, "reference"), text(m, "status"),
                             text(m, "remark")});
      }
    }
    if (const auto bands = root.find("bands"); bands != root.end() && bands->is_array()) {
      for (const auto& b : *bands) {
        if (!b.is_object()) continue;
        LockoutBand band;
        band.harmonic = static_cast<int>(number(b, "harmonic"));
        band.blades = static_cast<int>(number(b, "blades"));
        band.speedRpm = number(b, "speed_rpm");
        band.lowRpm = number(b, "low_rpm");
        band.highRpm = number(b, "high_rpm");
        band.fanLowRpm = number(b, "fan_low_rpm");
        band.fanHighRpm = number(b, "fan_high_rpm");
        band.lowHz = optionalNumber(b, "low_hz");
        band.highHz = optionalNumber(b, "high_hz");
        band.listedInQuote = flag(b, "listed_in_quote");
        if (const auto flags = b.find("flags"); flags != b.end() && flags->is_array()) {
          for (const auto& f : *flags) {
            if (f.is_string()) band.flags.push_back(f.get<std::string>());
          }
        }
        a.bands.push_back(std::move(band));
      }
    }
  } catch (const std::exception& e) {
    error = std::string("the stored speed analysis cannot be read: ") + e.what();
    return false;
  }
  return true;
}

}  // namespace korvash
