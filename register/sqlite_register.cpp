#include "register/sqlite_register.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <thread>
#include <utility>

#include "core/analysis/plain_number.h"
#include "core/job/field_limits.h"
#include "register/gram_tokenizer.h"
#include "register/sqlite_handle.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;
using sql::Database;
using sql::SqlError;
using sql::Statement;
using sql::WriteTransaction;

constexpr int kBusyTimeoutMs = 5000;  // how long one statement waits for another writer
constexpr int kAttempts = 5;          // a transaction still refused as busy is tried again this often
constexpr int kLockWaitMs = 10000;    // how long moving a damaged register waits for the others
constexpr int kLogLimit = 400;       // pages in the log (4 KB each) past which a commit folds it into the file

// After each commit: once the log has grown past its limit, it is folded into
// the file and cut back to nothing, without waiting for anyone (a reader in
// the middle of the log, or another program folding it, leaves it to the next
// commit). SQLite's own checkpoint would fold it but leave it whole until the
// same connection writes again, and a quote run never does: every later run
// would read the whole log back when it opens and fold it in once more.
int foldLongLog(void*, sqlite3* db, const char* name, int pages) {
  if (pages < kLogLimit) return SQLITE_OK;
  sqlite3_busy_timeout(db, 0);
  sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return SQLITE_OK;  // the commit stands whatever the checkpoint did
}

const char* const kSchema1 = R"sql(
CREATE TABLE quotes (
  id INTEGER PRIMARY KEY,
  time_utc TEXT NOT NULL,
  version TEXT NOT NULL,
  session TEXT NOT NULL,
  fdf BLOB NOT NULL,
  analysis TEXT NOT NULL
);
CREATE TABLE quote_index (
  id INTEGER PRIMARY KEY,
  time_utc TEXT NOT NULL,
  customer TEXT NOT NULL,
  location TEXT NOT NULL,
  phone TEXT NOT NULL,
  po TEXT NOT NULL,
  model TEXT NOT NULL,
  series INTEGER NOT NULL,
  tube INTEGER NOT NULL,
  span REAL NOT NULL,
  span_units TEXT NOT NULL,
  motor_power REAL NOT NULL,
  power_units TEXT NOT NULL,
  motor_speed REAL NOT NULL,
  low_speed REAL NOT NULL,
  speed_type TEXT NOT NULL,
  service_factor REAL NOT NULL,
  critical_speed REAL NOT NULL,
  quantity INTEGER NOT NULL,
  lockout_note TEXT NOT NULL,
  search_text TEXT NOT NULL
);
-- The trigram index over the one search text of each record, kept in step
-- by triggers; the text itself lives once, in quote_index.
CREATE VIRTUAL TABLE quote_search USING fts5(search_text, content = 'quote_index', content_rowid = 'id',
                                             tokenize = 'trigram');
CREATE TRIGGER quote_search_added AFTER INSERT ON quote_index BEGIN
  INSERT INTO quote_search (rowid, search_text) VALUES (new.id, new.search_text);
END;
CREATE TRIGGER quote_search_removed AFTER DELETE ON quote_index BEGIN
  INSERT INTO quote_search (quote_search, rowid, search_text) VALUES ('delete', old.id, old.search_text);
END;
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
-- The number of records, kept as they come and go: counting a hundred
-- thousand rows at every showing of the list would cost more than the list.
CREATE TABLE quote_total (one INTEGER PRIMARY KEY CHECK (one = 1), n INTEGER NOT NULL);
INSERT INTO quote_total (one, n) VALUES (1, 0);
CREATE TRIGGER quote_index_added AFTER INSERT ON quote_index BEGIN UPDATE quote_total SET n = n + 1; END;
CREATE TRIGGER quote_index_removed AFTER DELETE ON quote_index BEGIN UPDATE quote_total SET n = n - 1; END;
)sql";

// A text of one or two characters has no trigram to look up: the second index
// holds every character and every pair of characters of each record's search
// text (folded as the trigram index folds), without positions, so that such a
// text is one look-up instead of a pass over every record.
const char* const kSchema2 = R"sql(
CREATE VIRTUAL TABLE quote_grams USING fts5(search_text, content = 'quote_index', content_rowid = 'id',
                                            tokenize = 'korvash_grams', detail = 'none', columnsize = 0);
