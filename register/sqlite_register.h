#pragma once
// The quote register on a local SQLite file, in WAL mode so that readers never
// block the writer and several programs can record at the same moment (each
// waits its turn under a busy timeout, with a bounded retry on top).
//
// Durability: a commit is in the log when the call returns, so a crash of the
// program loses nothing; the log is synced when it is folded into the file,
// so a power cut can lose the last records not yet written out by the
// system, never damage the file.
//
// The schema carries its version in PRAGMA user_version and grows by plain SQL
// steps applied in order. A register written by a newer program (a higher
// version than this program knows) is opened read-only.
//
// Damage: only when SQLite itself reports the file corrupt or not a database
// is PRAGMA quick_check run (it reads the whole file, so opening stays cheap
// otherwise). A file found damaged is renamed, under an exclusive lock, to
// "<name>.damaged-<UTC time>" (mode 0600, never overwritten, never deleted)
// and a new register starts at the name. A busy, read-only, full or
// unreadable register, or one this user may not open, is only reported.

#include <memory>
#include <string>
#include <vector>

#include "register/quote_register.h"

namespace korvash {

inline constexpr const char* kRegisterFileName = "register.sqlite3";

struct RegisterPlace {
  std::string path;
  // A path the user gave (--register): resolved once, a link of theirs
  // included. Otherwise the program's own name in its data folder, where a
  // link or a folder is never opened.
  bool userChosen = false;
};

// The register of a program folder: <folder>/register.sqlite3.
RegisterPlace ProgramRegisterPlace(const std::string& programFolder);

struct RegisterOpening {
  std::unique_ptr<QuoteRegister> reg;  // null when it could not be opened
  RegisterResult result;               // why not
  // What the user must be told although it opened: a damaged register moved
  // aside, a newer register opened read-only.
  std::vector<std::string> notices;
};

// The schema steps of this program, in order: step i takes user_version i to
// i + 1.
const std::vector<std::string>& RegisterMigrations();

// What closing the register does with its log (register.sqlite3-wal).
enum class RegisterClosing {
  // The last program to close it folds the log into the file, syncing both,
  // and removes it: the register at rest is one file.
  FoldLog,
  // The log stays for the next program (or SQLite's own checkpoint when it
  // grows) to fold in: closing waits for no disk. What a quote run does.
  LeaveLog,
};

// Opens (creating it with mode 0600 when missing) the register at place.
// migrations are the schema steps to apply; tests add steps of their own.
RegisterOpening OpenSqliteRegister(const RegisterPlace& place,
                                   const std::vector<std::string>& migrations = RegisterMigrations(),
                                   RegisterClosing closing = RegisterClosing::FoldLog);

}  // namespace korvash
