#pragma once
// The searchable columns as quotes and requests keep them alike on the
// server: their names in order, their values bound in the same order, and
// read back.

#include "register/pg_connection.h"
#include "register/quote_register.h"

namespace korvash::pg {

inline constexpr const char* kFactColumns =
    "customer, location, phone, po, model, series, tube, span, span_units, motor_power, power_units, motor_speed, "
    "low_speed, speed_type, service_factor, critical_speed, quantity, lockout_note";
inline constexpr int kFactCount = 18;

inline void AddFacts(Params& p, const QuoteFacts& f) {
  p.text(f.customer).text(f.location).text(f.phone).text(f.po).text(f.model).integer(f.series).integer(f.tube)
      .real(f.span).text(f.spanUnits).real(f.motorPower).text(f.powerUnits).real(f.motorSpeed).real(f.lowSpeed)
      .text(f.speedType).real(f.serviceFactor).real(f.criticalSpeed).integer(f.quantity).text(f.lockoutNote);
}

// The facts in the row's columns from first on, in kFactColumns' order.
inline QuoteFacts FactsOf(const Result& r, int row, int first) {
  QuoteFacts f;
  int c = first;
  f.customer = r.text(row, c++);
  f.location = r.text(row, c++);
  f.phone = r.text(row, c++);
  f.po = r.text(row, c++);
  f.model = r.text(row, c++);
  f.series = static_cast<int>(r.integer(row, c++));
  f.tube = static_cast<int>(r.integer(row, c++));
  f.span = r.real(row, c++);
  f.spanUnits = r.text(row, c++);
  f.motorPower = r.real(row, c++);
  f.powerUnits = r.text(row, c++);
  f.motorSpeed = r.real(row, c++);
  f.lowSpeed = r.real(row, c++);
  f.speedType = r.text(row, c++);
  f.serviceFactor = r.real(row, c++);
  f.criticalSpeed = r.real(row, c++);
  f.quantity = static_cast<int>(r.integer(row, c++));
  f.lockoutNote = r.text(row, c++);
  return f;
}

// A time the server keeps, as the register's texts give times.
inline constexpr const char* kUtcFormat = "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'";

// Placeholders $first ... $(first + count - 1), comma-separated.
inline std::string Placeholders(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? ", $" : "$") + std::to_string(first + i);
  return out;
}

}  // namespace korvash::pg
