#pragma once
// The register's file as SQLite sees it, apart from the queries
// (sqlite_register.cpp): what stands at a path, the connections opened on it
// with the settings every connection gets, a damaged register moved aside, a
// copy through SQLite's backup, and SQLite's failures in the user's words.

#include <cstdint>
#include <string>

#include "register/quote_register.h"
#include "register/sqlite_handle.h"

namespace korvash::sql {

// PRAGMA application_id of a register ("KRVQ"), set when it is made. Registers
// made before it carry 0 and are known by their tables; they get it at their
// next write.
inline constexpr int32_t kApplicationId = 0x4B525651;

// How long one statement waits for another writer.
inline constexpr int kBusyTimeoutMs = 5000;

enum class FileKind {
  Missing,       // nothing at the path
  Empty,         // an empty database: a register not begun, or being begun by another program
  Register,      // a register of this program in a schema version it knows (the current one or older)
  OtherVersion,  // a register of this program in a schema version it does not know
  Foreign,       // an SQLite database of another application
  NotADatabase,  // not an SQLite database, or one too damaged to tell
};

struct FileFacts {
  FileKind kind = FileKind::Missing;
  int64_t version = 0;      // PRAGMA user_version
  bool stamped = false;     // it carries the register's application id
  bool shortIndex = false;  // the index of characters and pairs, and of the ids, are there
  int failure = 0;          // NotADatabase: SQLite's result code
  std::string words;        // NotADatabase: SQLite's words
};

// What the database open on db is, for a program that knows schema versions 1
// to knownVersion. Reads only.
FileFacts Inspect(const Database& db, int64_t knownVersion);

// What the file at path is, read without writing or creating anything (no log
// or shared-memory file beside it either, unless a writer's log is there). A
// file SQLite finds damaged or not a database is NotADatabase; any other
// failure (permission, a busy register) is thrown.
FileFacts InspectFile(const std::string& path, bool noFollow, int64_t knownVersion);

// A connection that reads: read-write where the file and its folder may be
// written (so that the last program to close the register folds its log in,
// as SQLite does), else read-only, else, where no writer can be (a folder this
// user cannot write, and no log beside the file), a read of the file as it
// stands. Throws SqlError.
Database OpenForReading(const std::string& path, bool noFollow);

// A connection that writes, or SqlError (SQLITE_READONLY with the reason when
// the file or its folder takes no writing).
Database OpenForWriting(const std::string& path, bool noFollow);

// The settings every connection gets before it reads anything: SQLite's
// defensive mode, no trust in functions or virtual tables the file's schema
// names, every cell's size checked on reading, the busy timeout, the
// register's tokenizer.
void Harden(Database& db);

// The register's words for failures.
RegisterResult ResultOf(RegisterStatus status, const std::string& path, const std::string& what);
RegisterResult ResultOfErrno(int error, const std::string& path, const std::string& doing);
RegisterResult ResultOf(const SqlError& e, const std::string& path);
bool IsDamage(const SqlError& e);
bool IsBusy(const SqlError& e);

// "20260314T092653Z", for the names of files kept aside.
std::string UtcStamp();

// Creates path exclusively with mode 0600; false (errno set) when it cannot.
bool CreatePrivateFile(const std::string& path);

// A consistent copy of the database open on from into the file at path (an
// empty file of this user's), as one file with no log beside it, flushed to
// disk. Throws SqlError.
void CopyDatabase(const Database& from, const std::string& path);

enum class Aside { Moved, Gone, NotDamaged, Failed };
// A register that SQLite reported damaged (cause) is checked once more, under
// an exclusive lock; when SQLite confirms the damage it is renamed to
// "<path>.damaged-<UTC time>" (mode 0600, never over another file) with its
// log, and notice tells the user. Gone: another program moved it first.
Aside MoveDamagedAside(const std::string& path, const std::string& cause, RegisterResult& failure,
                       std::string& notice);

}  // namespace korvash::sql