CREATE TRIGGER quote_grams_added AFTER INSERT ON quote_index BEGIN
  INSERT INTO quote_grams (rowid, search_text) VALUES (new.id, new.search_text);
END;
CREATE TRIGGER quote_grams_removed AFTER DELETE ON quote_index BEGIN
  INSERT INTO quote_grams (quote_grams, rowid, search_text) VALUES ('delete', old.id, old.search_text);
END;
INSERT INTO quote_grams (quote_grams) VALUES ('rebuild');
-- The ids alone, newest first: a page far down the whole list is counted off
-- here (a megabyte at 100,000 records) instead of in the table's rows.
CREATE INDEX quote_index_newest ON quote_index (id);
)sql";
// The schema version from which the second step's indexes are there.
constexpr int64_t kSecondSchema = 2;

const char* const kSummaryColumns =
    "id, time_utc, customer, location, phone, po, model, series, tube, span, span_units, motor_power, power_units, "
    "motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity, lockout_note";

QuoteSummary summaryOf(const Statement& s) {
  QuoteSummary q;
  q.id = s.integer(0);
  q.timeUtc = s.text(1);
  QuoteFacts& f = q.facts;
  f.customer = s.text(2);
  f.location = s.text(3);
  f.phone = s.text(4);
  f.po = s.text(5);
  f.model = s.text(6);
  f.series = static_cast<int>(s.integer(7));
  f.tube = static_cast<int>(s.integer(8));
  f.span = s.real(9);
  f.spanUnits = s.text(10);
  f.motorPower = s.real(11);
  f.powerUnits = s.text(12);
  f.motorSpeed = s.real(13);
  f.lowSpeed = s.real(14);
  f.speedType = s.text(15);
  f.serviceFactor = s.real(16);
  f.criticalSpeed = s.real(17);
  f.quantity = static_cast<int>(s.integer(18));
  f.lockoutNote = s.text(19);
  return q;
}

bool isDamage(const SqlError& e) { return e.primary() == SQLITE_CORRUPT || e.primary() == SQLITE_NOTADB; }
bool isBusy(const SqlError& e) { return e.primary() == SQLITE_BUSY || e.primary() == SQLITE_LOCKED; }

RegisterResult resultOf(RegisterStatus status, const std::string& path, const std::string& what) {
  return {status, "The quote register " + path + " " + what};
}

RegisterResult resultOfErrno(int error, const std::string& path, const std::string& doing) {
  RegisterStatus status = RegisterStatus::Unreadable;
  if (error == EACCES || error == EPERM) status = RegisterStatus::Permission;
  if (error == EROFS) status = RegisterStatus::ReadOnly;
  if (error == ENOSPC || error == EDQUOT) status = RegisterStatus::Full;
  return resultOf(status, path, doing + ": " + std::strerror(error) + ".");
}

