#pragma once
// The register on a local SQLite file (sqlite_register.h), inside the
// register library only: its opening, the checks of what stands at its path
// and the preparing of the file for writing are in sqlite_register.cpp, the
// queries in sqlite_queries.cpp, the file as SQLite sees it in sqlite_file.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "register/quote_register.h"
#include "register/sqlite_file.h"
#include "register/sqlite_handle.h"

namespace korvash::sql {

class SqliteRegister : public QuoteRegister {
 public:
  SqliteRegister(std::string path, bool fixedName, const std::vector<std::string>& migrations)
      : path_(std::move(path)), fixedName_(fixedName), migrations_(migrations) {}

  // Looks at what stands at the path without writing anything; a file that
  // is not a register of this program is refused (at the program's own name,
  // a damaged register is left for the first write to move aside).
  RegisterResult open();
  // false: no file at the path yet.
  bool found() const { return facts_.kind != FileKind::Missing; }

  RegisterResult record(const NewQuote& quote, int64_t& id) override;
  RegisterResult count(std::string_view search, int64_t& total) override;
  RegisterResult list(std::string_view search, int64_t offset, int64_t limit, std::vector<QuoteSummary>& rows) override;
  RegisterResult fetch(int64_t id, StoredQuote& quote) override;
  RegisterResult remove(const std::vector<int64_t>& ids) override;
  RegisterResult setting(std::string_view name, std::string& value, bool& found) override;
  RegisterResult setSetting(std::string_view name, std::string_view value) override;
  RegisterResult backup(const std::string& path) override;
  RegisterResult restore(const std::string& path) override;
  bool readOnly() const override { return readOnly_; }
  std::string where() const override { return path_; }
  std::vector<std::string> takeNotices() override { return std::exchange(notices_, {}); }

 private:
  // What a call does to the file.
  enum class Use {
    Read,    // reads only: never creates, converts or moves the file
    Change,  // writes into a register that is there (delete)
    Add,     // writes, and makes the register where there is none (a record, a setting)
  };
  RegisterResult checkPlace();
  RegisterResult inspect();
  // Nothing to read: no file, or an empty database. Looked at again at each
  // read, since another program may have begun the register meanwhile.
  bool nothingToRead(RegisterResult& failure);
  void connectForReading();
  // Makes the file ready for writing: created where allowed, in WAL mode,
  // with the application id and every schema step. A refusal comes back as a
  // result; SQLite's failures are thrown.
  RegisterResult prepareWrite(Use use);
  // Runs body with the bounded retry for a busy register; a register at the
  // program's own name found damaged on the way is moved aside and body runs
  // again on a new one (writes only: a read just reports it).
  RegisterResult attempt(Use use, const std::function<void()>& body);
  void disconnect();
  RegisterResult refuseWrite() const;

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
  bool fixedName_;  // the program's own name in its data folder (else a path the user gave)
  std::vector<std::string> migrations_;
  FileFacts facts_;
  Database db_;
  bool writing_ = false;   // db_ is ready for writing
  bool readOnly_ = false;  // another version's register, or one this user cannot write
  CommonIds common_;
  std::vector<int64_t> spare_[2];
  std::vector<std::string> notices_;
};

}  // namespace korvash::sql
