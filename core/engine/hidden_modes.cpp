#include "core/engine/hidden_modes.h"

namespace korvash {
namespace {

constexpr std::string_view kManualCodes[] = {"ZPLQW", "zplqw"};
constexpr std::string_view kWeightsCodes[] = {"Dunmarq", "dunmarq"};
constexpr std::string_view kModulusCodes[] = {"BolvarK", "bolvark"};

bool oneOf(std::string_view text, const std::string_view (&codes)[2]) {
  return text == codes[0] || text == codes[1];
}

}  // namespace

std::optional<std::string> StripManualCode(std::string_view poText) {
  constexpr size_t kLength = 5;
  if (poText.size() < kLength || !oneOf(poText.substr(poText.size() - kLength), kManualCodes)) {
    return std::nullopt;
  }
  return std::string(poText.substr(0, poText.size() - kLength));
}

bool IsWeightsCode(std::string_view custPO) { return oneOf(custPO, kWeightsCodes); }

std::optional<double> ModulusOverrideOf(std::string_view phoneText, const LocaleMarkers& markers) {
  constexpr size_t kLength = 7;
  if (phoneText.size() < kLength || !oneOf(phoneText.substr(0, kLength), kModulusCodes)) return std::nullopt;
  const auto modulus = LocaleToNumber(phoneText.substr(kLength), markers);
  // Far above any composite or steel tube: a larger "modulus" is a phone
  // number that happens to start with the code, and would give a critical
  // speed of hundreds of digits.
  constexpr double kLargestModulus = 100000000;  // psi
  if (!modulus || *modulus < 0 || *modulus > kLargestModulus) return std::nullopt;
  return *modulus == 0 ? 0.0 : *modulus;  // -0 reads as 0
}

}  // namespace korvash