RegisterResult resultOf(const SqlError& e, const std::string& path) {
  const int system = e.systemError();
  switch (e.primary()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return resultOf(RegisterStatus::Busy, path, "is busy: other programs kept it locked (" + std::string(e.what()) + ").");
    case SQLITE_READONLY:
      return resultOf(RegisterStatus::ReadOnly, path, "cannot be written: " + std::string(e.what()) + ".");
    case SQLITE_FULL:
      return resultOf(RegisterStatus::Full, path, "cannot be written: the disk is full.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return resultOf(RegisterStatus::Permission, path, "cannot be opened: " + std::string(e.what()) + ".");
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      if (system != 0) return resultOfErrno(system, path, "cannot be opened or written");
      return resultOf(RegisterStatus::Unreadable, path, "cannot be opened or written: " + std::string(e.what()) + ".");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return resultOf(RegisterStatus::Unreadable, path, "cannot be read: " + std::string(e.what()) + ".");
    default:
      return resultOf(RegisterStatus::Failed, path, "failed: " + std::string(e.what()) + ".");
  }
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// The search text as an FTS5 phrase: one quoted string in which a double
// quote is doubled, so that nothing the user types is FTS5 syntax.
std::string phraseOf(std::string_view search) {
  std::string phrase = "\"";
  for (const char c : search) {
    phrase += c;
    if (c == '"') phrase += '"';
  }
  return phrase + "\"";
}

// A LIKE pattern matching search anywhere, with %, _ and the escape itself
// taken literally.
std::string likeOf(std::string_view search) {
  std::string pattern = "%";
  for (const char c : search) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// The one text the search index holds for a record: every searchable column
// as the user would type it, numbers with a period.
std::string searchBody(const QuoteFacts& f) {
  // Of the lockout note only its speeds: its fixed wording is in every such
  // record and would match everywhere.
  std::string note = f.lockoutNote;
  if (const size_t colon = note.rfind(':'); colon != std::string::npos) note.erase(0, colon + 1);
  std::string speeds = PlainFixed(f.motorSpeed, 1);
  if (f.lowSpeed > 0) speeds += " / " + PlainFixed(f.lowSpeed, 1);
  const std::vector<std::string> parts{
      f.customer, f.location, f.phone, f.po, f.model,
      "TQ" + std::to_string(f.series), PlainFixed(f.span, 2) + " " + f.spanUnits,
      PlainFixed(f.motorPower, 2) + " " + f.powerUnits, speeds + " rpm", f.speedType,
      "SF " + PlainFixed(f.serviceFactor, 2), PlainFixed(f.criticalSpeed, 0) + " rpm critical",
      "qty " + std::to_string(f.quantity), note};
  std::string body;
  for (const auto& part : parts) {
    if (!body.empty()) body += '\n';
    body += part;
  }
  return body;
}

class SqliteRegister : public QuoteRegister {
 public:
  SqliteRegister(std::string path, bool fixedName, const std::vector<std::string>& migrations, RegisterClosing closing)
      : path_(std::move(path)), fixedName_(fixedName), migrations_(migrations), closing_(closing) {}

  RegisterResult open();

  RegisterResult record(const NewQuote& quote, int64_t& id) override;
  RegisterResult count(std::string_view search, int64_t& total) override;
  RegisterResult list(std::string_view search, int64_t offset, int64_t limit, std::vector<QuoteSummary>& rows) override;
  RegisterResult fetch(int64_t id, StoredQuote& quote) override;
  RegisterResult remove(const std::vector<int64_t>& ids) override;
  RegisterResult setting(std::string_view name, std::string& value, bool& found) override;
  RegisterResult setSetting(std::string_view name, std::string_view value) override;
  RegisterResult backup(const std::string& path) override;
  bool readOnly() const override { return readOnly_; }
  std::string where() const override { return path_; }
  std::vector<std::string> takeNotices() override { return std::exchange(notices_, {}); }

 private:
  RegisterResult checkPlace();
  void connect();
  // Runs body with the bounded retry for a busy register; a register found
  // damaged on the way is moved aside and body runs again on the new one
  // (writes only: a read of a damaged register just reports it).
  template <typename Body>
  RegisterResult attempt(bool write, Body body);
  enum class Aside { Moved, Gone, NotDamaged, Failed };
  Aside moveAside(const SqlError& cause, RegisterResult& failure);
  RegisterResult refuseWrite() const {
    return resultOf(RegisterStatus::ReadOnly, path_,
                    "was written by a newer version of the program or cannot be written; it is open for reading only.");
  }
  RegisterResult checkSearch(std::string_view search) const;
  // A SELECT of the rowids of matching records, with its values.
  struct SearchPart {
    std::string ids;
    std::vector<std::string> values;  // bound in order
  };
  // A record matches when every part gives it; no part: every record.
  struct Search {
    std::vector<SearchPart> parts;
  };
  Search prepareSearch(std::string_view text) const;
  // The ids every part gives, newest first. Kept for the next call with the
  // same text while the register is unchanged: a window counts, then lists,
  // then pages on.
  const std::vector<int64_t>& commonIds(std::string_view text, const Search& search);
  struct CommonIds {
    std::string text;
    int64_t dataVersion = -1;
    int64_t changes = -1;
    std::vector<int64_t> ids;
  };

  std::string path_;
  bool fixedName_;
  std::vector<std::string> migrations_;
  RegisterClosing closing_;
  Database db_;
  bool readOnly_ = false;
  bool schema2_ = false;  // the second step's indexes are there
  CommonIds common_;
  std::vector<int64_t> spare_[2];
  std::vector<std::string> notices_;
};

RegisterResult SqliteRegister::checkPlace() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      return resultOf(RegisterStatus::NotAFile, path_, "is a link; the program opens its register only as a file of its own.");
    }
    if (S_ISDIR(st.st_mode)) return resultOf(RegisterStatus::NotAFile, path_, "is a folder, not a register file.");
    if (!S_ISREG(st.st_mode)) return resultOf(RegisterStatus::NotAFile, path_, "is not a regular file.");
    return {};
  }
  if (errno != ENOENT) return resultOfErrno(errno, path_, "cannot be opened");
  if (fixedName_) {
    std::error_code ignored;
    fs::create_directories(fs::path(path_).parent_path(), ignored);
  }
  // Created here, exclusively and private to the user: the names, places and
  // phone numbers of customers are personal data. SQLite gives its -wal and
  // -shm files the same mode.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (errno == EEXIST) return checkPlace();  // another program made it a moment ago
  return resultOfErrno(errno, path_, "cannot be created");
}

