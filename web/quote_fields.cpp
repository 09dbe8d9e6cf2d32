/*
 * Reads the quote writer's form data bytes one line at a time, each line ended by CR LF. A line is
 * either a field line or one of the fixed lines. For a field line, field reads a hexadecimal or
 * literal value, then a /T name, and both are decoded with DecodeFdfText. Any other line empties
 * the result so that the caller falls back on the full reader. CompactJson is a separate helper
 * that drops white space outside JSON strings.
 */
#include "web/quote_fields.h"

#include <array>
#include <string>

namespace korvash::web {
namespace {

// The writer's fixed lines around the field lines.
constexpr std::array<std::string_view, 11> kFixedLines = {
    "%FDF-1.2", "1 0 obj", "<</FDF <</Fields", "[", "]", "/F (KORVASH.pdf)", ">>", ">> endobj",
    "trailer",  "<</Root 1 0 R>>", "%%EOF"};

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// A PDF literal string from the "(" at pos, with its escapes and balanced
// parentheses, as a PDF reader takes it; pos ends after its ")".
bool literal(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '(') return false;
  int depth = 1;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '\\') {
      if (++pos >= line.size()) return false;
      const char e = line[pos];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        default:
          if (isOctal(e)) {
            int code = 0;
            int digits = 0;
            // Takes up to three octal digits: "\101" gives 65, and "\1234" takes 123 (83) and
            // leaves the 4 as a plain character.
            while (digits < 3 && pos < line.size() && isOctal(line[pos])) {
              code = code * 8 + (line[pos] - '0');
              ++pos;
              ++digits;
            }
            // Steps back onto the last digit, because the for loop's ++pos moves past it.
            --pos;
            // A code above 255, such as \777 (511), keeps only its low byte (255).
            out += static_cast<char>(code & 0xFF);
          } else {
            out += e;  // \( \) \\ and any other character stand for themselves
          }
      }
    } else if (c == '(') {
      ++depth;
      out += c;
    } else if (c == ')') {
      // Only the ")" that closes the opening "(" ends the string; balanced inner ones are kept, so
      // "(a(b)c)" gives a(b)c.
      if (--depth == 0) {
        ++pos;
        return true;
      }
      out += c;
    } else if (c == '\r' || c == '\n') {
      return false;  // the writer never breaks a line inside a value
    } else {
      out += c;
    }
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A PDF hexadecimal string from the "<" at pos.
bool hexadecimal(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '<') return false;
  int high = -1;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '>') {
      // An odd last digit becomes the high half with a zero low half: <414> gives 0x41 then 0x40.
      if (high >= 0) out += static_cast<char>(high << 4);
      ++pos;
      return true;
    }
    if (c == ' ' || c == '\t') continue;
    const int digit = hexDigit(c);
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      out += static_cast<char>((high << 4) | digit);
      high = -1;
    }
  }
  return false;
}

bool field(std::string_view line, FdfField& out) {
  constexpr std::string_view kStart = "<< /V ";
  if (line.substr(0, kStart.size()) != kStart) return false;
  size_t pos = kStart.size();
  std::string value;
  // A "<" right after the prefix means a hexadecimal value; anything else must be a literal.
  if (!(pos < line.size() && line[pos] == '<' ? hexadecimal(line, pos, value) : literal(line, pos, value))) {
    return false;
  }
  for (std::string_view key : {"/T (", "/T("}) {
    if (line.substr(pos, key.size()) == key) {
      // Moves pos back onto the key's "(" so that literal can read the name from there.
      pos += key.size() - 1;
      std::string name;
      // Nothing but ">>" may follow the name.
      if (!literal(line, pos, name) || line.substr(pos) != ">>") return false;
      out = {DecodeFdfText(name), DecodeFdfText(value)};
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadWrittenFields(std::string_view bytes, std::vector<FdfField>& fields) {
  fields.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Every line, the last one too, must end in CR LF; trailing bytes without one fail the whole
    // read.
    const size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) {
      fields.clear();
      return false;
    }
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 2;
    FdfField parsed;
    if (field(line, parsed)) {
      fields.push_back(std::move(parsed));
      continue;
    }
    bool fixed = false;
    for (const auto known : kFixedLines) fixed = fixed || line == known;
    if (!fixed) {
      fields.clear();
      return false;
    }
  }
  // Bytes holding only fixed lines and no field line also count as failure.
  return !fields.empty();
}

std::string CompactJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out += c;
      // An escaped character is copied together with its backslash, so \" does not end the string.
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

}  // namespace korvash::web
