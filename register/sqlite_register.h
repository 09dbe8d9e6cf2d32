#pragma once
// The quote register on a local SQLite file, in WAL mode so that readers never
// block the writer and several programs can record at the same moment (each
// waits its turn under a busy timeout, with a bounded retry on top).
//
// Durability: a commit is in the log when the call returns, so a crash of the
// program loses nothing. The last program to close the register folds the
// log into the file (syncing both) and removes it, as SQLite does: the
// register at rest is one file, and a copy of that file is the whole register.
//
// Whose file: a register carries an application id of its own (registers made
// before it are known by their tables and get it at their next write). A file
// that is not a register of this program (another application's database, a
// session file, anything) is refused and left as it is. Reading never creates,
// converts or moves a file; only recording (and a setting) makes a register
// where there is none.
//
// The schema carries its version in PRAGMA user_version and grows by plain SQL
// steps applied in order at the first write. A register of a version this
// program does not know (newer, or any other number) opens for reading only.
// A register this user cannot write (a folder of another's, a read-only
// disk) is read all the same; only writing reports why not.
//
// Damage: only when SQLite itself reports the file corrupt or not a database
// is PRAGMA quick_check run (it reads the whole file, so opening stays cheap
// otherwise). The register at the program's own name found damaged by a write
// is renamed, under an exclusive lock, to "<name>.damaged-<UTC time>" (mode
// 0600, never overwritten, never deleted) and a new register starts at the
// name. A register the user named, a busy, read-only, full or unreadable
// register, or one this user may not open, is only reported.
//
// Every connection is opened defensively (sqlite_file.h): a register file may
// come from anywhere.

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
  // aside, another version's register open for reading only.
  std::vector<std::string> notices;
  // false: there is no file at the place yet (reading finds nothing in it).
  bool found = true;
};

// The schema steps of this program, in order: step i takes user_version i to
// i + 1.
const std::vector<std::string>& RegisterMigrations();

// Opens the register at place: looks at what stands there and writes nothing
// (a register missing is made, with mode 0600 and its folder's parents 0700,
// by the first record or setting). migrations are the schema steps to apply;
// tests add steps of their own.
RegisterOpening OpenSqliteRegister(const RegisterPlace& place,
                                   const std::vector<std::string>& migrations = RegisterMigrations());

}  // namespace korvash