void SqliteRegister::connect() {
  db_.close();
  readOnly_ = false;
  schema2_ = false;
  common_ = {};
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (fixedName_) flags |= SQLITE_OPEN_NOFOLLOW;
  db_ = Database(path_, flags);
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  sql::InstallGramTokenizer(db_);
  // A file the user may not write opens for reading; it can still be listed.
  if (sqlite3_db_readonly(db_.get(), "main") == 1) {
    readOnly_ = true;
    Statement version(db_, "PRAGMA user_version");
    schema2_ = version.step() && version.integer(0) >= kSecondSchema;
    return;
  }
  db_.exec("PRAGMA journal_mode = WAL");
  // A commit does not wait for the disk: it is in the log as soon as it is
  // written, so a crash of the program loses nothing committed, and only a
  // power cut or a crash of the system before the system has written the log
  // out can lose the last quotes recorded, never damage the file.
  db_.exec("PRAGMA synchronous = NORMAL");
  sqlite3_wal_hook(db_.get(), foldLongLog, nullptr);
  // A quote run records one quote and closes at once: folding the log into
  // the file as it closes would wait for two syncs of the disk, several times
  // what recording costs. It leaves the log to the next program that closes
  // the register otherwise, or to the commit that finds it past its limit.
  if (closing_ == RegisterClosing::LeaveLog &&
      sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK) {
    db_.fail(sqlite3_errcode(db_.get()), "configuration");
  }
  int64_t version = 0;
  {
    Statement read(db_, "PRAGMA user_version");
    if (read.step()) version = read.integer(0);
  }
  const auto known = static_cast<int64_t>(migrations_.size());
  if (version > known) {
    readOnly_ = true;
    schema2_ = true;
    db_.exec("PRAGMA query_only = 1");
    notices_.push_back("The quote register " + path_ +
                       " was written by a newer version of the program. It is open for reading only: quotes are "
                       "not recorded in it.");
    return;
  }
  schema2_ = known >= kSecondSchema;
  if (version == known) return;
  WriteTransaction transaction(db_);
  {
    Statement read(db_, "PRAGMA user_version");
    if (read.step()) version = read.integer(0);
  }
  if (version > known) return;  // raced by a newer program: read on the next open
  for (int64_t step = version; step < known; ++step) db_.exec(migrations_[static_cast<size_t>(step)]);
  // A pragma takes no bound parameter; the number is this program's own.
  db_.exec("PRAGMA user_version = " + std::to_string(known));
  transaction.commit();
}

