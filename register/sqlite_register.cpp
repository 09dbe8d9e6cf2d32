#include "register/sqlite_register.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/files/locations.h"
#include "register/sqlite_store.h"

namespace korvash {
namespace sql {
namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 5;     // a transaction still refused as busy is tried again this often
constexpr int kLogLimit = 400;   // pages in the log (4 KB each) past which a commit folds it into the file

// After each commit: once the log has grown past its limit, it is folded into
// the file and cut back to nothing, without waiting for anyone (a reader in
// the middle of the log, or another program folding it, leaves it to the next
// commit). While a window of the desktop program keeps the register open, no
// quote run is the last to close it and folds the log in as it closes: the
// log would otherwise grow with every quote.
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

// The two text indexes are kept in step by the program, in the transaction
// that adds or removes a record, no longer by triggers: a register is opened
// trusting nothing its schema names, and then SQLite lets no trigger write a
// full-text index.
const char* const kSchema3 = R"sql(
DROP TRIGGER IF EXISTS quote_search_added;
DROP TRIGGER IF EXISTS quote_search_removed;
DROP TRIGGER IF EXISTS quote_grams_added;
DROP TRIGGER IF EXISTS quote_grams_removed;
)sql";

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// A file the program writes for the user (a copy of the register), resolved
// as the program's writer resolves such a path: the file a link of theirs
// names, or a new name in the folder their path names.
std::string resolveOutput(const std::string& given) {
  if (char* real = ::realpath(given.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  const fs::path path(given);
  char* folder = ::realpath(folderOf(given).c_str(), nullptr);
  if (!folder) return given;
  std::string resolved = (fs::path(folder) / path.filename()).string();
  std::free(folder);
  return resolved;
}

// Whether a file holds a byte to read.
bool hasBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 0;
  const bool some = ::read(fd, &byte, 1) == 1;
  ::close(fd);
  return some;
}

RegisterResult aboutFile(RegisterStatus status, const std::string& path, const std::string& what) {
  return {status, "The file " + path + " " + what};
}

}  // namespace

RegisterResult SqliteRegister::refuseWrite() const {
  if (facts_.kind == FileKind::OtherVersion) {
    return ResultOf(RegisterStatus::ReadOnly, path_,
                    "was written by another version of the program; it is open for reading only.");
  }
  return ResultOf(RegisterStatus::ReadOnly, path_, "cannot be written; it is open for reading only.");
}

void SqliteRegister::disconnect() {
  db_.close();
  writing_ = false;
  common_ = {};
}

RegisterResult SqliteRegister::checkPlace() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) return ResultOfErrno(errno, path_, "cannot be opened");
    facts_ = {};
    return {};
  }
  if (S_ISLNK(st.st_mode)) {
    return ResultOf(RegisterStatus::NotAFile, path_, "is a link; the program opens its register only as a file of its own.");
  }
  if (S_ISDIR(st.st_mode)) return ResultOf(RegisterStatus::NotAFile, path_, "is a folder, not a register file.");
  if (!S_ISREG(st.st_mode)) return ResultOf(RegisterStatus::NotAFile, path_, "is not a regular file.");
  if (st.st_size == 0 && hasBytes(path_)) {
    // A file of the system's (/proc) that says it is empty and is not: no
    // database, whatever SQLite makes of its size.
    facts_ = {};
    facts_.kind = FileKind::NotADatabase;
    facts_.failure = SQLITE_NOTADB;
    facts_.words = "its size says nothing of its contents";
    return fixedName_ ? RegisterResult{}
                      : ResultOf(RegisterStatus::NotARegister, path_,
                                 "is not a quote register of this program (" + facts_.words + "); it has been left as it is.");
  }
  return inspect();
}

