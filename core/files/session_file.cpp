/*
 * Reads and writes session files through one table, kFields, which pairs each of the 32 lines with
 * a Session member. Writing, marker detection and parsing all walk that table in the same order.
 * SessionText turns each member into one line according to its kind. ParseSession first picks the
 * decimal markers from the number lines, then converts each line into a copy of the base with
 * readField and checks it against FieldLimits with checkLimit. Because the work happens on a copy,
 * OpenSession replaces the caller's session only after every line has succeeded.
 */
#include "core/files/session_file.h"

#include <algorithm>
#include <array>
#include <variant>

#include "core/files/whole_file.h"
#include "core/job/field_limits.h"
#include "core/text/windows1252.h"

namespace korvash {
namespace {

// checkLimit finds the limits row at line minus 1, so both tables must have one row per line.
static_assert(kLimitLines == kSessionLines, "one row of limits for each line of the file");

using FieldRef = std::variant<std::string Session::*, bool Session::*, int16_t Session::*, double Session::*>;

// One row of the table: which alternative of the variant holds the member decides how its line is
// written and read.
struct Field {
  FieldRef ref;
  // Line 13 was written by a conversion that also accepts a number for the
  // flag; every other flag is true only when its line is exactly "True".
  bool numericFlag = false;
};

// The one order of the file, line 1 first.
const std::array<Field, kSessionLines> kFields = {{
    {&Session::CustName},         {&Session::Location},        {&Session::PhoneNo},
    {&Session::CustPO},           {&Session::RFQ},             {&Session::Quantity},
    {&Session::ServiceFactor},    {&Session::MotorHP},         {&Session::MotorPowerUnits},
    {&Session::SpeedType},        {&Session::SpeedRangeLow},   {&Session::MotorSpeed},
    {&Session::Reversing, true},  {&Session::MotorKW},         {&Session::MotorBoreUnits},
    {&Session::CustomMotorShaft}, {&Session::MotorBore},       {&Session::NoStarts},
    {&Session::MotorShaftText},   {&Session::DBSE},            {&Session::DBSEUnits},
    {&Session::DriveKW},          {&Session::DriveBoreUnits},  {&Session::FanBlades},
    {&Session::FanSpeed},         {&Session::Ratio},           {&Session::CustomDriveShaft},
    {&Session::DriveBore},        {&Session::DriveShaftText},  {&Session::MotorDataDone},
    {&Session::DSDataDone},       {&Session::TwoSpeed},
}};

// Merges several lambdas into one visitor for std::visit, one overload for each kind of member
// pointer.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// "a\r\nb" becomes "a b", while a lone CR or LF each become one space, so "a\n\rb" becomes "a  b".
std::string singleLine(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      result += ' ';
    } else if (text[i] == '\n') {
      result += ' ';
    } else {
      result += text[i];
    }
  }
  return result;
}

// One space before a number that is not negative, as the readers expect.
std::string numberItem(double value, const LocaleMarkers& markers) {
  const std::string text = RoundTripText(value, markers);
  // For example, 5 is written as " 5", and a negative value keeps only its "-" sign.
  return value < 0 ? text : " " + text;
}

