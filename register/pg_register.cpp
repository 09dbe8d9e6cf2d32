/*
 * Keeps quotes in a PostgreSQL register through pg::Connection. OpenPgRegister builds a PgRegister
 * whose known schema version is the number of migration steps, and open() connects and compares it
 * with the server's version, making the register read-only when they differ. Every later call goes
 * through run(), which connects when needed, refuses writes while read-only, makes a broken
 * connection again once when that cannot repeat a sent write, and turns each PgError into a
 * RegisterResult through PgResultOf. A quote is written by addQuote as one statement keyed by a
 * random uid, so sending the same uid twice keeps one record. Searches take their SQL and values
 * from pg::SearchConditionOf, and searches of short words go to the index functions page_by_grams
 * and count_by_grams.
 */
#include "register/pg_register.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/job/field_limits.h"
#include "register/pg_rows.h"
#include "register/pg_search_text.h"

namespace korvash {
namespace {

using pg::Params;
using pg::PgError;

// summaryOf reads these columns by position, so the order id, time, version, facts must stay as it
// is.
const std::string kSummaryColumns = std::string("id, time_utc, version, ") + pg::kFactColumns;
// How far a page of a search of short words is looked for among the newest
// records before the index is asked: pages ending past kWalkedPage matches,
// and walks longer than kWalkedRecords records, go to the index at once.
constexpr int64_t kWalkedPage = 1000;
// With offset 0 and limit 50, list walks 20 × 50 = 1000 newest records; with offset 900 and limit
// 100 it would be 20000, the cap, and the page ends at 1000, which is not past kWalkedPage, so it
// is still walked.
constexpr int64_t kWalkedRecords = 20000;
// Quotes whose characters and pairs hold every short word searched.
constexpr const char* kQuoteGrams = "id IN (SELECT korvash.page_by_grams(%s, NULL, 0))";

// Facts start at column 3, after id, time_utc and version.
QuoteSummary summaryOf(const pg::Result& r, int row) {
  QuoteSummary q;
  q.id = r.integer(row, 0);
  q.timeUtc = r.text(row, 1);
  q.version = r.text(row, 2);
  q.facts = pg::FactsOf(r, row, 3);
  return q;
}

// The name array starts zeroed and gethostname gets one byte less than its size, so a cut name
// still ends in a zero.
std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

// The checks the register on a file makes, with its words.
RegisterResult checkQuote(const PgRegister& reg, const NewQuote& quote) {
  // The three bodies together are checked before any connection is made, so a refused record costs
  // no trip to the server.
  const size_t size = quote.sessionText.size() + quote.fdf.size() + quote.analysisJson.size();
  if (size > kRecordLimit) {
    return reg.refusal(RegisterStatus::TooLarge,
                       "does not take a record of " + std::to_string(size) + " bytes (at most 1 MB).");
  }
  // Each of the four free texts is checked alone; the first one TextAllowed refuses ends the
  // check.
  for (const std::string* text : {&quote.facts.customer, &quote.facts.location, &quote.facts.phone, &quote.facts.po}) {
    if (!TextAllowed(*text)) {
      return reg.refusal(RegisterStatus::TooLarge,
                         "does not take a text of more than " + std::to_string(kLongestText) + " characters.");
    }
  }
  return {};
}

// Adds one quote unless its uid is there; the id either way. One statement,
// so one trip to the server (and a transaction of its own, unless the
// caller's).
int64_t addQuote(pg::Connection& db, const NewQuote& quote, const std::string& uid, const std::string& computer,
                 bool& alreadyThere) {
  // Parameter order fixes the $ numbers: uid is $1, then time, computer, version, the facts, and
  // the folded search text.
  Params p;
  p.uuid(uid).text(quote.timeUtc).text(computer).text(quote.version);
  pg::AddFacts(p, quote.facts);
  p.text(pg::SearchFold(pg::SearchBody(quote.facts)));
  // body is the number of the session's parameter, so the quote's columns take $1 to $(body-1) and
  // the body's three columns take body, body+1 and body+2.
  const int body = p.count() + 1;
  p.text(quote.sessionText).bytes(quote.fdf).text(quote.analysisJson);
  const pg::Result added = db.exec(
      std::string("WITH added AS (INSERT INTO korvash.quotes (uid, time_utc, computer, version, ") +
          pg::kFactColumns + ", search_folded) VALUES (" + pg::Placeholders(1, body - 1) +
          ") ON CONFLICT (uid) DO NOTHING RETURNING id), "
          "body AS (INSERT INTO korvash.quote_bodies (id, session, fdf, analysis) SELECT id, " +
          pg::Placeholders(body, 3) + " FROM added) SELECT id FROM added",
      p);
  // With a uid already there, ON CONFLICT returns no id, and the body insert, which selects from
  // added, writes nothing either.
  alreadyThere = added.rows() == 0;
  if (!alreadyThere) return added.integer(0, 0);
  // Kept already (by this statement's time: a copy sent at the same moment
  // is waited for and then seen here).
  const pg::Result there = db.exec("SELECT id FROM korvash.quotes WHERE uid = $1", Params().uuid(uid));
  // The uid conflicted, yet its row was deleted before this second statement ran.
  if (there.rows() == 0) throw PgError(PgError::Kind::Query, "a record of this id was there and is gone");
  return there.integer(0, 0);
}

}  // namespace

// "service=" alone is not enough; at least one character must follow it.
bool IsPgConnection(std::string_view text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0 ||
         (text.rfind("service=", 0) == 0 && text.size() > 8);
}

// getrandom may return fewer bytes than asked or stop on a signal, so the loop fills the 16 bytes
// in as many calls as it takes.
std::string NewRecordUid() {
  unsigned char b[16];
  size_t have = 0;
  while (have < sizeof b) {
    const ssize_t n = ::getrandom(b + have, sizeof b - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("the system gives no random numbers");
    have += static_cast<size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  // 32 hex digits and 4 dashes make 36 characters, plus the closing zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

// Connection failures are told apart by kind; only a failed statement goes on to its SQLSTATE, and
// any state not listed ends as Failed with the server's words.
RegisterResult PgResultOf(const PgError& e, const std::string& shown) {
  const std::string reg = "The team register " + shown;
  const std::string words = e.what();
  switch (e.kind()) {
    case PgError::Kind::Away: return {RegisterStatus::Away, reg + " cannot be reached: " + words + "."};
    case PgError::Kind::NeedsPassword:
      return {RegisterStatus::Permission, reg + " asks for a password, and the program keeps none: put it in "
                                                "~/.pgpass or a service file (" + words + ")."};
    case PgError::Kind::Refused: return {RegisterStatus::Permission, reg + " refused the connection: " + words + "."};
    case PgError::Kind::Query: break;
  }
  const std::string& state = e.sqlstate();
  if (state == "42501") return {RegisterStatus::Permission, reg + " does not allow this user that: " + words + "."};
  if (state == "53100") return {RegisterStatus::Full, reg + " cannot be written: the server's disk is full."};
  // Serialization failure, deadlock, lock not available, and a cancelled statement (such as one
  // ended by the statement_timeout the connection sets) all mean the register is busy.
  if (state == "40001" || state == "40P01" || state == "55P03" || state == "57014") {
    return {RegisterStatus::Busy, reg + " is busy: " + words + "."};
  }
  if (state == "25006") return {RegisterStatus::ReadOnly, reg + " takes no writing now: " + words + "."};
  if (state == "54000" || state == "22001") return {RegisterStatus::TooLarge, reg + " refused a value: " + words + "."};
  // A missing table, schema or function means the register's schema was never made on this
  // database.
  if (state == "42P01" || state == "3F000" || state == "42883") {
    return {RegisterStatus::Failed, reg + " does not hold the register's tables (" + words +
                                        "): its owner makes them with korvash-cli register migrate."};
  }
  return {RegisterStatus::Failed, reg + " failed: " + words + "."};
}

// shown_ is made from connection_, so it depends on connection_ being set first, which follows the
// members' order of declaration.
PgRegister::PgRegister(std::string connection, int knownVersion)
    : connection_(std::move(connection)),
      shown_(pg::ShownConnection(connection_)),
      known_(knownVersion),
      computer_(hostName()) {}

RegisterResult PgRegister::refusal(RegisterStatus status, const std::string& what) const {
  return {status, "The team register " + shown_ + " " + what};
}

// db_ is closed before the new connection is made, so a connection that throws leaves db_ empty
// rather than holding the old handle; readOnly_ is set again on every connect, for an older and a
// newer schema alike.
void PgRegister::connect() {
  db_.close();
  db_ = pg::Connection(connection_, kPgConnectTimeout);
  user_ = PQuser(db_.get());
  version_ = pg::SchemaVersion(db_);
  readOnly_ = version_ != known_;
}

RegisterResult PgRegister::open() {
  try {
    connect();
  } catch (const PgError& e) {
    db_.close();
    return PgResultOf(e, shown_);
  }
  // Version 0 means no register schema; the connection is dropped and open fails, while an older
  // or newer schema still opens, with a notice.
  if (version_ == 0) {
    db_.close();
    return refusal(RegisterStatus::Failed,
                   "holds no quote register yet: its owner makes one with korvash-cli register migrate.");
  }
  if (version_ > known_) {
    notices_.push_back("The team register " + shown_ + " was brought up to date for a newer version of the program. "
                       "It is open for reading only: quotes are not recorded in it.");
  } else if (version_ < known_) {
    notices_.push_back("The team register " + shown_ + " was made for an older version of the program; its owner "
                       "brings it up to date with korvash-cli register migrate. It is open for reading only: quotes "
                       "are not recorded in it.");
  }
  return {};
}

// The notices are handed over once; a second call returns none until open adds more.
std::vector<std::string> PgRegister::takeNotices() { return std::exchange(notices_, {}); }

RegisterResult PgRegister::run(Call call, const std::function<void(pg::Connection&)>& body) {
  const auto refuse = [&] {
    return refusal(RegisterStatus::ReadOnly,
                   "has a schema this version of the program does not know; it is open for reading only.");
  };
  // The read-only check is repeated after connect, because a reconnect reads the schema version
  // again and can change readOnly_.
  if (call != Call::Read && readOnly_) return refuse();
  for (int round = 0;; ++round) {
    const bool fresh = !db_ || db_.broken();
    bool sent = false;
    try {
      if (fresh) connect();
      if (call != Call::Read && readOnly_) return refuse();
      // A Write on a reused connection first sends a probe, so a dead connection is found before
      // the body is sent; once the body has been sent, a Write is never sent again.
      if (call == Call::Write && !fresh) db_.exec("SELECT 1");
      sent = true;
      body(db_);
      return {};
    } catch (const PgError& e) {
      // A connection that broke since the last call (the server restarted,
      // a network cut it) is made again once.
      const bool again = e.kind() == PgError::Kind::Away && !fresh && round == 0 && (call != Call::Write || !sent);
      if (!again) return PgResultOf(e, shown_);
      db_.close();
    }
  }
}

RegisterResult PgRegister::record(const NewQuote& quote, int64_t& id) {
  bool alreadyThere = false;
  // A new uid per call; a reconnect inside run sends this same uid again, so the quote is kept
  // once.
  return recordOnce(quote, NewRecordUid(), id, alreadyThere);
}

RegisterResult PgRegister::recordOnce(const NewQuote& quote, const std::string& uid, int64_t& id, bool& alreadyThere) {
  if (RegisterResult r = checkQuote(*this, quote); !r.ok()) return r;
  return run(Call::RepeatableWrite, [&](pg::Connection& db) { id = addQuote(db, quote, uid, computer_, alreadyThere); });
}

// Every quote is checked before any is sent, so one refused quote sends none.
RegisterResult PgRegister::sendWaiting(const std::vector<WaitingQuote>& quotes, std::vector<int64_t>& ids, int& added) {
  for (const auto& waiting : quotes) {
    if (RegisterResult r = checkQuote(*this, waiting.quote); !r.ok()) return r;
  }
  return run(Call::RepeatableWrite, [&](pg::Connection& db) {
    // ids and added are reset inside the body, because run may call it a second time after a
    // reconnect.
    ids.clear();
    added = 0;
    // One transaction: either every waiting quote is kept, or, with any failure, none.
    pg::Transaction transaction(db);
    for (const auto& waiting : quotes) {
      bool alreadyThere = false;
      ids.push_back(addQuote(db, waiting.quote, waiting.uid, computer_, alreadyThere));
      added += alreadyThere ? 0 : 1;
    }
    transaction.commit();
  });
}

namespace {
RegisterResult checkSearch(const PgRegister& reg, std::string_view search) {
  // Length is measured by TextLength, not in bytes.
  if (TextLength(search) > kSearchLimit) {
    return reg.refusal(RegisterStatus::TooLarge,
                       "is searched with at most " + std::to_string(kSearchLimit) + " characters.");
  }
  return {};
}

// The values become $1, $2, ... in order, matching the start of 1 given to SearchConditionOf.
Params searchParams(const pg::SearchCondition& condition) {
  Params p;
  for (const auto& value : condition.values) p.text(value);
  return p;
}
}  // namespace

RegisterResult PgRegister::count(std::string_view search, int64_t& total) {
  if (RegisterResult r = checkSearch(*this, search); !r.ok()) return r;
  return run(Call::Read, [&](pg::Connection& db) {
    const pg::SearchCondition condition = pg::SearchConditionOf(search, 1, kQuoteGrams);
    // Short words alone are counted in the index of characters and pairs
    // (one narrow row there for each quote), without reading a quote.
    const std::string sql = condition.grams.empty()
                                ? "SELECT count(*) FROM korvash.quotes WHERE " + condition.sql
                                : "SELECT korvash.count_by_grams(" + condition.grams + ")";
    total = db.exec(sql, searchParams(condition)).integer(0, 0);
  });
}

RegisterResult PgRegister::list(std::string_view search, int64_t offset, int64_t limit,
                                std::vector<QuoteSummary>& rows) {
  rows.clear();
  if (RegisterResult r = checkSearch(*this, search); !r.ok()) return r;
  return run(Call::Read, [&](pg::Connection& db) {
    // Cleared again here, since a second round after a reconnect would otherwise append to the
    // first round's rows.
    rows.clear();
    const pg::SearchCondition condition = pg::SearchConditionOf(search, 1, kQuoteGrams);
    Params p = searchParams(condition);
    const int next = p.count() + 1;
    // A negative limit means no limit, sent as INT64_MAX; a negative offset counts as 0.
    p.integer(limit < 0 ? INT64_MAX : limit).integer(std::max<int64_t>(offset, 0));
    const std::string limitParameter = "$" + std::to_string(next), offsetParameter = "$" + std::to_string(next + 1);
    std::string sql;
    if (condition.grams.empty()) {
      sql = "SELECT " + kSummaryColumns + " FROM korvash.quotes WHERE " + condition.sql + " ORDER BY id DESC LIMIT " +
            limitParameter + " OFFSET " + offsetParameter;
    } else if (limit < 0 || offset + limit > kWalkedPage) {
      // Short words alone: the page is cut from the index's ids, then read.
      sql = "SELECT " + kSummaryColumns + " FROM korvash.quotes WHERE id IN (SELECT korvash.page_by_grams(" +
            condition.grams + ", " + limitParameter + ", " + offsetParameter + ")) ORDER BY id DESC";
    } else {
      // A text that most records hold ("o") fills a page from the newest
      // records at once, where the index would give every one of them to be
      // sorted. The newest are walked first, twenty records for each of the
      // page's; when they hold the page, it is the page (every match beyond
      // them is older), and the index is asked only when they do not.
      const pg::SearchCondition likes = pg::LikeConditionOf(search, next + 3);
      // $(next+2) is the walk's length, so the LIKE values start at $(next+3). The walk applies
      // OFFSET itself, so its count is the number of rows on the page; with a limit of 50 and 50
      // matching rows it is the page, and with 49 the index gives the page instead.
      p.integer(std::min<int64_t>(kWalkedRecords, 20 * (offset + limit)));
      for (const auto& value : likes.values) p.text(value);
      sql = "WITH walk AS MATERIALIZED (SELECT id FROM (SELECT id, search_folded FROM korvash.quotes ORDER BY id DESC "
            "LIMIT $" + std::to_string(next + 2) + ") AS newest WHERE " + likes.sql + " ORDER BY id DESC LIMIT " +
            limitParameter + " OFFSET " + offsetParameter + "), page AS (SELECT id FROM walk WHERE (SELECT count(*) "
            "FROM walk) >= " + limitParameter + " UNION ALL SELECT korvash.page_by_grams(" + condition.grams + ", " +
            limitParameter + ", " + offsetParameter + ") AS id WHERE (SELECT count(*) FROM walk) < " +
            limitParameter + ") SELECT " + kSummaryColumns +
            " FROM korvash.quotes WHERE id IN (SELECT id FROM page) ORDER BY id DESC";
    }
    // Every branch ends ORDER BY id DESC, so pages list the newest record first.
    const pg::Result r = db.exec(sql, p);
    for (int i = 0; i < r.rows(); ++i) rows.push_back(summaryOf(r, i));
  });
}

// NotFound is given only when the query ran; a failure of the connection keeps its own result.
RegisterResult PgRegister::fetch(int64_t id, StoredQuote& quote) {
  bool found = false;
  RegisterResult r = run(Call::Read, [&](pg::Connection& db) {
    const pg::Result row =
        db.exec("SELECT q.id, q.time_utc, q.version, " + std::string(pg::kFactColumns) +
                    ", b.session, encode(b.fdf, 'hex'), b.analysis FROM korvash.quotes q "
                    "JOIN korvash.quote_bodies b ON b.id = q.id WHERE q.id = $1",
                Params().integer(id));
    found = row.rows() == 1;
    if (!found) return;
    quote.summary = summaryOf(row, 0);
    // The body columns come after the 3 summary columns and the facts; fdf arrives hex-encoded and
    // hexBytes makes it bytes again.
    const int body = 3 + pg::kFactCount;
    quote.sessionText = row.text(0, body);
    quote.fdf = row.hexBytes(0, body + 1);
    quote.analysisJson = row.text(0, body + 2);
  });
  if (r.ok() && !found) return refusal(RegisterStatus::NotFound, "holds no record " + std::to_string(id) + ".");
  return r;
}

// Ids that exist are deleted even when another is missing: with ids {4, 9} and no record 9, record
// 4 is gone and the result is NotFound for 9. Only the first missing id is named.
RegisterResult PgRegister::remove(const std::vector<int64_t>& ids) {
  int64_t missing = -1;
  RegisterResult r = run(Call::Write, [&](pg::Connection& db) {
    missing = -1;
    // The bodies go with their quotes (ON DELETE CASCADE).
    const pg::Result gone =
        db.exec("DELETE FROM korvash.quotes WHERE id = ANY($1) RETURNING id", Params().integers(ids));
    std::vector<int64_t> deleted;
    for (int i = 0; i < gone.rows(); ++i) deleted.push_back(gone.integer(i, 0));
    for (const int64_t id : ids) {
      if (std::find(deleted.begin(), deleted.end(), id) == deleted.end()) {
        missing = id;
        break;
      }
    }
  });
  if (r.ok() && missing >= 0) return refusal(RegisterStatus::NotFound, "holds no record " + std::to_string(missing) + ".");
  return r;
}

// Settings belong to the session's database user, so two users may keep the same name with
// different values.
RegisterResult PgRegister::setting(std::string_view name, std::string& value, bool& found) {
  found = false;
  return run(Call::Read, [&](pg::Connection& db) {
    const pg::Result r =
        db.exec("SELECT value FROM korvash.settings WHERE username = session_user AND name = $1", Params().text(name));
    found = r.rows() == 1;
    value = found ? r.text(0, 0) : std::string();
  });
}

RegisterResult PgRegister::setSetting(std::string_view name, std::string_view value) {
  // An upsert, so sending it twice leaves the same value; this is why it runs as a
  // RepeatableWrite.
  return run(Call::RepeatableWrite, [&](pg::Connection& db) {
    db.exec("INSERT INTO korvash.settings (name, value) VALUES ($1, $2) "
            "ON CONFLICT (username, name) DO UPDATE SET value = EXCLUDED.value",
            Params().text(name).text(value));
  });
}

// Always refused: a server register is never copied by the program.
RegisterResult PgRegister::backup(const std::string&) {
  return refusal(RegisterStatus::Failed,
                 "is kept on its server and is backed up there, by its administrator (pg_dump); the program copies "
                 "only a register file.");
}

RegisterResult PgRegister::origin(int64_t id, QuoteOrigin& out) {
  bool found = false;
  RegisterResult r = run(Call::Read, [&](pg::Connection& db) {
    // received_at is turned to UTC on the server and written with kUtcFormat, so the time does not
    // depend on the session's time zone.
    const pg::Result row = db.exec(std::string("SELECT uid, recorded_by, computer, to_char(received_at AT TIME ZONE "
                                               "'UTC', ") + pg::kUtcFormat + ") FROM korvash.quotes WHERE id = $1",
                                   Params().integer(id));
    found = row.rows() == 1;
    if (!found) return;
    out = {row.text(0, 0), row.text(0, 1), row.text(0, 2), row.text(0, 3)};
  });
  if (r.ok() && !found) return refusal(RegisterStatus::NotFound, "holds no record " + std::to_string(id) + ".");
  return r;
}

PgOpening OpenPgRegister(const std::string& connection, const std::vector<std::string>& steps) {
  PgOpening out;
  // The known version is the number of migration steps; the register is handed out only when open
  // succeeded, and its notices are passed on either way.
  auto reg = std::make_unique<PgRegister>(connection, static_cast<int>(steps.size()));
  out.result = reg->open();
  out.notices = reg->takeNotices();
  if (out.result.ok()) out.reg = std::move(reg);
  return out;
}

}  // namespace korvash