RegisterResult SqliteRegister::inspect() {
  const FileKind before = facts_.kind;
  const auto known = static_cast<int64_t>(migrations_.size());
  for (int round = 0;; ++round) {
    try {
      facts_ = InspectFile(path_, fixedName_, known);
      break;
    } catch (const SqlError& e) {
      if (!IsBusy(e) || round + 1 == kAttempts) return ResultOf(e, path_);
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * (round + 1)));
    }
  }
  const std::string untouched = "; it has been left as it is.";
  switch (facts_.kind) {
    case FileKind::Foreign:
      return ResultOf(RegisterStatus::NotARegister, path_,
                      "is not a quote register of this program: it is another program's database" + untouched);
    case FileKind::NotADatabase:
      // A damaged register at the program's own name is moved aside by the
      // first write; a file the user named may be anything of theirs.
      if (fixedName_) break;
      return ResultOf(RegisterStatus::NotARegister, path_,
                      "is not a quote register of this program (" + facts_.words + ")" + untouched);
    case FileKind::OtherVersion:
      readOnly_ = true;
      if (before != FileKind::OtherVersion) {
        notices_.push_back("The quote register " + path_ +
                           " was written by another version of the program. It is open for reading only: quotes "
                           "are not recorded in it.");
      }
      return {};
    default:
      break;
  }
  readOnly_ = ::access(path_.c_str(), W_OK) != 0 || ::access(folderOf(path_).c_str(), W_OK) != 0;
  return {};
}

RegisterResult SqliteRegister::open() { return checkPlace(); }

bool SqliteRegister::nothingToRead(RegisterResult& failure) {
  failure = {};
  if (db_ || (facts_.kind != FileKind::Missing && facts_.kind != FileKind::Empty)) return false;
  failure = checkPlace();
  return !failure.ok() || facts_.kind == FileKind::Missing || facts_.kind == FileKind::Empty;
}

void SqliteRegister::connectForReading() {
  db_ = OpenForReading(path_, fixedName_);
  writing_ = false;
  // The indexes as they are now: another program may have added them since.
  facts_.shortIndex = Inspect(db_, static_cast<int64_t>(migrations_.size())).shortIndex;
}

RegisterResult SqliteRegister::prepareWrite(Use use) {
  if (writing_ && db_) return {};
  const auto known = static_cast<int64_t>(migrations_.size());
  for (int pass = 0; pass < 3; ++pass) {
    switch (facts_.kind) {
      case FileKind::OtherVersion: return refuseWrite();
      case FileKind::Foreign: return checkPlace();  // refused as it was at opening
      case FileKind::NotADatabase: {
        disconnect();
        RegisterResult failure;
        std::string notice;
        switch (MoveDamagedAside(path_, facts_.words, failure, notice)) {
          case Aside::Moved: notices_.push_back(notice); break;
          case Aside::Gone: break;
          case Aside::NotDamaged:
            return ResultOf(RegisterStatus::Unreadable, path_, "cannot be read: " + facts_.words + ".");
          case Aside::Failed: return failure;
        }
        if (RegisterResult r = checkPlace(); !r.ok()) return r;
        continue;
      }
      case FileKind::Missing: {
        if (use != Use::Add) return ResultOf(RegisterStatus::NotFound, path_, "holds no record: there is no register yet.");
        // The data folder made readable by the user alone, as every front
        // end makes it; the register created exclusively and private to the
        // user: the names, places and phone numbers of customers are personal
        // data. SQLite gives its log and shared memory the same mode.
        std::string reason;
        if (fixedName_ && !MakePrivateFolders(folderOf(path_), reason)) {
          return ResultOf(RegisterStatus::Unreadable, path_, "cannot be created: " + reason + ".");
        }
        if (!CreatePrivateFile(path_) && errno != EEXIST) return ResultOfErrno(errno, path_, "cannot be created");
        if (RegisterResult r = checkPlace(); !r.ok()) return r;  // another program may have made it a moment ago
        continue;
      }
      case FileKind::Empty:
      case FileKind::Register:
        break;
    }
    // A reading connection that may write (the file and its folder writable)
    // goes on as the writing one.
    if (!db_ || sqlite3_db_readonly(db_.get(), "main") != 0) {
      disconnect();
      db_ = OpenForWriting(path_, fixedName_);
    }
    db_.exec("PRAGMA journal_mode = WAL");
    // A commit does not wait for the disk: it is in the log as soon as it is
    // written, so a crash of the program loses nothing committed. The log is
    // synced and folded into the file when the last program closes the
    // register, so the register at rest is one file that a copy takes whole.
    db_.exec("PRAGMA synchronous = NORMAL");
    sqlite3_wal_hook(db_.get(), foldLongLog, nullptr);
    FileFacts now = Inspect(db_, known);
    if (now.kind == FileKind::Register && now.stamped && now.version == known) {
      facts_ = now;
      writing_ = true;
      readOnly_ = false;
      return {};
    }
    // The schema steps, under the write lock: another program may be taking
    // them at the same moment.
    WriteTransaction transaction(db_);
    now = Inspect(db_, known);
    if (now.kind != FileKind::Empty && now.kind != FileKind::Register) {
      facts_ = now;
      disconnect();
      continue;  // another version's register, or not one at all, by now
    }
    if (!now.stamped) db_.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
    const int64_t from = now.kind == FileKind::Empty ? 0 : now.version;
    for (int64_t step = from; step < known; ++step) db_.exec(migrations_[static_cast<size_t>(step)]);
    // A pragma takes no bound parameter; the number is this program's own.
    db_.exec("PRAGMA user_version = " + std::to_string(known));
    transaction.commit();
    facts_ = Inspect(db_, known);
    writing_ = true;
    readOnly_ = false;
    return {};
  }
  return ResultOf(RegisterStatus::Failed, path_, "keeps changing while it is opened.");
}

