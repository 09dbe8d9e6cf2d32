#include "core/entry/numeric_entry.h"

#include "core/files/whole_file.h"

namespace korvash {
namespace {

bool isDigit(int16_t c) { return c >= '0' && c <= '9'; }
bool isMarker(int16_t c) { return c == '.' || c == ','; }
bool holdsMarker(const std::string& text) { return text.find_first_of(".,") != std::string::npos; }

int16_t refuse(int16_t& keyCode, Services& services) {
  services.beep();
  keyCode = 0;
  return 0;
}

int16_t moveOn(int16_t& keyCode, Services& services) {
  services.focusNextField();
  keyCode = 0;
  return 0;
}

bool isKeywayCharacter(int16_t c) {
  if (isDigit(c)) return true;
  switch (c) {
    case ' ': case 'x': case 'X': case '/': case 'i': case 'n': case 'm': case '.': case ',':
      return true;
    default:
      return false;
  }
}

}  // namespace

void CheckDecimalMarker(Session& session, Services& services) {
  const std::string path = programFile(services, "temp.txt");
  std::string line;
  std::string reason;
  // A link planted at the probe's name is replaced, never written through.
  // The file is read back at once and needed no more, so the write does not
  // wait for the disk: the main window's first showing waits for this probe.
  bool probed = WriteWholeFile(path, "5,000\r\n", PathKind::ProgramName, reason, Durability::Scratch) &&
                ReadWholeFile(path, kTextLineLimit, PathKind::ProgramName, line, reason);
  if (probed) line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const LocaleMarkers markers = services.localeMarkers();
  const auto value = probed ? LocaleToNumber(line, markers) : std::nullopt;
  if (value) {
    // A locale that groups with the comma reads 5000; one whose decimal marker
    // is the comma reads 5.
    session.CommaDecimal = !(*value > 10);
  } else {
    session.CommaDecimal = markers.decimal == ",";
  }
}

int16_t FilterNumericKey(const std::string& text, int16_t& keyCode, bool decimalsAllowed, Services& services) {
  if (keyCode == kKeyEnter) return moveOn(keyCode, services);
  if (!isDigit(keyCode)) {
    if (!isMarker(keyCode)) {
      if (keyCode == kKeyBackspace) return keyCode;
      return refuse(keyCode, services);
    }
    if (!decimalsAllowed) {
      services.showMessage("Decimal values are not allowed here", Buttons::Ok, Icon::None);
      keyCode = 0;
      return 0;
    }
    // Only one decimal marker, of either kind, in the whole text, selected
    // part included.
    if (holdsMarker(text)) return refuse(keyCode, services);
  }
  return keyCode;
}

int16_t FilterKeywayKey(const std::string& text, int16_t& keyCode, Services& services) {
  if (keyCode == kKeyEnter) return moveOn(keyCode, services);
  if (!isKeywayCharacter(keyCode)) {
    if (keyCode == kKeyBackspace) return keyCode;
    return refuse(keyCode, services);
  }
  if (isMarker(keyCode) && holdsMarker(text)) return refuse(keyCode, services);
  return keyCode;
}

bool CheckNumber(const std::string& text, bool decimalsAllowed, Services& services) {
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '+') {
      if (i == 0) continue;
      return false;
    }
    if (c == '.') {
      if (!decimalsAllowed || point) return false;
      point = true;
      continue;
    }
    if (c == ',') {
      services.showMessage("Please use a . instead of a ,", Buttons::Ok, Icon::None);
      return false;
    }
    return false;
  }
  return !text.empty();
}

std::string GetDecimalHint(const std::string& text) {
  std::string hint;
  if (text.find('.') != std::string::npos) hint = "This computer is configured for commas as decimal marker.";
  if (text.find(',') != std::string::npos) hint = "This computer is configured for periods as decimal marker.";
  return hint;
}

}  // namespace korvash
