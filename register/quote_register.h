#pragma once
// The quote register: every quote the program issues, kept with the job it
// came from, its form data file and its speed analysis, so that it can be
// found, reopened and printed again. Callers see this interface only; the
// register on a local SQLite file is one implementation of it
// (sqlite_register.h), and a shared database server can be another.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvash {

// The searchable columns of a record: what a user looks a quote up by.
// Numbers are in the units the job was typed in (the unit beside them).
struct QuoteFacts {
  std::string customer;
  std::string location;
  std::string phone;
  std::string po;
  std::string model;        // "TQ67 425L"
  int series = 0;           // 52 ... 83
  int tube = 0;             // 1 ... 11
  double span = 0;          // distance between shaft ends
  std::string spanUnits;    // "in" or "mm"
  double motorPower = 0;
  std::string powerUnits;   // "HP" or "kW"
  double motorSpeed = 0;    // rpm, the high speed
  double lowSpeed = 0;      // rpm; 0 for a single-speed motor
  std::string speedType;    // "Single", "Two Speed", "Variable"
  double serviceFactor = 0;
  double criticalSpeed = 0; // rpm; 0 = contact factory
  int quantity = 0;
  std::string lockoutNote;  // the quote's lockout note, empty when none
};

// What recording takes.
struct NewQuote {
  std::string timeUtc;       // ISO 8601, "2026-03-14T09:26:53Z"
  std::string version;       // the program's version text, "3.0.6"
  std::string sessionText;   // the job as a session file, periods as decimal markers
  std::string fdf;           // the quote form data file's bytes
  std::string analysisJson;  // the speed analysis of the run
  QuoteFacts facts;
};

struct QuoteSummary {
  int64_t id = 0;
  std::string timeUtc;
  std::string version;
  QuoteFacts facts;
};

struct StoredQuote {
  QuoteSummary summary;
  std::string sessionText;
  std::string fdf;
  std::string analysisJson;
};

enum class RegisterStatus {
  Ok,
  NotFound,      // no record of that id
  Busy,          // other programs held the register longer than we wait
  ReadOnly,      // the file or its folder takes no writing, or a newer program wrote it
  Full,          // the disk is full
  Permission,    // this user may not open or write it
  Unreadable,    // an input/output failure, or the file cannot be opened
  NotAFile,      // a link or a folder stands at the register's name
  NotARegister,  // the file is not a quote register of this program (left as it is)
  TooLarge,      // a record over the size limit, a search text over its limit
  Failed,        // anything else SQLite reports
  Away,          // a register on a server that cannot be reached now (not answering, down, cut off)
};

struct RegisterResult {
  RegisterStatus status = RegisterStatus::Ok;
  std::string message;  // for the user; empty when Ok
  bool ok() const { return status == RegisterStatus::Ok; }
};

inline constexpr size_t kRecordLimit = size_t{1} << 20;  // session text + form data file + analysis
inline constexpr long kSearchLimit = 1000;                // characters of a search text

class QuoteRegister {
 public:
  virtual ~QuoteRegister() = default;

  // Adds one record in one transaction; id receives its number.
  virtual RegisterResult record(const NewQuote& quote, int64_t& id) = 0;
  // Records whose searchable columns hold every word of search, each
  // anywhere (letter case ignored; no word matches all), newest first.
  virtual RegisterResult count(std::string_view search, int64_t& total) = 0;
  virtual RegisterResult list(std::string_view search, int64_t offset, int64_t limit,
                              std::vector<QuoteSummary>& rows) = 0;
  virtual RegisterResult fetch(int64_t id, StoredQuote& quote) = 0;
  // Deletes the records; NotFound when one of them is not there (the others
  // are deleted).
  virtual RegisterResult remove(const std::vector<int64_t>& ids) = 0;
  // Settings kept inside the register. found is false for a setting never set.
  virtual RegisterResult setting(std::string_view name, std::string& value, bool& found) = 0;
  virtual RegisterResult setSetting(std::string_view name, std::string_view value) = 0;
  // A consistent copy of the whole register into a new file, safe while
  // others write.
  virtual RegisterResult backup(const std::string& path) = 0;
  // Replaces the whole register by the register copy at path (a backup),
  // safe while others read. The register replaced is kept, and a notice says
  // where. A kind of register that cannot take a file's copy says so.
  virtual RegisterResult restore(const std::string& path) {
    return {RegisterStatus::Failed, "The quote register " + where() + " cannot be restored from the file " + path + "."};
  }
  // Open for reading only (another version's register, or one this user
  // cannot write): record and the rest refuse.
  virtual bool readOnly() const = 0;
  // Where the register is, for messages.
  virtual std::string where() const = 0;
  // What the user must be told although the call succeeded (a damaged
  // register found on the way and moved aside), once.
  virtual std::vector<std::string> takeNotices() { return {}; }
};

// The setting "Keep a register of quotes": "1" or "0"; on when never set.
inline constexpr const char* kKeepRegisterSetting = "keep_register";
// Whether recording is on in this register (a register that cannot tell
// counts as on).
bool KeepsRegister(QuoteRegister& reg);

}  // namespace korvash