RegisterResult SqliteRegister::attempt(Use use, const std::function<void()>& body) {
  RegisterResult last;
  for (int round = 0; round < kAttempts; ++round) {
    try {
      if (use == Use::Read) {
        if (!db_) connectForReading();
      } else if (RegisterResult r = prepareWrite(use); !r.ok()) {
        return r;
      }
      body();
      return {};
    } catch (const SqlError& e) {
      last = ResultOf(e, path_);
      if (IsDamage(e) && use != Use::Read && fixedName_) {
        disconnect();
        RegisterResult failure;
        std::string notice;
        switch (MoveDamagedAside(path_, e.what(), failure, notice)) {
          case Aside::Moved: notices_.push_back(notice); [[fallthrough]];
          case Aside::Gone:
            if (RegisterResult r = checkPlace(); !r.ok()) return r;
            continue;
          case Aside::NotDamaged: return last;
          case Aside::Failed: return failure;
        }
      }
      if (!IsBusy(e)) return last;
      if (!writing_) disconnect();  // half prepared: prepared again
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * (round + 1)));
    }
  }
  return last;
}

RegisterResult SqliteRegister::backup(const std::string& path) {
  // The copy is made in a new file beside the target and renamed over it when
  // whole, as the program writes every file; only a file takes its place.
  const std::string target = resolveOutput(path);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return ResultOf(RegisterStatus::Failed, path_, "cannot be copied to " + path + ": " +
                                                       (S_ISDIR(st.st_mode) ? "it is a folder." : "it is not a regular file."));
  }
  RegisterResult nothing;
  if (nothingToRead(nothing)) {
    return nothing.ok() ? ResultOf(RegisterStatus::Unreadable, path_, "holds nothing to copy: no quote has been recorded in it.")
                        : nothing;
  }
  std::string temporary = (fs::path(folderOf(target)) / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return ResultOfErrno(errno, path_, "cannot be copied to " + path);
  ::fchmod(fd, 0600);
  ::close(fd);
  RegisterResult r = attempt(Use::Read, [&] { CopyDatabase(db_, temporary); });
  if (r.ok() && ::rename(temporary.c_str(), target.c_str()) != 0) r = ResultOfErrno(errno, path_, "cannot be copied to " + path);
  if (!r.ok()) {
    ::unlink(temporary.c_str());
    return r;
  }
  // The new name on the disk too.
  if (const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

RegisterResult SqliteRegister::restore(const std::string& given) {
  const std::string copy = ResolveUserPath(given);
  const auto known = static_cast<int64_t>(migrations_.size());
  struct stat st {}, reg {};
  if (::stat(copy.c_str(), &st) != 0) return aboutFile(RegisterStatus::Unreadable, given, std::string("cannot be read: ") + std::strerror(errno) + ".");
  if (!S_ISREG(st.st_mode)) return aboutFile(RegisterStatus::NotAFile, given, "is not a regular file.");
  if (::stat(path_.c_str(), &reg) == 0 && reg.st_dev == st.st_dev && reg.st_ino == st.st_ino) {
    return aboutFile(RegisterStatus::Failed, given, "is the register itself.");
  }
  // Only a whole register of this program's versions replaces the register.
  Database from;
  try {
    const FileFacts facts = InspectFile(copy, false, known);
    switch (facts.kind) {
      case FileKind::Register: break;
      case FileKind::OtherVersion:
        return aboutFile(RegisterStatus::ReadOnly, given, "is a quote register of another version of the program; this version cannot restore it.");
      case FileKind::Missing:
      case FileKind::Empty:
        return aboutFile(RegisterStatus::NotARegister, given, "is an empty database, not a copy of a quote register.");
      case FileKind::Foreign:
        return aboutFile(RegisterStatus::NotARegister, given, "is not a quote register of this program: it is another program's database.");
      case FileKind::NotADatabase:
        return aboutFile(RegisterStatus::NotARegister, given, "is not a quote register of this program (" + facts.words + ").");
    }
    from = OpenForReading(copy, false);
    Statement check(from, "PRAGMA quick_check");
    while (check.step()) {
      if (const std::string line = check.text(0); line != "ok") {
        return aboutFile(RegisterStatus::Unreadable, given, "is a damaged copy of a quote register (" + line + ").");
      }
    }
  } catch (const SqlError& e) {
    return aboutFile(RegisterStatus::Unreadable, given, std::string("cannot be read: ") + e.what() + ".");
  }

  // The register there now is kept; one made by this call (where there was
  // none, or a damaged one moved aside) holds nothing to keep.
  if (RegisterResult r = checkPlace(); !r.ok()) return r;
  const bool keep = facts_.kind == FileKind::Register;
  std::string kept;
  RegisterResult result = attempt(Use::Add, [&] {
    // The copy goes over the register in one transaction of the backup, which
    // holds the write lock from its first step: the register kept aside is
    // the last one before the copy, without a quote recorded in between.
    sqlite3_backup* job = sqlite3_backup_init(db_.get(), "main", from.get(), "main");
    if (!job) db_.fail(sqlite3_errcode(db_.get()), "restore");
    struct Finish {
      sqlite3_backup* job;
      ~Finish() {
        if (job) sqlite3_backup_finish(job);
      }
    } finish{job};
    if (const int rc = sqlite3_backup_step(job, 0); rc != SQLITE_OK && rc != SQLITE_DONE) db_.fail(rc, "restore");
    if (keep) {
      const std::string stamp = path_ + ".before-restore-" + UtcStamp();
      kept = stamp;
      for (int n = 2; !CreatePrivateFile(kept); ++n) {
        if (errno != EEXIST || n > 1000) {
          SqlError e(SQLITE_CANTOPEN, "the register cannot be kept as " + kept + ": " + std::strerror(errno));
          e.setSystemError(errno);
          throw e;
        }
        kept = stamp + "-" + std::to_string(n);
      }
      try {
        CopyDatabase(OpenForReading(path_, fixedName_), kept);
      } catch (const SqlError&) {
        ::unlink(kept.c_str());
        kept.clear();
        throw;
      }
    }
    const int rc = sqlite3_backup_step(job, -1);
    sqlite3_backup_finish(finish.job);
    finish.job = nullptr;
    if (rc != SQLITE_DONE) {
      if (!kept.empty()) ::unlink(kept.c_str());
      kept.clear();
      db_.fail(rc, "restore");
    }
  });
  if (!result.ok()) return result;
  // The copy as this version keeps a register: its application id and the
  // schema steps it lacks.
  disconnect();
  if (RegisterResult r = checkPlace(); !r.ok()) return r;
  if (RegisterResult r = attempt(Use::Change, [] {}); !r.ok()) return r;
  notices_.push_back("The quote register " + path_ + " has been restored from " + copy + "." +
                     (kept.empty() ? std::string() : " The register it replaced is kept as " + kept + "."));
  return {};
}

}  // namespace sql

RegisterPlace ProgramRegisterPlace(const std::string& programFolder) {
  return {(std::filesystem::path(programFolder) / kRegisterFileName).string(), false};
}

const std::vector<std::string>& RegisterMigrations() {
  static const std::vector<std::string> steps{sql::kSchema1, sql::kSchema2, sql::kSchema3};
  return steps;
}

RegisterOpening OpenSqliteRegister(const RegisterPlace& place, const std::vector<std::string>& migrations) {
  RegisterOpening out;
  const std::string path = place.userChosen ? ResolveUserPath(place.path) : place.path;
  auto reg = std::make_unique<sql::SqliteRegister>(path, !place.userChosen, migrations);
  out.result = reg->open();
  out.found = reg->found();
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
