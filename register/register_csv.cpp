/*
 * Writes register summaries as CSV: a header line and one row per summary, in the same column
 * order. Cells are joined by commas and each line ends with CR LF. Decimal fields go through
 * PlainNumber and whole numbers through std::to_string.
 */
#include "register/register_csv.h"

#include "core/analysis/plain_number.h"

namespace korvash {

std::string CsvCell(const std::string& value) {
  std::string cell = value;
  // A leading =, +, - or @ gets an apostrophe in front so spreadsheets read the cell as text. This
  // applies to negative numbers as well: "-3" becomes "'-3".
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) cell.insert(0, "'");
  // A cell is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled:
  // a"b becomes "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

namespace {
std::string line(const std::vector<std::string>& cells) {
  std::string out;
  // Empty cells still take their place between commas, keeping every row's columns aligned with
  // the header.
  for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + CsvCell(cells[i]);
  return out + "\r\n";
}
}  // namespace

std::string CsvHeader() {
  return line({"id", "time", "customer", "location", "phone", "po", "model", "series", "tube", "span", "span units",
               "motor power", "power units", "motor speed", "low speed", "speed type", "service factor",
               "critical speed", "quantity", "lockout note"});
}

std::string CsvRow(const QuoteSummary& q) {
  const QuoteFacts& f = q.facts;
  return line({std::to_string(q.id), q.timeUtc, f.customer, f.location, f.phone, f.po, f.model,
               std::to_string(f.series), std::to_string(f.tube), PlainNumber(f.span), f.spanUnits,
               PlainNumber(f.motorPower), f.powerUnits, PlainNumber(f.motorSpeed), PlainNumber(f.lowSpeed),
               f.speedType, PlainNumber(f.serviceFactor), PlainNumber(f.criticalSpeed), std::to_string(f.quantity),
               f.lockoutNote});
}

}  // namespace korvash
