#pragma once
// Records as CSV for a spreadsheet: UTF-8, RFC 4180 quoting, CRLF lines.
// A cell that begins with =, +, - or @ is written with a leading ' so that a
// spreadsheet shows it rather than running it as a formula.

#include <string>
#include <vector>

#include "register/quote_register.h"

namespace korvash {

std::string CsvHeader();
std::string CsvRow(const QuoteSummary& quote);
// One cell, guarded and quoted as needed.
std::string CsvCell(const std::string& value);

}  // namespace korvash