SqliteRegister::Aside SqliteRegister::moveAside(const SqlError& cause, RegisterResult& failure) {
  db_.close();
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Aside::Gone;
    failure = resultOfErrno(errno, path_, "is damaged and cannot be opened to move it aside");
    return Aside::Failed;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Every program that finds the damage comes here; the first to hold the
  // lock moves the file, the others find it gone and open the new register.
  int waited = 0;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (waited >= kLockWaitMs) {
      failure = resultOf(RegisterStatus::Busy, path_, "is damaged, and other programs hold it.");
      return Aside::Failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waited += 20;
  }
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::lstat(path_.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    return Aside::Gone;
  }
  // Only what SQLite itself confirms as damaged is moved: the whole-file check.
  bool damaged = false;
  std::string words = cause.what();
  try {
    Database check(path_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX);
    sqlite3_extended_result_codes(check.get(), 1);
    Statement quick(check, "PRAGMA quick_check");
    while (quick.step()) {
      const std::string line = quick.text(0);
      if (line != "ok") {
        damaged = true;
        words = line;
        break;
      }
    }
  } catch (const SqlError& e) {
    if (!isDamage(e)) {
      failure = resultOf(e, path_);
      return Aside::Failed;
    }
    damaged = true;
    words = e.what();
  }
  if (!damaged) return Aside::NotDamaged;
  ::fchmod(fd, 0600);
  const std::string stamp = path_ + ".damaged-" + utcStamp();
  std::string aside = stamp;
  for (int n = 2; ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0; ++n) {
    if (errno != EEXIST || n > 1000) {
      failure = resultOfErrno(errno, path_, "is damaged and cannot be moved aside");
      return Aside::Failed;
    }
    aside = stamp + "-" + std::to_string(n);
  }
  // The log of the damaged file belongs to it: left at the name, SQLite would
  // replay it into the new register.
  const std::string wal = path_ + "-wal";
  if (::renameat2(AT_FDCWD, wal.c_str(), AT_FDCWD, (aside + "-wal").c_str(), RENAME_NOREPLACE) == 0) {
    ::chmod((aside + "-wal").c_str(), 0600);
  }
  ::unlink((path_ + "-shm").c_str());
  notices_.push_back("The quote register " + path_ + " was damaged (" + words + "). It has been moved aside as " +
                     aside + " and a new register has been started.");
  return Aside::Moved;
}

RegisterResult SqliteRegister::open() {
  RegisterResult last;
  for (int round = 0; round < kAttempts; ++round) {
    if (RegisterResult place = checkPlace(); !place.ok()) return place;
    try {
      connect();
      return {};
    } catch (const SqlError& e) {
      db_.close();
      last = resultOf(e, path_);
      if (isDamage(e)) {
        RegisterResult failure;
        switch (moveAside(e, failure)) {
          case Aside::Moved:
          case Aside::Gone: continue;
          case Aside::NotDamaged: return last;
          case Aside::Failed: return failure;
        }
      }
      if (!isBusy(e)) return last;
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * (round + 1)));
    }
  }
  return last;
}

template <typename Body>
RegisterResult SqliteRegister::attempt(bool write, Body body) {
  if (write && readOnly_) return refuseWrite();
  RegisterResult last;
  for (int round = 0; round < kAttempts; ++round) {
    try {
      if (!db_) connect();
      if (write && readOnly_) return refuseWrite();
      body();
      return {};
    } catch (const SqlError& e) {
      last = resultOf(e, path_);
      if (isDamage(e) && write) {
        RegisterResult failure;
        switch (moveAside(e, failure)) {
          case Aside::Moved:
          case Aside::Gone:
            if (RegisterResult place = checkPlace(); !place.ok()) return place;
            continue;
          case Aside::NotDamaged: return last;
          case Aside::Failed: return failure;
        }
      }
      if (!isBusy(e)) return last;
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * (round + 1)));
    }
  }
  return last;
}