// Texts are kept as UTF-8; a line that is not UTF-8 comes from the earlier
// Windows release and is read as Windows-1252. A carriage return left inside
// the line (one not followed by its line feed) becomes a space, as the writer
// writes it: otherwise the job read would differ from the one saved again.
std::string textFromLine(std::string_view line) {
  std::string text = IsValidUtf8(line) ? std::string(line) : EncodeUtf8(DecodeText(line));
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// A bad line in a message: short, its control bytes shown escaped.
std::string quoted(std::string_view line) { return QuoteLine(line); }

// Converts one line into the copy; gives the reason when it cannot.
std::optional<std::string> readField(Session& into, const Field& field, std::string_view line,
                                     const LocaleMarkers& markers) {
  return std::visit(
      Overloaded{
          [&](std::string Session::*text) -> std::optional<std::string> {
            into.*text = textFromLine(line);
            return std::nullopt;
          },
          [&](bool Session::*flag) -> std::optional<std::string> {
            if (!field.numericFlag) {
              // Any other text, "true" included, reads as false and is never an error.
              into.*flag = line == "True";
              return std::nullopt;
            }
            if (line == "True" || line == "False") {
              into.*flag = line == "True";
              return std::nullopt;
            }
            const auto value = LocaleToNumber(line, markers);
            if (!value) return quoted(line) + " is neither True, False nor a number";
            // For example, "-1" reads as true and " 0" reads as false.
            into.*flag = *value != 0;
            return std::nullopt;
          },
          [&](int16_t Session::*integer) -> std::optional<std::string> {
            const auto value = LocaleToNumber(line, markers);
            if (!value) return quoted(line) + " is not a number";
            // A value that does not fit an int16_t is refused instead of being cut down.
            const auto whole = ToInt16(*value);
            if (!whole) return quoted(line) + " is out of range";
            into.*integer = *whole;
            return std::nullopt;
          },
          [&](double Session::*real) -> std::optional<std::string> {
            const auto value = LocaleToNumber(line, markers);
            if (!value) return quoted(line) + " is not a number";
            into.*real = *value;
            return std::nullopt;
          },
      },
      field.ref);
}

// Checks what a line put into the copy against its row of the table of
// limits; gives the reason when the table refuses it.
std::optional<std::string> checkLimit(const Session& copy, const Field& field, int line,
                                      std::string_view content) {
  // line runs from 1 to 32, so the index stays inside the table.
  const FieldLimit& limit = FieldLimits()[static_cast<size_t>(line - 1)];
  const auto refused = [&](const std::string& what) -> std::optional<std::string> {
    return what + " is refused; the line allows " + AllowedText(limit);
  };
  return std::visit(
      Overloaded{
          [&](std::string Session::*text) -> std::optional<std::string> {
            // A text is judged by TextAllowed alone; the row is used only for the message.
            if (TextAllowed(copy.*text)) return std::nullopt;
            return refused("a text of " + std::to_string(TextLength(copy.*text)) + " characters");
          },
          [&](bool Session::*) -> std::optional<std::string> { return std::nullopt; },
          [&](int16_t Session::*integer) -> std::optional<std::string> {
            if (NumberAllowed(limit, copy.*integer)) return std::nullopt;
            return refused(quoted(content));
          },
          [&](double Session::*real) -> std::optional<std::string> {
            if (NumberAllowed(limit, copy.*real)) return std::nullopt;
            return refused(quoted(content));
          },
      },
      field.ref);
}

}  // namespace

std::string SessionSavePath(const std::string& chosenPath) {
  const std::string extension = ".dsd";
  // The comparison is case-sensitive, so "job.DSD" becomes "job.DSD.dsd".
  if (chosenPath.size() >= extension.size() &&
      chosenPath.compare(chosenPath.size() - extension.size(), extension.size(), extension) == 0) {
    return chosenPath;
  }
  return chosenPath + extension;
}

std::string SessionText(const Session& session, const LocaleMarkers& markers) {
  std::string text;
  for (const Field& field : kFields) {
    text += std::visit(Overloaded{
                           [&](std::string Session::*member) { return singleLine(session.*member); },
                           [&](bool Session::*member) { return std::string(session.*member ? "True" : "False"); },
                           [&](int16_t Session::*member) { return numberItem(session.*member, markers); },
                           [&](double Session::*member) { return numberItem(session.*member, markers); },
                       },
                       field.ref);
    // Every line ends in CRLF, the last one too, so a file always has 32 of them.
    text += "\r\n";
  }
  return text;
}

