#pragma once
// A thin owner of libpq's handles: a connection and its results free
// themselves, and every failure becomes a PgError that tells a server that
// cannot be reached (so that a quote can wait for it elsewhere) from a server
// that answered with an error. Values are only ever bound, never spliced into
// the SQL text; texts and bytes travel in binary, with their lengths.

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvash::pg {

class PgError : public std::runtime_error {
 public:
  enum class Kind {
    Away,           // no answer within the time allowed, refused, down, or the connection broke
    NeedsPassword,  // the server wants a password and none was found in libpq's own places
    Refused,        // the server answered and refused the connection (who, which database)
    Query,          // a statement failed; sqlstate says why
  };
  PgError(Kind kind, const std::string& what, std::string sqlstate = {})
      : std::runtime_error(what), kind_(kind), sqlstate_(std::move(sqlstate)) {}
  Kind kind() const { return kind_; }
  const std::string& sqlstate() const { return sqlstate_; }  // five characters, or empty

 private:
  Kind kind_;
  std::string sqlstate_;
};

class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int rows() const { return PQntuples(result_); }
  int64_t affected() const;  // rows an INSERT, UPDATE or DELETE touched
  bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) == 1; }
  std::string_view view(int row, int column) const;
  std::string text(int row, int column) const { return std::string(view(row, column)); }
  int64_t integer(int row, int column) const;
  double real(int row, int column) const;
  bool boolean(int row, int column) const { return view(row, column) == "t"; }
  // A bytea column selected as encode(column, 'hex').
  std::string hexBytes(int row, int column) const;

 private:
  PGresult* result_ = nullptr;
};

// The values of one statement, $1, $2, ... in the order added. Each carries
// its type, so the server never guesses one.
class Params {
 public:
  Params& text(std::string_view value);     // text, sent as its bytes (a NUL or bad UTF-8 is refused by the server)
  Params& bytes(std::string_view value);    // bytea
  Params& integer(int64_t value);           // bigint
  Params& real(double value);               // double precision, exactly
  Params& boolean(bool value);
  Params& uuid(std::string_view value);     // "xxxxxxxx-xxxx-...", checked by the server
  Params& integers(const std::vector<int64_t>& values);  // bigint[]

  int count() const { return static_cast<int>(values_.size()); }
  const Oid* types() const { return types_.data(); }
  std::vector<const char*> pointers() const;
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  Params& add(Oid type, std::string value, int format);
  std::vector<std::string> values_;
  std::vector<Oid> types_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

class Connection {
 public:
  Connection() = default;
  // Connects with a libpq connection string or URI, waiting at most timeout
  // for the server (its own connect_timeout is replaced). Throws PgError.
  Connection(const std::string& connection, std::chrono::seconds timeout);
  ~Connection() { close(); }
  Connection(Connection&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  explicit operator bool() const { return conn_ != nullptr; }
  PGconn* get() const { return conn_; }
  void close();
  // The connection broke (the server went away, or a network cut it).
  bool broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

  // SQL without parameters; may hold several statements. Throws PgError.
  Result exec(const std::string& sql);
  Result exec(const std::string& sql, const Params& params);

 private:
  [[noreturn]] void fail(PGresult* result);
  Result check(PGresult* result);
  PGconn* conn_ = nullptr;
};

// A transaction, rolled back unless committed (and unless the connection
// broke, when the server has rolled it back itself).
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// A connection string to show: the place it names (service, host, port,
// database, user), never a password or any other setting.
std::string ShownConnection(const std::string& connection);

}  // namespace korvash::pg