RegisterResult SqliteRegister::record(const NewQuote& quote, int64_t& id) {
  const size_t size = quote.sessionText.size() + quote.fdf.size() + quote.analysisJson.size();
  if (size > kRecordLimit) {
    return resultOf(RegisterStatus::TooLarge, path_, "does not take a record of " + std::to_string(size) +
                                                         " bytes (at most 1 MB).");
  }
  for (const std::string* text : {&quote.facts.customer, &quote.facts.location, &quote.facts.phone, &quote.facts.po}) {
    if (!TextAllowed(*text)) {
      return resultOf(RegisterStatus::TooLarge, path_, "does not take a text of more than " +
                                                           std::to_string(kLongestText) + " characters.");
    }
  }
  return attempt(true, [&] {
    WriteTransaction transaction(db_);
    Statement add(db_, "INSERT INTO quotes (time_utc, version, session, fdf, analysis) VALUES (?, ?, ?, ?, ?)");
    add.bindText(1, quote.timeUtc).bindText(2, quote.version).bindText(3, quote.sessionText).bindBlob(4, quote.fdf)
        .bindText(5, quote.analysisJson).run();
    id = sqlite3_last_insert_rowid(db_.get());
    const QuoteFacts& f = quote.facts;
    Statement index(db_, std::string("INSERT INTO quote_index (") + kSummaryColumns +
                             ", search_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    index.bind(1, id).bindText(2, quote.timeUtc).bindText(3, f.customer).bindText(4, f.location).bindText(5, f.phone)
        .bindText(6, f.po).bindText(7, f.model).bind(8, f.series).bind(9, f.tube).bind(10, f.span)
        .bindText(11, f.spanUnits).bind(12, f.motorPower).bindText(13, f.powerUnits).bind(14, f.motorSpeed)
        .bind(15, f.lowSpeed).bindText(16, f.speedType).bind(17, f.serviceFactor).bind(18, f.criticalSpeed)
        .bind(19, f.quantity).bindText(20, f.lockoutNote).bindText(21, searchBody(f)).run();
    transaction.commit();
  });
}

RegisterResult SqliteRegister::checkSearch(std::string_view search) const {
  if (TextLength(search) > kSearchLimit) {
    return resultOf(RegisterStatus::TooLarge, path_, "is searched with at most " + std::to_string(kSearchLimit) +
                                                         " characters.");
  }
  return {};
}

// A search is its words, each found anywhere in the record's search text
// (all of them), letter case folded as the indexes fold it. A word of three
// characters or more is looked up in the trigram index, a shorter one in the
// index of characters and pairs; with words of both kinds, a record must be
// in what both give. The words are bound values: nothing typed is SQL or FTS5
// syntax.
SqliteRegister::Search SqliteRegister::prepareSearch(std::string_view text) const {
  Search search;
  std::vector<std::string> longWords, shortWords;
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(" \t", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    (TextLength(word) >= 3 ? longWords : shortWords).emplace_back(word);
    at = end;
  }
  if (longWords.empty() && shortWords.empty()) return search;
  if (!schema2_ && !shortWords.empty()) {
    // A register from before the short-text index, open for reading only: one
    // pass over the search texts (letter case folded for ASCII only).
    longWords.insert(longWords.end(), shortWords.begin(), shortWords.end());
    SearchPart scan{"SELECT rowid FROM quote_index WHERE ", {}};
    for (size_t i = 0; i < longWords.size(); ++i) {
      scan.ids += std::string(i == 0 ? "" : " AND ") + "search_text LIKE ? ESCAPE '\\'";
      scan.values.push_back(likeOf(longWords[i]));
    }
    search.parts.push_back(std::move(scan));
    return search;
  }
  const auto query = [](const std::vector<std::string>& words) {
    std::string q;
    for (const auto& word : words) q += (q.empty() ? "" : " AND ") + phraseOf(word);
    return q;
  };
  if (!longWords.empty()) {
    search.parts.push_back({"SELECT rowid FROM quote_search WHERE quote_search MATCH ?", {query(longWords)}});
  }
  if (!shortWords.empty()) {
    search.parts.push_back({"SELECT rowid FROM quote_grams WHERE quote_grams MATCH ?", {query(shortWords)}});
  }
  return search;
}

// Words of both kinds: each index gives its ids in order, and the two lists
// are merged here. Joined in SQL, one side is either looked up again in the
// other index row by row (a full-text query each time, seconds at 100,000
// records) or copied into a temporary index first.
const std::vector<int64_t>& SqliteRegister::commonIds(std::string_view text, const Search& search) {
  int64_t dataVersion = 0;
  {
    Statement version(db_, "PRAGMA data_version");  // changes when another program commits
    if (version.step()) dataVersion = version.integer(0);
  }
  const int64_t changes = sqlite3_total_changes64(db_.get());  // and this connection's own
  if (common_.text == text && common_.dataVersion == dataVersion && common_.changes == changes) return common_.ids;
  common_.text.clear();
  // The lists' room is kept from one search to the next: a hundred thousand
  // ids each, and new memory costs a page fault per 4 KB.
  std::vector<int64_t>& ids = common_.ids;
  std::vector<int64_t>& part = spare_[0];
  std::vector<int64_t>& both = spare_[1];
  ids.clear();
  for (size_t p = 0; p < search.parts.size(); ++p) {
    // In the order the indexes keep them: no sorting.
    Statement s(db_, search.parts[p].ids + " ORDER BY rowid");
    for (size_t i = 0; i < search.parts[p].values.size(); ++i) s.bindText(static_cast<int>(i) + 1, search.parts[p].values[i]);
    part.clear();
    while (s.step()) part.push_back(s.integer(0));
    if (p == 0) {
      ids.swap(part);
    } else {
      both.clear();
      std::set_intersection(ids.begin(), ids.end(), part.begin(), part.end(), std::back_inserter(both));
      ids.swap(both);
    }
  }
  std::reverse(ids.begin(), ids.end());
  common_.text = text;
  common_.dataVersion = dataVersion;
  common_.changes = changes;
  return ids;
}

RegisterResult SqliteRegister::count(std::string_view text, int64_t& total) {
  if (RegisterResult r = checkSearch(text); !r.ok()) return r;
  return attempt(false, [&] {
    const Search search = prepareSearch(text);
    if (search.parts.size() > 1) {
      total = static_cast<int64_t>(commonIds(text, search).size());
      return;
    }
    Statement s(db_, search.parts.empty() ? std::string("SELECT n FROM quote_total")
                                          : "SELECT count(*) FROM (" + search.parts[0].ids + ")");
    int next = 1;
    for (const auto& part : search.parts) {
      for (const auto& value : part.values) s.bindText(next++, value);
    }
    total = s.step() ? s.integer(0) : 0;
  });
}

RegisterResult SqliteRegister::list(std::string_view text, int64_t offset, int64_t limit,
                                    std::vector<QuoteSummary>& rows) {
  if (RegisterResult r = checkSearch(text); !r.ok()) return r;
  rows.clear();
  return attempt(false, [&] {
    rows.clear();
    const Search search = prepareSearch(text);
    offset = std::max<int64_t>(offset, 0);
    if (search.parts.size() > 1) {
      const std::vector<int64_t>& ids = commonIds(text, search);
      const auto first = static_cast<size_t>(std::min<int64_t>(offset, static_cast<int64_t>(ids.size())));
      const size_t last = limit < 0 ? ids.size() : std::min(ids.size(), first + static_cast<size_t>(limit));
      Statement s(db_, std::string("SELECT ") + kSummaryColumns + " FROM quote_index WHERE id = ?");
      for (size_t i = first; i < last; ++i) {
        s.reset();
        s.bind(1, ids[i]);
        if (s.step()) rows.push_back(summaryOf(s));
      }
      return;
    }
    // The page is cut from the matching ids, newest first, before any row is
    // read: an index gives its ids in order and stops at the page's end.
    std::string sqlText = std::string("SELECT ") + kSummaryColumns + " FROM quote_index";
    if (search.parts.empty() && schema2_) {
      sqlText += " WHERE id IN (SELECT id FROM quote_index INDEXED BY quote_index_newest ORDER BY id DESC "
                 "LIMIT ? OFFSET ?) ORDER BY id DESC";
    } else if (search.parts.empty()) {
      sqlText += " ORDER BY id DESC LIMIT ? OFFSET ?";
    } else {
      sqlText += " WHERE id IN (" + search.parts[0].ids + " ORDER BY rowid DESC LIMIT ? OFFSET ?) ORDER BY id DESC";
    }
    Statement s(db_, sqlText);
    int next = 1;
    for (const auto& part : search.parts) {
      for (const auto& value : part.values) s.bindText(next++, value);
    }
    s.bind(next, limit < 0 ? int64_t{-1} : limit);
    s.bind(next + 1, offset);
    while (s.step()) rows.push_back(summaryOf(s));
  });
}

RegisterResult SqliteRegister::fetch(int64_t id, StoredQuote& quote) {
  bool found = false;
  RegisterResult r = attempt(false, [&] {
    Statement s(db_, std::string("SELECT ") + kSummaryColumns + " FROM quote_index WHERE id = ?");
    s.bind(1, id);
    found = s.step();
    if (!found) return;
    quote.summary = summaryOf(s);
    Statement body(db_, "SELECT version, session, fdf, analysis FROM quotes WHERE id = ?");
    body.bind(1, id);
    found = body.step();
    if (!found) return;
    quote.summary.version = body.text(0);
    quote.sessionText = body.text(1);
    quote.fdf = body.text(2);
    quote.analysisJson = body.text(3);
  });
  if (r.ok() && !found) return resultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(id) + ".");
  return r;
}

