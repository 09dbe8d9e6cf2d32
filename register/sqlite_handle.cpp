/*
 * Wraps SQLite connections, statements and write transactions so that each releases its handle in
 * its destructor, and any failing call throws SqlError with the extended code, SQLite's message
 * and errno when known. A Statement keeps a reference to its Database, which must outlive it.
 */
#include "register/sqlite_handle.h"

#include <cerrno>

namespace korvash::sql {

Database::Database(const std::string& path, int flags) {
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  // From here on, codes are extended, so primary() masks the low byte; for example
  // SQLITE_BUSY_SNAPSHOT (517) becomes SQLITE_BUSY (5).
  if (db_) sqlite3_extended_result_codes(db_, 1);
  if (rc != SQLITE_OK) {
    SqlError error(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    if (db_) error.setSystemError(sqlite3_system_errno(db_));
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before
    // throwing.
    close();
    throw error;
  }
}

Database::~Database() { close(); }

// The handle already held is closed first, and a self-move leaves it untouched.
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

void Database::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::exec(const std::string& sql) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc, "");
}

// With a connection, its extended code and message take the place of code; without one, only
// code's generic text is there. doing, when given, prefixes the words, as in "backup: ...".
void Database::fail(int code, std::string_view doing) const {
  std::string words = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  if (!doing.empty()) words = std::string(doing) + ": " + words;
  SqlError error(db_ ? sqlite3_extended_errcode(db_) : code, words);
  if (db_) error.setSystemError(sqlite3_system_errno(db_));
  throw error;
}

Statement::Statement(const Database& db, std::string_view sql) : db_(db) {
  // Only the first statement in sql is compiled, because the tail is ignored.
  const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) db.fail(rc, "");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

namespace {
void check(const Database& db, int rc) {
  if (rc != SQLITE_OK) db.fail(rc, "");
}
}  // namespace

Statement& Statement::bind(int index, int64_t value) {
  check(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  check(db_, sqlite3_bind_double(stmt_, index, value));
  return *this;
}
Statement& Statement::bindText(int index, std::string_view text) {
  check(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bindBlob(int index, std::string_view bytes) {
  check(db_, sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}
Statement& Statement::bindNull(int index) {
  check(db_, sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // fail never returns, so no value is needed here.
  db_.fail(rc, "");
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Bindings are cleared as well, so each use must bind every parameter again.
  sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Statement::text(int column) const {
  // Blobs and texts alike: the bytes as stored.
  const void* data = sqlite3_column_blob(stmt_, column);
  // The size is asked for after the blob pointer, so that it counts the bytes that pointer shows.
  // A NULL column gives an empty string.
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// If BEGIN fails, the constructor throws, and no destructor runs to roll back.
WriteTransaction::WriteTransaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  // The result is ignored, so that a destructor never throws.
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit() {
  // If COMMIT throws, open_ stays true and the destructor rolls back.
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace korvash::sql
