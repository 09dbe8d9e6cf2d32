#pragma once
// A thin owner of SQLite's C handles: a connection and its prepared
// statements close themselves, and every failure becomes an SqlError that
// carries SQLite's extended result code and its words. Values are only ever
// bound, never spliced into the SQL text.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvash::sql {

class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }                // extended result code
  int primary() const { return code_ & 0xff; }      // SQLITE_BUSY, SQLITE_CORRUPT, ...
  int systemError() const { return systemError_; }  // errno of the failed system call, when known
  void setSystemError(int error) { systemError_ = error; }

 private:
  int code_;
  int systemError_ = 0;
};

class Database {
 public:
  Database() = default;
  // Opens path with the sqlite3_open_v2 flags; throws SqlError.
  Database(const std::string& path, int flags);
  ~Database();
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }
  void close();

  // Runs SQL without parameters (schema steps, pragmas, BEGIN/COMMIT).
  void exec(const std::string& sql);
  // Throws an SqlError for the connection's last failure with code.
  [[noreturn]] void fail(int code, std::string_view doing) const;

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(const Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQLite.
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bindText(int index, std::string_view text);
  Statement& bindBlob(int index, std::string_view bytes);
  Statement& bindNull(int index);

  // true while a row is there; false when done. Throws on failure.
  bool step();
  // Steps to the end, for statements that return no rows.
  void run();
  void reset();

  bool isNull(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;

 private:
  const Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction begun at once (BEGIN IMMEDIATE), so that waiting for
// another writer happens at its start under the busy timeout, never half way.
// Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace korvash::sql