RegisterResult SqliteRegister::remove(const std::vector<int64_t>& ids) {
  int64_t missing = -1;
  RegisterResult r = attempt(true, [&] {
    missing = -1;
    WriteTransaction transaction(db_);
    Statement quotes(db_, "DELETE FROM quotes WHERE id = ?");
    Statement index(db_, "DELETE FROM quote_index WHERE id = ?");
    for (const int64_t id : ids) {
      quotes.reset();
      quotes.bind(1, id).run();
      if (sqlite3_changes(db_.get()) == 0 && missing < 0) missing = id;
      index.reset();
      index.bind(1, id).run();
    }
    transaction.commit();
  });
  if (r.ok() && missing >= 0) {
    return resultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(missing) + ".");
  }
  return r;
}

RegisterResult SqliteRegister::setting(std::string_view name, std::string& value, bool& found) {
  found = false;
  return attempt(false, [&] {
    Statement s(db_, "SELECT value FROM settings WHERE name = ?");
    s.bindText(1, name);
    found = s.step();
    value = found ? s.text(0) : std::string();
  });
}

RegisterResult SqliteRegister::setSetting(std::string_view name, std::string_view value) {
  return attempt(true, [&] {
    WriteTransaction transaction(db_);
    Statement s(db_, "INSERT INTO settings (name, value) VALUES (?, ?) "
                     "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    s.bindText(1, name).bindText(2, value).run();
    transaction.commit();
  });
}

RegisterResult SqliteRegister::backup(const std::string& path) {
  // The copy is made in a new file beside the target and renamed over it when
  // whole, like every other file the program writes.
  std::error_code error;
  fs::path target = fs::weakly_canonical(fs::path(path), error);
  if (error) target = path;
  if (fs::is_directory(target)) return resultOf(RegisterStatus::Failed, path_, "cannot be copied to the folder " + path + ".");
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return resultOfErrno(errno, path_, "cannot be copied to " + path);
  ::fchmod(fd, 0600);
  ::close(fd);
  RegisterResult r = attempt(false, [&] {
    Database copy(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    sqlite3_backup* job = sqlite3_backup_init(copy.get(), "main", db_.get(), "main");
    if (!job) copy.fail(sqlite3_errcode(copy.get()), "backup");
    // One step copies every page inside one read transaction of the source:
    // a consistent picture while others go on writing (WAL readers never
    // block them).
    const int rc = sqlite3_backup_step(job, -1);
    sqlite3_backup_finish(job);
    if (rc != SQLITE_DONE) copy.fail(rc, "backup");
    // The copy is a file on its own: no log beside it.
    copy.exec("PRAGMA journal_mode = DELETE");
  });
  if (!r.ok()) {
    ::unlink(temporary.c_str());
    return r;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporary.c_str());
    return resultOfErrno(e, path_, "cannot be copied to " + path);
  }
  return {};
}

// A path the user gave, resolved once: their links are followed (also a link
// to a register not made yet), and the file it names is the register from
// then on.
std::string resolveOnce(const std::string& given) {
  std::error_code error;
  fs::path path = fs::absolute(given, error);
  if (error) return given;
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path.string() : resolved.string();
}

}  // namespace

RegisterPlace ProgramRegisterPlace(const std::string& programFolder) {
  return {(fs::path(programFolder) / kRegisterFileName).string(), false};
}

const std::vector<std::string>& RegisterMigrations() {
  static const std::vector<std::string> steps{kSchema1, kSchema2};
  return steps;
}

RegisterOpening OpenSqliteRegister(const RegisterPlace& place, const std::vector<std::string>& migrations,
                                   RegisterClosing closing) {
  RegisterOpening out;
  std::string path = place.path;
  if (place.userChosen) path = resolveOnce(place.path);
  auto reg = std::make_unique<SqliteRegister>(path, !place.userChosen, migrations, closing);
  out.result = reg->open();
  out.notices = reg->takeNotices();
  if (out.result.ok()) out.reg = std::move(reg);
  return out;
}

bool KeepsRegister(QuoteRegister& reg) {
  std::string value;
  bool found = false;
  if (!reg.setting(kKeepRegisterSetting, value, found).ok() || !found) return true;
  return value != "0";
}

}  // namespace korvash
