#include "register/pg_connection.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace korvash::pg {
namespace {

// The type numbers of the server's built-in types (fixed since they were made).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kText = 25, kFloat8 = 701, kInt8Array = 1016, kUuid = 2950;

// libpq's words on one line: they come with line breaks and tabs.
std::string oneLine(const char* words) {
  std::string out;
  bool space = false;
  for (const char* c = words ? words : ""; *c; ++c) {
    if (*c == '\n' || *c == '\t' || *c == '\r' || *c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += *c;
  }
  return out;
}

// Notices (an extension already there, a table not found on a DROP IF
// EXISTS) would go to standard error otherwise.
void ignoreNotice(void*, const char*) {}

// What tells a broken connection in a statement's failure: the connection
// exceptions, and a server shutting down or starting up.
bool serverGone(const std::string& sqlstate) {
  return sqlstate.rfind("08", 0) == 0 || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03";
}

}  // namespace

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

int64_t Result::affected() const {
  const char* tuples = PQcmdTuples(result_);
  int64_t n = 0;
  std::from_chars(tuples, tuples + std::strlen(tuples), n);
  return n;
}

std::string_view Result::view(int row, int column) const {
  return {PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column))};
}

int64_t Result::integer(int row, int column) const {
  const std::string_view v = view(row, column);
  int64_t n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

double Result::real(int row, int column) const {
  // The server writes the shortest text that reads back as the same double.
  const std::string_view v = view(row, column);
  double d = 0;
  std::from_chars(v.data(), v.data() + v.size(), d);
  return d;
}

std::string Result::hexBytes(int row, int column) const {
  const std::string_view v = view(row, column);
  std::string out;
  out.reserve(v.size() / 2);
  const auto nibble = [](char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  };
  for (size_t i = 0; i + 1 < v.size(); i += 2) out += static_cast<char>(nibble(v[i]) << 4 | nibble(v[i + 1]));
  return out;
}

Params& Params::add(Oid type, std::string value, int format) {
  lengths_.push_back(static_cast<int>(value.size()));
  values_.push_back(std::move(value));
  types_.push_back(type);
  formats_.push_back(format);
  return *this;
}

Params& Params::text(std::string_view value) { return add(kText, std::string(value), 1); }
Params& Params::bytes(std::string_view value) { return add(kBytea, std::string(value), 1); }
Params& Params::integer(int64_t value) { return add(kInt8, std::to_string(value), 0); }
Params& Params::real(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;  // shortest exact, never the locale's
  return add(kFloat8, std::string(text, end), 0);
}
Params& Params::boolean(bool value) { return add(kBool, value ? "t" : "f", 0); }
Params& Params::uuid(std::string_view value) { return add(kUuid, std::string(value), 0); }
Params& Params::integers(const std::vector<int64_t>& values) {
  std::string text = "{";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return add(kInt8Array, text + "}", 0);
}

std::vector<const char*> Params::pointers() const {
  std::vector<const char*> out;
  for (const auto& v : values_) out.push_back(v.c_str());
  return out;
}

Connection::Connection(const std::string& connection, std::chrono::seconds timeout) {
  // The given text is expanded in place of dbname: it wins over what comes
  // before it (how soon a silent network counts as cut: about half a minute
  // rather than the system's quarter of an hour; how long a statement may
  // wait for another's lock or run on a struggling server before it ends
  // with a message rather than holding the program), and what comes after
  // wins over it (the time allowed to connect, and UTF-8 whatever the
  // database's or the environment's encoding).
  const std::string seconds = std::to_string(timeout.count());
  const char* const keys[] = {"keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                              "options", "dbname", "connect_timeout", "client_encoding",
                              "fallback_application_name", nullptr};
  const char* const values[] = {"10", "5", "3", "30000", "-c statement_timeout=30s -c lock_timeout=10s",
                                connection.c_str(), seconds.c_str(), "UTF8", "korvash", nullptr};
  const auto start = std::chrono::steady_clock::now();
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (!conn) throw PgError(PgError::Kind::Away, "libpq could not make a connection (out of memory)");
  if (PQstatus(conn) == CONNECTION_OK) {
    conn_ = conn;
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    return;
  }
  const std::string words = oneLine(PQerrorMessage(conn));
  const bool needsPassword = PQconnectionNeedsPassword(conn) == 1;
  PQfinish(conn);
  if (needsPassword) throw PgError(PgError::Kind::NeedsPassword, words);
  // The whole time allowed went by: nothing answered.
  if (std::chrono::steady_clock::now() - start >= timeout - std::chrono::milliseconds(250)) {
    throw PgError(PgError::Kind::Away, words);
  }
  // A quick failure is either a server that is not there (nothing listens,
  // it is starting or stopping) or one that answered and said no (who we
  // are, which database). libpq's words are translated and do not tell them
  // apart reliably; asking the server whether it takes connections does.
  switch (PQpingParams(keys, values, 1)) {
    case PQPING_NO_RESPONSE:
    case PQPING_REJECT: throw PgError(PgError::Kind::Away, words);
    default: throw PgError(PgError::Kind::Refused, words);
  }
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    conn_ = other.conn_;
    other.conn_ = nullptr;
  }
  return *this;
}

void Connection::close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

void Connection::fail(PGresult* result) {
  std::unique_ptr<PGresult, decltype(&PQclear)> owned(result, PQclear);
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string sqlstate = state ? state : "";
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string words = oneLine(primary ? primary : PQerrorMessage(conn_));
  if (const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr) {
    words += " (" + oneLine(detail) + ")";
  }
  if (broken() || serverGone(sqlstate)) throw PgError(PgError::Kind::Away, words, sqlstate);
  throw PgError(PgError::Kind::Query, words, sqlstate);
}

Result Connection::check(PGresult* result) {
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
  return Result(result);
}

Result Connection::exec(const std::string& sql) {
  if (!conn_) throw PgError(PgError::Kind::Away, "not connected");
  return check(PQexec(conn_, sql.c_str()));
}

Result Connection::exec(const std::string& sql, const Params& params) {
  if (!conn_) throw PgError(PgError::Kind::Away, "not connected");
  const std::vector<const char*> values = params.pointers();
  return check(PQexecParams(conn_, sql.c_str(), params.count(), params.types(), values.data(), params.lengths(),
                            params.formats(), 0));
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.exec("BEGIN"); }

Transaction::~Transaction() {
  if (open_ && !connection_.broken()) PQclear(PQexec(connection_.get(), "ROLLBACK"));
}

void Transaction::commit() {
  open_ = false;
  connection_.exec("COMMIT");
}

std::string ShownConnection(const std::string& connection) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (!options) {
    PQfreemem(error);
    return "(a connection text libpq cannot read)";
  }
  std::string shown;
  for (const char* key : {"service", "host", "hostaddr", "port", "dbname", "user"}) {
    for (PQconninfoOption* o = options; o->keyword; ++o) {
      if (std::strcmp(o->keyword, key) != 0 || !o->val || !*o->val) continue;
      if (!shown.empty()) shown += ' ';
      shown += std::string(key) + "=" + o->val;
    }
  }
  PQconninfoFree(options);
  return shown.empty() ? "(the default server)" : shown;
}

}  // namespace korvash::pg
