#pragma once
// The team register: the quote register on a PostgreSQL server that a sales
// team shares, behind the same interface as the register on a file. Each
// record also says who recorded it (the database user, as the server knows
// them) and on which computer, and carries a unique id made when the quote
// was issued: a record sent again (after a connection broke before the
// answer came, or from a computer's waiting records) is kept once.
//
// The program never changes the shared schema by itself: finding a schema
// older or newer than it knows, it says so, reads what it can and records
// nothing (korvash-cli register migrate, run by the schema's owner, brings
// the schema up to date; pg_schema.h).
//
// A server that does not answer within kPgConnectTimeout, refuses
// connections, or drops the connection gives RegisterStatus::Away, apart from
// every other failure, so that a quote can wait for it. Passwords are never
// the program's: libpq finds them in its own places (~/.pgpass, a service
// file, client certificates, Kerberos), and no message shows one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "register/pg_connection.h"
#include "register/pg_schema.h"
#include "register/quote_register.h"

namespace korvash {

inline constexpr std::chrono::seconds kPgConnectTimeout{3};

// Whether a register text names a server connection ("postgresql://...",
// "postgres://...", "service=NAME") rather than a file.
bool IsPgConnection(std::string_view text);

// A new unique id for a record: a random UUID (version 4), as text.
std::string NewRecordUid();

// Where a record came from.
struct QuoteOrigin {
  std::string uid;
  std::string recordedBy;   // the database user who sent it
  std::string computer;     // the computer it was sent from
  std::string receivedUtc;  // when the server took it, "2026-03-14T09:27:01Z"
};

// A record made earlier (on a computer that could not reach the server), sent
// with the id it was given then.
struct WaitingQuote {
  std::string uid;
  NewQuote quote;
};

class PgRegister : public QuoteRegister {
 public:
  PgRegister(std::string connection, int knownVersion);

  // Connects and reads the schema's version; the result of the first
  // connection, with the notices of an older or newer schema.
  RegisterResult open();

  RegisterResult record(const NewQuote& quote, int64_t& id) override;
  RegisterResult count(std::string_view search, int64_t& total) override;
  RegisterResult list(std::string_view search, int64_t offset, int64_t limit, std::vector<QuoteSummary>& rows) override;
  RegisterResult fetch(int64_t id, StoredQuote& quote) override;
  RegisterResult remove(const std::vector<int64_t>& ids) override;
  RegisterResult setting(std::string_view name, std::string& value, bool& found) override;
  RegisterResult setSetting(std::string_view name, std::string_view value) override;
  // A server's database is backed up on the server (pg_dump): refused, saying so.
  RegisterResult backup(const std::string& path) override;
  bool readOnly() const override { return readOnly_; }
  std::string where() const override { return shown_; }
  std::vector<std::string> takeNotices() override;

  // Records the quote under uid unless the server has a record of that uid
  // already; id is the record's either way, alreadyThere says which.
  RegisterResult recordOnce(const NewQuote& quote, const std::string& uid, int64_t& id, bool& alreadyThere);
  // Sends waiting records in one transaction: all of them or none. ids[i] is
  // the server's id of quotes[i]; added counts those it did not have yet.
  RegisterResult sendWaiting(const std::vector<WaitingQuote>& quotes, std::vector<int64_t>& ids, int& added);
  RegisterResult origin(int64_t id, QuoteOrigin& out);

  int schemaVersion() const { return version_; }
  // The database user this register is used as.
  const std::string& user() const { return user_; }
  // The computer this program runs on, as records name it.
  const std::string& computer() const { return computer_; }

  // How a call may be run again on a new connection when the old one turns
  // out broken: a read or a write that means the same done twice, at once; a
  // write that does not, only after a cheap check that the connection still
  // stands, never after it was sent.
  enum class Call { Read, RepeatableWrite, Write };
  // Runs body on the connection (connecting first when there is none),
  // turning a failure into the result. A write is refused in a register
  // whose schema this program does not know.
  RegisterResult run(Call call, const std::function<void(pg::Connection&)>& body);
  // The refusal of a write, for the register's own checks.
  RegisterResult refusal(RegisterStatus status, const std::string& what) const;

 private:
  void connect();

  std::string connection_;
  std::string shown_;
  int known_;
  pg::Connection db_;
  int version_ = 0;
  bool readOnly_ = false;
  std::string user_;
  std::string computer_;
  std::vector<std::string> notices_;
};

struct PgOpening {
  std::unique_ptr<PgRegister> reg;  // null when it could not be opened
  RegisterResult result;            // why not
  std::vector<std::string> notices; // an older or newer schema, open for reading only
};

// Opens the team register at connection (a libpq connection string or URI).
// steps are the schema steps this program knows; tests give more or fewer.
PgOpening OpenPgRegister(const std::string& connection, const std::vector<std::string>& steps = PgSchemaSteps());

// A failure told as the register's result. shown names the register.
RegisterResult PgResultOf(const pg::PgError& e, const std::string& shown);

}  // namespace korvash