LocaleMarkers SessionFileMarkers(std::string_view text, const LocaleMarkers& machine) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  bool periods = false;
  bool commas = false;
  size_t pos = 0;
  for (int line = 1; line <= kSessionLines && pos < text.size(); ++line) {
    // A last line without a line feed runs to the end of the text; a CR left at its end has no
    // effect on the marker search.
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view content = text.substr(pos, end - pos);
    pos = end + 1;
    const Field& field = kFields[static_cast<size_t>(line - 1)];
    // Text lines are never counted, so a comma in a customer name cannot change the markers. A
    // numeric flag line counts only when it does not start with True or False.
    const bool numberLine = std::holds_alternative<int16_t Session::*>(field.ref) ||
                            std::holds_alternative<double Session::*>(field.ref) ||
                            (field.numericFlag && content.substr(0, 4) != "True" && content.substr(0, 5) != "False");
    if (!numberLine) continue;
    periods = periods || content.find('.') != std::string_view::npos;
    commas = commas || content.find(',') != std::string_view::npos;
  }
  // The writer never groups digits, so one kind of marker alone can only be
  // the decimal marker of the machine that wrote the file.
  if (periods && !commas) return {".", ""};
  if (commas && !periods) return {",", ""};
  // Both kinds of marker present, or neither, fall back to the machine's rules.
  return machine;
}

std::optional<Session> ParseSession(std::string_view text, const Session& base, const LocaleMarkers& machine,
                                    SessionReadError& error) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  const LocaleMarkers markers = SessionFileMarkers(text, machine);
  Session copy = base;
  size_t pos = 0;
  for (int line = 1; line <= kSessionLines; ++line) {
    if (pos >= text.size()) {
      error = {line, "the file ends after line " + std::to_string(line - 1) + " of " +
                         std::to_string(kSessionLines)};
      return std::nullopt;
    }
    const size_t end = text.find('\n', pos);
    std::string_view content = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Only one CR is removed, so files with LF-only line ends are read as well.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (content.size() > kTextLineLimit) {
      error = {line, "line " + std::to_string(line) + " is longer than " + LimitText(kTextLineLimit)};
      return std::nullopt;
    }
    const Field& field = kFields[static_cast<size_t>(line - 1)];
    auto reason = readField(copy, field, content, markers);
    // Limits are checked only after the line has converted, so an error names one problem, not
    // two.
    if (!reason) reason = checkLimit(copy, field, line, content);
    if (reason) {
      error = {line, "line " + std::to_string(line) + ": " + *reason};
      return std::nullopt;
    }
  }
  return copy;
}

bool SaveSession(const Session& session, const std::string& chosenPath, Services& services) {
  const std::string path = SessionSavePath(chosenPath);
  std::string reason;
  // The path the user picked: a link of theirs is followed to their file.
  if (WriteWholeFile(path, SessionText(session, services.localeMarkers()), PathKind::UserChosen, reason)) return true;
  services.showMessage("The session file " + ShowPath(path) + " could not be saved: " + reason +
                           ". Any earlier file of that name is unchanged.",
                       Buttons::Ok, Icon::Warning, "Save Current Session");
  return false;
}

bool OpenSession(Session& session, const std::string& path, Services& services) {
  std::string bytes;
  std::string reason;
  if (ReadWholeFile(path, kSessionFileLimit, PathKind::UserChosen, bytes, reason)) {
    SessionReadError error;
    // The current session serves as the base, and it is moved into only on full success.
    if (auto restored = ParseSession(bytes, session, services.localeMarkers(), error)) {
      session = std::move(*restored);
      return true;
    }
    // The parse error replaces the empty reason left by the successful read; after a failed read,
    // the reason comes from ReadWholeFile.
    reason = error.reason;
  }
  services.showMessage("The session file " + ShowPath(path) + " could not be opened: " + reason +
                           ". The current job is unchanged.",
                       Buttons::Ok, Icon::Warning, "Open Previous Session");
  return false;
}

}  // namespace korvash
