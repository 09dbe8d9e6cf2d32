#include "register/sqlite_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "register/gram_tokenizer.h"

namespace korvash::sql {
namespace {

namespace fs = std::filesystem;

constexpr int kLockWaitMs = 10000;  // how long moving a damaged register waits for the others
// Registers made before the application id carried these versions.
constexpr int64_t kLastUnstampedVersion = 2;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// The path as an SQLite URI ("file:/a/b%3Fc"), for the parameters only a URI
// takes.
std::string uriOf(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        std::strchr("/._~-", c) != nullptr) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

int baseFlags(bool noFollow) { return SQLITE_OPEN_NOMUTEX | (noFollow ? SQLITE_OPEN_NOFOLLOW : 0); }

// A connection opened and made to read the file's first page: opening alone
// touches nothing, and the log and shared memory are opened at the first
// read.
Database openAndProbe(const std::string& name, int flags) {
  Database db(name, flags);
  Harden(db);
  db.exec("PRAGMA schema_version");
  return db;
}

}  // namespace

void Harden(Database& db) {
  sqlite3* handle = db.get();
  // No schema of a file from elsewhere may run functions or virtual tables
  // that are not marked harmless, write SQLite's own tables directly or
  // corrupt the file on purpose; a cell whose size does not fit its page is
  // found on reading, not trusted.
  if (sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
      sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
    db.fail(sqlite3_errcode(handle), "configuration");
  }
  db.exec("PRAGMA cell_size_check = ON");
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  InstallGramTokenizer(db);
}

FileFacts Inspect(const Database& db, int64_t knownVersion) {
  FileFacts facts;
  int64_t id = 0;
  {
    Statement read(db, "PRAGMA application_id");
    if (read.step()) id = read.integer(0);
  }
  {
    Statement read(db, "PRAGMA user_version");
    if (read.step()) facts.version = read.integer(0);
  }
  int objects = 0, ownTables = 0;
  bool grams = false, newest = false;
  Statement schema(db, "SELECT type, name FROM sqlite_schema");
  while (schema.step()) {
    ++objects;
    const std::string type = schema.text(0), name = schema.text(1);
    if (type == "table" && (name == "quotes" || name == "quote_index" || name == "quote_search" ||
                            name == "settings" || name == "quote_total")) {
      ++ownTables;
    }
    grams = grams || (type == "table" && name == "quote_grams");
    newest = newest || (type == "index" && name == "quote_index_newest");
  }
  facts.stamped = id == kApplicationId;
  facts.shortIndex = grams && newest;
  const bool ourTables = ownTables == 5;
  if (id != 0 && !facts.stamped) {
    facts.kind = FileKind::Foreign;
  } else if (objects == 0 && facts.version == 0) {
    facts.kind = FileKind::Empty;
  } else if (!facts.stamped && !ourTables) {
    facts.kind = FileKind::Foreign;
  } else if (facts.version >= 1 && facts.version <= knownVersion &&
             (facts.stamped || facts.version <= kLastUnstampedVersion)) {
    facts.kind = FileKind::Register;
  } else {
    facts.kind = FileKind::OtherVersion;
  }
  return facts;
}

FileFacts InspectFile(const std::string& path, bool noFollow, int64_t knownVersion) {
  try {
    // Without a log beside it the file holds everything there is: read as it
    // stands, SQLite creates nothing beside it. With a log, the log is read
    // too.
    const Database db = exists(path + "-wal")
                            ? openAndProbe(path, SQLITE_OPEN_READONLY | baseFlags(noFollow))
                            : openAndProbe(uriOf(path) + "?immutable=1",
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | baseFlags(noFollow));
    return Inspect(db, knownVersion);
  } catch (const SqlError& e) {
    if (!IsDamage(e)) throw;
    FileFacts facts;
    facts.kind = FileKind::NotADatabase;
    facts.failure = e.code();
    facts.words = e.what();
    return facts;
  }
}

Database OpenForReading(const std::string& path, bool noFollow) {
  const std::string folder = folderOf(path);
  const bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
  if (folderWritable && ::access(path.c_str(), W_OK) == 0) {
    try {
      return openAndProbe(path, SQLITE_OPEN_READWRITE | baseFlags(noFollow));
    } catch (const SqlError& e) {
      if (IsDamage(e) || IsBusy(e)) throw;
    }
  }
  try {
    return openAndProbe(path, SQLITE_OPEN_READONLY | baseFlags(noFollow));
  } catch (const SqlError& e) {
    // No writer can be at work where this user cannot create the log: the
    // file is read as it stands.
    if (IsDamage(e) || IsBusy(e) || folderWritable || exists(path + "-wal")) throw;
  }
  return openAndProbe(uriOf(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | baseFlags(noFollow));
}

Database OpenForWriting(const std::string& path, bool noFollow) {
  const auto refuse = [&](const std::string& what, int error) {
    SqlError e(SQLITE_READONLY, what + ": " + std::strerror(error));
    e.setSystemError(error);
    throw e;
  };
  if (::access(path.c_str(), W_OK) != 0) refuse("the file takes no writing", errno);
  // SQLite keeps its log and shared memory beside the file.
  const std::string folder = folderOf(path);
  if (::access(folder.c_str(), W_OK) != 0) refuse("its folder takes no new files", errno);
  Database db = openAndProbe(path, SQLITE_OPEN_READWRITE | baseFlags(noFollow));
  if (sqlite3_db_readonly(db.get(), "main") == 1) refuse("the file takes no writing", EACCES);
  return db;
}

RegisterResult ResultOf(RegisterStatus status, const std::string& path, const std::string& what) {
  return {status, "The quote register " + path + " " + what};
}

RegisterResult ResultOfErrno(int error, const std::string& path, const std::string& doing) {
  RegisterStatus status = RegisterStatus::Unreadable;
  if (error == EACCES || error == EPERM) status = RegisterStatus::Permission;
  if (error == EROFS) status = RegisterStatus::ReadOnly;
  if (error == ENOSPC || error == EDQUOT) status = RegisterStatus::Full;
  return ResultOf(status, path, doing + ": " + std::strerror(error) + ".");
}

RegisterResult ResultOf(const SqlError& e, const std::string& path) {
  const int system = e.systemError();
  switch (e.primary()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ResultOf(RegisterStatus::Busy, path, "is busy: other programs kept it locked (" + std::string(e.what()) + ").");
    case SQLITE_READONLY:
      return ResultOf(RegisterStatus::ReadOnly, path, "cannot be written: " + std::string(e.what()) + ".");
    case SQLITE_FULL:
      return ResultOf(RegisterStatus::Full, path, "cannot be written: the disk is full.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ResultOf(RegisterStatus::Permission, path, "cannot be opened: " + std::string(e.what()) + ".");
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      if (system != 0) return ResultOfErrno(system, path, "cannot be opened or written");
      return ResultOf(RegisterStatus::Unreadable, path, "cannot be opened or written: " + std::string(e.what()) + ".");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ResultOf(RegisterStatus::Unreadable, path, "cannot be read: " + std::string(e.what()) + ".");
    default:
      return ResultOf(RegisterStatus::Failed, path, "failed: " + std::string(e.what()) + ".");
  }
}

bool IsDamage(const SqlError& e) { return e.primary() == SQLITE_CORRUPT || e.primary() == SQLITE_NOTADB; }
bool IsBusy(const SqlError& e) { return e.primary() == SQLITE_BUSY || e.primary() == SQLITE_LOCKED; }

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

bool CreatePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode asked for, whatever the umask.
  ::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

void CopyDatabase(const Database& from, const std::string& path) {
  Database copy(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
  sqlite3_backup* job = sqlite3_backup_init(copy.get(), "main", from.get(), "main");
  if (!job) copy.fail(sqlite3_errcode(copy.get()), "backup");
  // One step copies every page inside one read transaction of the source: a
  // consistent picture while others go on writing (WAL readers never block
  // them).
  const int rc = sqlite3_backup_step(job, -1);
  sqlite3_backup_finish(job);
  if (rc != SQLITE_DONE) copy.fail(rc, "backup");
  // The copy is a file on its own: no log beside it. Its commits are synced
  // (SQLite's default outside WAL mode).
  copy.exec("PRAGMA journal_mode = DELETE");
}

Aside MoveDamagedAside(const std::string& path, const std::string& cause, RegisterResult& failure,
                       std::string& notice) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Aside::Gone;
    failure = ResultOfErrno(errno, path, "is damaged and cannot be opened to move it aside");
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
      failure = ResultOf(RegisterStatus::Busy, path, "is damaged, and other programs hold it.");
      return Aside::Failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waited += 20;
  }
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    return Aside::Gone;
  }
  // Only what SQLite itself confirms as damaged is moved: the whole-file check.
  bool damaged = false;
  std::string words = cause;
  try {
    Database check(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX);
    Harden(check);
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
    if (!IsDamage(e)) {
      failure = ResultOf(e, path);
      return Aside::Failed;
    }
    damaged = true;
    words = e.what();
  }
  if (!damaged) return Aside::NotDamaged;
  ::fchmod(fd, 0600);
  const std::string stamp = path + ".damaged-" + UtcStamp();
  std::string aside = stamp;
  for (int n = 2; ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0; ++n) {
    if (errno != EEXIST || n > 1000) {
      failure = ResultOfErrno(errno, path, "is damaged and cannot be moved aside");
      return Aside::Failed;
    }
    aside = stamp + "-" + std::to_string(n);
  }
  // The log of the damaged file belongs to it: left at the name, SQLite would
  // replay it into the new register.
  const std::string wal = path + "-wal";
  if (::renameat2(AT_FDCWD, wal.c_str(), AT_FDCWD, (aside + "-wal").c_str(), RENAME_NOREPLACE) == 0) {
    ::chmod((aside + "-wal").c_str(), 0600);
  }
  ::unlink((path + "-shm").c_str());
  notice = "The quote register " + path + " was damaged (" + words + "). It has been moved aside as " + aside +
           " and a new register has been started.";
  return Aside::Moved;
}

}  // namespace korvash::sql
