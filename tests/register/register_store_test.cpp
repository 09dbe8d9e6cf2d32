// The quote register on real SQLite files: recording, search, settings,
// bounds, the schema steps, damage, places that are not register files, and
// several writer processes at once.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <climits>
#include <cstdint>
#include <ostream>
#include <filesystem>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/analysis_json.h"
#include "core/analysis/speed_analysis.h"
#include "core/engine/selection_run.h"
#include "register/analysis_reader.h"
#include "register/quote_recording.h"
#include "register/register_csv.h"
#include "register/sqlite_file.h"
#include "register/sqlite_register.h"
#include "sheet/analysis_page.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

NewQuote sampleQuote(const std::string& customer, const std::string& location = "Tulsa", const std::string& po = "PO 1") {
  NewQuote q;
  q.timeUtc = "2026-03-14T09:26:53Z";
  q.version = "3.0.6";
  q.sessionText = customer + "\r\n" + location + "\r\n";
  static const char kFdf[] = "%FDF-1.2\r\n\xB1\xD8\0tail";  // Windows-1252 and a NUL among the bytes
  q.fdf = std::string(kFdf, sizeof kFdf - 1);
  q.analysisJson = "{\"critical_speed_rpm\": 2400}\n";
  q.facts.customer = customer;
  q.facts.location = location;
  q.facts.phone = "918-555-0100";
  q.facts.po = po;
  q.facts.model = "TQ67 425L";
  q.facts.series = 67;
  q.facts.tube = 4;
  q.facts.span = 80;
  q.facts.spanUnits = "in";
  q.facts.motorPower = 100;
  q.facts.powerUnits = "HP";
  q.facts.motorSpeed = 1780;
  q.facts.speedType = "Single";
  q.facts.serviceFactor = 2;
  q.facts.criticalSpeed = 2400;
  q.facts.quantity = 1;
  return q;
}

std::unique_ptr<QuoteRegister> openAt(const fs::path& path, bool userChosen = false,
                                      std::vector<std::string>* notices = nullptr) {
  RegisterOpening opening = OpenSqliteRegister({path.string(), userChosen});
  EXPECT_TRUE(opening.result.ok()) << opening.result.message;
  if (notices) *notices = opening.notices;
  return std::move(opening.reg);
}

std::vector<std::string> customersOf(QuoteRegister& reg, const std::string& search) {
  std::vector<QuoteSummary> rows;
  EXPECT_TRUE(reg.list(search, 0, -1, rows).ok());
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.facts.customer);
  int64_t total = -1;
  EXPECT_TRUE(reg.count(search, total).ok());
  EXPECT_EQ(total, static_cast<int64_t>(rows.size())) << search;
  return names;
}

std::vector<fs::path> asideFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("register.sqlite3.damaged-", 0) == 0 &&
        e.path().filename().string().find("-wal") == std::string::npos) {
      out.push_back(e.path());
    }
  }
  return out;
}

int modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<int>(st.st_mode & 07777);
}

// The application id and user_version in a database file's header, read from
// its bytes (big-endian at offsets 68 and 60): what the file holds without
// its log.
struct Header {
  int64_t applicationId = 0;
  int64_t version = 0;
  bool operator==(const Header& other) const {
    return applicationId == other.applicationId && version == other.version;
  }
};
std::ostream& operator<<(std::ostream& out, const Header& h) {
  return out << "{application id " << h.applicationId << ", version " << h.version << "}";
}

Header headerOf(const fs::path& path) {
  const std::string bytes = test::readFile(path);
  const auto at = [&](size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<int64_t>(static_cast<int32_t>(value));
  };
  return {at(68), at(60)};
}

// Sets both with plain SQLite, as another program (or a stranger) would.
void setHeader(const fs::path& path, int64_t applicationId, int64_t version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA application_id = " + std::to_string(applicationId) +
                          "; PRAGMA user_version = " + std::to_string(version) + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The first column of the first row of sql on the file, read by plain
// SQLite; fileAlone: the file as it stands, without any log beside it.
int64_t scalar(const fs::path& path, const std::string& sql, bool fileAlone = false) {
  sqlite3* db = nullptr;
  const std::string name = fileAlone ? "file:" + path.string() + "?immutable=1" : path.string();
  EXPECT_EQ(sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  } else {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

TEST(RegisterStore, RecordsSearchesFetchesAndDeletes) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  auto reg = openAt(path);
  ASSERT_TRUE(reg);
  int64_t first = 0, id = 0;
  ASSERT_TRUE(reg->record(sampleQuote("Acme Cooling", "Tulsa, OK", "PO 4411"), first).ok());
  EXPECT_EQ(modeOf(path), 0600);
  ASSERT_TRUE(reg->record(sampleQuote("Łódź Chłodnie", "Łódź", "ZAM/7"), id).ok());
  NewQuote odd = sampleQuote("50% \"Quoted\" _Co", "Rotterdam", "R-2");
  odd.facts.lockoutNote = "lock out 1500 & 750 RPM";
  ASSERT_TRUE(reg->record(odd, id).ok());

  // Newest first; every searchable column, letter case ignored (also beyond
  // ASCII), short texts, and the user's quotes and wildcards taken literally.
  const struct {
    std::string search;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"50% \"Quoted\" _Co", "Łódź Chłodnie", "Acme Cooling"}},
      {"acme", {"Acme Cooling"}},
      {"ŁÓDŹ chł", {"Łódź Chłodnie"}},
      {"łódź", {"Łódź Chłodnie"}},
      {"zam/7", {"Łódź Chłodnie"}},
      {"TQ67 425", {"50% \"Quoted\" _Co", "Łódź Chłodnie", "Acme Cooling"}},
      {"1500 & 750", {"50% \"Quoted\" _Co"}},
      {"\"Quoted\"", {"50% \"Quoted\" _Co"}},
      {"0%", {"50% \"Quoted\" _Co"}},
      {"_C", {"50% \"Quoted\" _Co"}},
      {"%", {"50% \"Quoted\" _Co"}},
      {"OK", {"Acme Cooling"}},
      {"nowhere", {}},
      {"OR 1=1; DROP TABLE quotes", {}},
      {"  ", {"50% \"Quoted\" _Co", "Łódź Chłodnie", "Acme Cooling"}},
      // Every word, each anywhere: through the index, and with a short word.
      {"chłodnie zam", {"Łódź Chłodnie"}},
      {"zam acme", {}},
      {"OK 4411", {"Acme Cooling"}},
      {"po 1", {"Acme Cooling"}},
  };
  for (const auto& c : cases) EXPECT_EQ(customersOf(*reg, c.search), c.expected) << c.search;

  // Paging.
  std::vector<QuoteSummary> page;
  ASSERT_TRUE(reg->list("", 1, 1, page).ok());
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].facts.customer, "Łódź Chłodnie");

  StoredQuote stored;
  ASSERT_TRUE(reg->fetch(first, stored).ok());
  const NewQuote expected = sampleQuote("Acme Cooling", "Tulsa, OK", "PO 4411");
  EXPECT_EQ(stored.fdf, expected.fdf);  // bytes, a NUL and Windows-1252 included
  EXPECT_EQ(stored.sessionText, expected.sessionText);
  EXPECT_EQ(stored.analysisJson, expected.analysisJson);
  EXPECT_EQ(stored.summary.version, "3.0.6");
  EXPECT_EQ(stored.summary.facts.po, "PO 4411");
  EXPECT_DOUBLE_EQ(stored.summary.facts.motorSpeed, 1780);

  EXPECT_EQ(reg->fetch(999, stored).status, RegisterStatus::NotFound);
  EXPECT_TRUE(reg->remove({first}).ok());
  EXPECT_EQ(reg->fetch(first, stored).status, RegisterStatus::NotFound);
  EXPECT_EQ(customersOf(*reg, "acme"), std::vector<std::string>{});
  EXPECT_EQ(reg->remove({first}).status, RegisterStatus::NotFound);

  // The setting lives in the register: a new connection sees it.
  EXPECT_TRUE(KeepsRegister(*reg));
  ASSERT_TRUE(reg->setSetting(kKeepRegisterSetting, "0").ok());
  reg.reset();
  auto again = openAt(path);
  EXPECT_FALSE(KeepsRegister(*again));
}

// The search's meaning, written out plainly: every word of the text (split at
// spaces and tabs) somewhere in the record's search text, letter case folded
// by the C library's Unicode tables (an independent fold: for the letters
// used here it is the indexes' own).
std::u32string decoded(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::u32string folded(std::string_view utf8) {
  static const std::locale unicode("C.UTF-8");
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(unicode);
  std::u32string text = decoded(utf8);
  for (char32_t& c : text) c = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c)));
  return text;
}

std::vector<std::string> wordsOf(const std::string& search) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = search.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = std::min(search.find_first_of(" \t", at), search.size());
    words.push_back(search.substr(at, end - at));
    at = end;
  }
  return words;
}

struct SearchText {
  int64_t id;
  std::string text;
  std::u32string folded;
};

// Every record's id and search text, newest first, read with plain SQL.
std::vector<SearchText> searchTextsOf(const fs::path& path) {
  std::vector<SearchText> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT id, search_text FROM quote_index ORDER BY id DESC", -1, &stmt, nullptr),
            SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    out.push_back({sqlite3_column_int64(stmt, 0), text, folded(text)});
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// The same with SQL's plain LIKE (letter case folded for ASCII only), for
// texts of ASCII characters.
std::vector<int64_t> likeScan(const fs::path& path, const std::string& search) {
  std::string sql = "SELECT id FROM quote_index";
  const auto words = wordsOf(search);
  for (size_t i = 0; i < words.size(); ++i) {
    sql += i == 0 ? " WHERE " : " AND ";
    sql += "search_text LIKE '%' || ? || '%' ESCAPE '\\'";
  }
  sql += " ORDER BY id DESC";
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string literal;
    for (const char c : words[i]) {
      if (c == '%' || c == '_' || c == '\\') literal += '\\';
      literal += c;
    }
    sqlite3_bind_text(stmt, static_cast<int>(i) + 1, literal.c_str(), -1, SQLITE_TRANSIENT);
  }
  std::vector<int64_t> ids;
  while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ids;
}

std::vector<int64_t> plainScan(const std::vector<SearchText>& records, const std::string& search) {
  std::vector<std::u32string> words;
  for (const auto& word : wordsOf(search)) words.push_back(folded(word));
  std::vector<int64_t> ids;
  for (const auto& record : records) {
    bool all = true;
    for (const auto& word : words) all = all && record.folded.find(word) != std::u32string::npos;
    if (all) ids.push_back(record.id);
  }
  return ids;
}

// A few thousand varied records, some deleted again: every search text of
// one, two and more characters, letter case and accents mixed, finds through
// the indexes exactly what the plain scan finds, in the same order, counted
// and paged alike.
TEST(RegisterStore, EverySearchFindsWhatAPlainScanFinds) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  auto reg = openAt(path);
  ASSERT_TRUE(reg);
  static const char* const kNames[] = {"Łódź Chłodnie", "ŁÓDŹ CHŁODNIE", "łódź spółka", "Hanse Kühltechnik",
                                       "HANSE KÜHLTECHNIK", "École Polytechnique", "ÉCOLE", "Ærø Køling",
                                       "Straße & Söhne", "Acme Cooling", "ACME 50% _Co", "Żywiec Ąę"};
  static const char* const kTowns[] = {"Tulsa, OK", "Łódź", "ŁÓDŹ", "Göteborg", "GÖTEBORG", "Zürich", "Ørsted",
                                       "Baton Rouge, LA", "Kraków"};
  static const char* const kModels[] = {"TQ52 275M", "TQ60 425L", "TQ67 425L", "TQ67 600L", "TQ83 800X"};
  std::mt19937 random(20);  // the same records every run
  int64_t id = 0;
  std::vector<int64_t> ids;
  constexpr int kRecords = 3000;
  for (int i = 0; i < kRecords; ++i) {
    NewQuote q = sampleQuote(std::string(kNames[random() % 12]) + " " + std::to_string(random() % 1000),
                             kTowns[random() % 9], "PO " + std::to_string(random() % 100000));
    q.facts.model = kModels[random() % 5];
    q.facts.motorPower = 5.0 * static_cast<double>(1 + random() % 60);
    q.facts.motorSpeed = random() % 2 ? 1480 : 1780;
    q.facts.span = 40.0 + static_cast<double>(random() % 2000) / 10;
    if (random() % 5 == 0) q.facts.lockoutNote = "lock out " + std::to_string(random() % 2000) + " RPM";
    ASSERT_TRUE(reg->record(q, id).ok());
    ids.push_back(id);
  }
  std::vector<int64_t> gone;
  for (size_t i = 0; i < ids.size(); i += 7) gone.push_back(ids[i]);
  ASSERT_TRUE(reg->remove(gone).ok());

  const std::vector<SearchText> records = searchTextsOf(path);
  ASSERT_EQ(records.size(), ids.size() - gone.size());
  std::vector<std::string> searches = {
      "", " ", "o", "O", "ł", "Ł", "ó", "Ó", "ü", "Ü", "é", "É", "ø", "Ø", "ß", "1", "%", "_", "\\", "&", ",", "\"", "'",
      "ok", "OK", "Ok", "łó", "ŁÓ", "Łó", "üh", "ÜH", "ół", "0%", "_C", "50", "q ", "zq", "ŻY", "ąę", "ĄĘ",
      "łódź", "ŁÓDŹ", "Łódź", "kühl", "KÜHL", "école", "ÉCOLE", "straße", "STRASSE", "tulsa", "TQ67 600",
      "tulsa ok", "OK tulsa", "łó 67", "ŁÓ TQ67", "ü Ü", "po 4", "1 2 3", "ó ł", "kraków ók", "zz", "x y z",
      "nowhere", "rpm", "lock out", "spółka ÓŁ",
  };
  // And one- and two-character texts cut from the records themselves, in
  // both cases.
  for (int i = 0; i < 120; ++i) {
    const std::u32string text = decoded(records[random() % records.size()].text);
    const size_t at = random() % text.size();
    const size_t length = 1 + random() % 2;
    std::string cut;
    for (size_t k = at; k < std::min(text.size(), at + length); ++k) {
      // Back to UTF-8.
      const char32_t c = text[k];
      if (c < 0x80) {
        cut += static_cast<char>(c);
      } else if (c < 0x800) {
        cut += static_cast<char>(0xC0 | (c >> 6));
        cut += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        cut += static_cast<char>(0xE0 | (c >> 12));
        cut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        cut += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    searches.push_back(cut);
  }

  int found = 0;
  for (const auto& search : searches) {
    SCOPED_TRACE("search \"" + search + "\"");
    const std::vector<int64_t> expected = plainScan(records, search);
    if (std::all_of(search.begin(), search.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      ASSERT_EQ(likeScan(path, search), expected);  // the plain scan is plain LIKE where LIKE folds
    }
    std::vector<QuoteSummary> rows;
    ASSERT_TRUE(reg->list(search, 0, -1, rows).ok());
    std::vector<int64_t> listed;
    for (const auto& row : rows) listed.push_back(row.id);
    EXPECT_EQ(listed, expected);
    int64_t total = -1;
    ASSERT_TRUE(reg->count(search, total).ok());
    EXPECT_EQ(total, static_cast<int64_t>(expected.size()));
    ASSERT_TRUE(reg->list(search, 5, 7, rows).ok());
    listed.clear();
    for (const auto& row : rows) listed.push_back(row.id);
    const auto from = expected.begin() + std::min<ptrdiff_t>(5, static_cast<ptrdiff_t>(expected.size()));
    EXPECT_EQ(listed, std::vector<int64_t>(from, from + std::min<ptrdiff_t>(7, expected.end() - from)));
    found += expected.empty() ? 0 : 1;
  }
  // The texts find something, most of them: the comparison is not of empty lists.
  EXPECT_GT(found, static_cast<int>(searches.size()) * 3 / 4);
}

TEST(RegisterStore, RefusesOversizedRecordsAndSearches) {
  test::TempFolder folder;
  auto reg = openAt(folder.file(kRegisterFileName));
  ASSERT_TRUE(reg);
  int64_t id = 0;
  NewQuote big = sampleQuote("Big");
  big.fdf.assign(kRecordLimit, 'x');
  EXPECT_EQ(reg->record(big, id).status, RegisterStatus::TooLarge);
  NewQuote longName = sampleQuote(std::string(1001, 'n'));
  EXPECT_EQ(reg->record(longName, id).status, RegisterStatus::TooLarge);
  int64_t total = -1;
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 0);

  std::vector<QuoteSummary> rows;
  EXPECT_TRUE(reg->list(std::string(1000, 'a'), 0, 10, rows).ok());
  // 1001 characters of two bytes each.
  std::string tooLong;
  for (int i = 0; i < 1001; ++i) tooLong += "ł";
  EXPECT_EQ(reg->list(tooLong, 0, 10, rows).status, RegisterStatus::TooLarge);
}

// Places that are not a register file are reported and left as they are.
TEST(RegisterStore, LinkOrFolderAtTheProgramsNameIsNotOpened) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  fs::create_directory(folder.file("elsewhere"));
  const fs::path victim = folder.file("elsewhere") / "victim.sqlite3";
  test::writeFile(victim, "the user's own file");

  fs::create_symlink(victim, path);
  RegisterOpening link = OpenSqliteRegister(ProgramRegisterPlace(folder.str()));
  EXPECT_FALSE(link.reg);
  EXPECT_EQ(link.result.status, RegisterStatus::NotAFile);
  EXPECT_NE(link.result.message.find("link"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(test::readFile(victim), "the user's own file");
  fs::remove(path);

  fs::create_directory(path);
  RegisterOpening dir = OpenSqliteRegister(ProgramRegisterPlace(folder.str()));
  EXPECT_FALSE(dir.reg);
  EXPECT_EQ(dir.result.status, RegisterStatus::NotAFile);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(asideFiles(folder.path()).empty());

  // A path the user gives is resolved once, their link included.
  const fs::path target = folder.file("elsewhere") / "mine.sqlite3";
  fs::create_symlink(target, folder.file("my-link.sqlite3"));
  auto chosen = openAt(folder.file("my-link.sqlite3"), true);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(fs::path(chosen->where()), fs::weakly_canonical(target));
  int64_t id = 0;
  EXPECT_TRUE(chosen->record(sampleQuote("Through a link"), id).ok());
  EXPECT_TRUE(fs::is_symlink(folder.file("my-link.sqlite3")));
  EXPECT_EQ(modeOf(target), 0600);
}

void corruptWithGarbage(const fs::path& path) { test::writeFile(path, std::string(8192, '\x5a')); }

// A real register of many pages cut short: the schema reads, the tables do not.
void corruptByTruncation(const fs::path& path) {
  {
    auto reg = openAt(path);
    NewQuote q = sampleQuote("Filler");
    q.fdf.assign(20000, 'f');
    int64_t id = 0;
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(reg->record(q, id).ok());
  }
  fs::resize_file(path, fs::file_size(path) / 3);
}

TEST(RegisterStore, DamagedRegisterIsMovedAsideAndANewOneStarts) {
  for (const auto& [name, damage] :
       std::vector<std::pair<std::string, void (*)(const fs::path&)>>{{"garbage", corruptWithGarbage},
                                                                       {"truncated", corruptByTruncation}}) {
    SCOPED_TRACE(name);
    test::TempFolder folder;
    const fs::path path = folder.file(kRegisterFileName);
    damage(path);
    ::chmod(path.c_str(), 0644);
    const std::string damagedBytes = test::readFile(path);

    // The recording step: the quote is recorded in a new register, and the
    // user gets one message naming the file moved aside.
    test::SampleJob job = test::QuotableJob();
    ScriptedServices services(folder.str());
    RunSelection(job.session, job.state, services, "", "");
    const RecordingOutcome outcome =
        RecordIssuedQuote(ProgramRegisterPlace(folder.str()), job.session, job.state, folder.file("KORVASH.fdf").string(),
                          AnalyseSpeeds(job.session, job.state, {}));
    EXPECT_TRUE(outcome.recorded) << outcome.message;
    EXPECT_NE(outcome.message.find("moved aside"), std::string::npos) << outcome.message;
    const auto aside = asideFiles(folder.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside[0]), damagedBytes);
    EXPECT_EQ(modeOf(aside[0]), 0600);
    EXPECT_NE(outcome.message.find(aside[0].filename().string()), std::string::npos);
    auto fresh = openAt(path);
    int64_t total = 0;
    ASSERT_TRUE(fresh->count("", total).ok());
    EXPECT_EQ(total, 1);
    fresh.reset();

    // Damaged again within the same second: reading reports it and leaves it
    // where it is; the next record moves it to a second name, the first kept.
    corruptWithGarbage(path);
    auto again = openAt(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->count("", total).status, RegisterStatus::Unreadable);
    std::vector<QuoteSummary> rows;
    EXPECT_EQ(again->list("", 0, -1, rows).status, RegisterStatus::Unreadable);
    EXPECT_EQ(asideFiles(folder.path()).size(), 1u);
    int64_t id = 0;
    EXPECT_TRUE(again->record(sampleQuote("After the damage"), id).ok());
    const std::vector<std::string> notices = again->takeNotices();
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(asideFiles(folder.path()).size(), 2u);
    EXPECT_EQ(test::readFile(aside[0]), damagedBytes);
  }
}

TEST(RegisterStore, AnUnusableRegisterIsReportedAndNeverMoved) {
  test::TempFolder folder;
  test::writeFile(folder.file("plain"), "a file, not a folder");
  const struct {
    std::string path;
    RegisterStatus status;
  } cases[] = {
      {(folder.path() / "plain" / kRegisterFileName).string(), RegisterStatus::Unreadable},
      {"/dev/full", RegisterStatus::NotAFile},
      {"/proc/version", RegisterStatus::NotARegister},
  };
  for (const auto& c : cases) {
    RegisterOpening opening = OpenSqliteRegister({c.path, true});
    EXPECT_FALSE(opening.reg) << c.path;
    EXPECT_EQ(opening.result.status, c.status) << c.path << ": " << opening.result.message;
    EXPECT_NE(opening.result.message.find(c.path), std::string::npos) << opening.result.message;
  }
  EXPECT_EQ(test::readFile(folder.file("plain")), "a file, not a folder");
}

// Plain SQLite statements on a new file, as another application makes its
// database.
void makeDatabase(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that is not a register of this program, named by the user or
// standing at the program's own name, is refused and left as it is: nothing
// written into it, nothing created beside it, nothing moved; recording into
// it is refused too.
TEST(RegisterStore, AFileThatIsNotARegisterIsLeftAsItIs) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool atOwnName;  // refused at the program's own name as well (a file SQLite cannot read is damage there)
  } cases[] = {
      {"a session file", [](const fs::path& p) { test::writeFile(p, "Acme Cooling\r\nTulsa, OK\r\n"); }, false},
      {"another program's database",
       [](const fs::path& p) { makeDatabase(p, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('mine');"); },
       true},
      {"another program's database in WAL mode",
       [](const fs::path& p) { makeDatabase(p, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);"); },
       true},
      {"another program's database with a register's tables",
       [](const fs::path& p) {
         makeDatabase(p, "PRAGMA application_id = 1196444487; CREATE TABLE quotes (id); CREATE TABLE quote_index (id); "
                         "CREATE VIRTUAL TABLE quote_search USING fts5(x); CREATE TABLE settings (n); "
                         "CREATE TABLE quote_total (n); PRAGMA user_version = 2;");
       },
       true},
      {"an empty database of another program", [](const fs::path& p) { makeDatabase(p, "PRAGMA application_id = 7;"); }, true},
  };
  for (const auto& c : cases) {
    for (const bool ownName : {false, true}) {
      if (ownName && !c.atOwnName) continue;
      SCOPED_TRACE(std::string(c.name) + (ownName ? " at the program's own name" : " named by the user"));
      test::TempFolder folder;
      const fs::path path = folder.file(ownName ? kRegisterFileName : "theirs.db");
      c.make(path);
      const std::string before = test::readFile(path);
      const std::vector<std::string> names = namesIn(folder.path());
      RegisterOpening opening = OpenSqliteRegister({path.string(), !ownName});
      EXPECT_FALSE(opening.reg);
      EXPECT_EQ(opening.result.status, RegisterStatus::NotARegister) << opening.result.message;
      EXPECT_NE(opening.result.message.find(path.string()), std::string::npos) << opening.result.message;
      EXPECT_NE(opening.result.message.find("left as it is"), std::string::npos) << opening.result.message;
      // The recording step refuses it the same way.
      test::SampleJob job = test::QuotableJob();
      ScriptedServices services(folder.str());
      RunSelection(job.session, job.state, services, "", "");
      const RecordingOutcome outcome = RecordIssuedQuote({path.string(), !ownName}, job.session, job.state, "fdf",
                                                         AnalyseSpeeds(job.session, job.state, {}));
      EXPECT_TRUE(outcome.failed);
      EXPECT_NE(outcome.message.find("not a quote register"), std::string::npos) << outcome.message;
      EXPECT_EQ(test::readFile(path), before);
      std::vector<std::string> after = namesIn(folder.path());
      after.erase(std::remove(after.begin(), after.end(), "KORVASH.fdf"), after.end());  // the run's quote
      EXPECT_EQ(after, names);
    }
  }
}

// Reading never makes a file: a register not made yet reads as empty (the
// program's own) and nothing appears, not even its folder. The first record
// makes the folder and every folder above it that was missing, readable by
// the user alone, and the register, mode 0600.
TEST(RegisterStore, ReadingMakesNothingAndTheFirstRecordMakesPrivateFolders) {
  test::TempFolder folder;
  const mode_t umask = ::umask(022);
  const fs::path data = folder.file("home") / ".local" / "share" / "korvash";
  fs::create_directories(folder.file("home"));
  for (const RegisterPlace& place : {ProgramRegisterPlace(data.string()),
                                     RegisterPlace{(folder.path() / "chosen.sqlite3").string(), true}}) {
    SCOPED_TRACE(place.path);
    RegisterOpening opening = OpenSqliteRegister(place);
    ASSERT_TRUE(opening.reg) << opening.result.message;
    EXPECT_FALSE(opening.found);
    QuoteRegister& reg = *opening.reg;
    int64_t total = -1;
    EXPECT_TRUE(reg.count("", total).ok());
    EXPECT_EQ(total, 0);
    std::vector<QuoteSummary> rows;
    EXPECT_TRUE(reg.list("acme", 0, -1, rows).ok());
    EXPECT_TRUE(rows.empty());
    StoredQuote stored;
    EXPECT_EQ(reg.fetch(1, stored).status, RegisterStatus::NotFound);
    EXPECT_EQ(reg.remove({1}).status, RegisterStatus::NotFound);
    std::string value;
    bool found = true;
    EXPECT_TRUE(reg.setting(kKeepRegisterSetting, value, found).ok());
    EXPECT_FALSE(found);
    EXPECT_FALSE(reg.backup(folder.file("copy.sqlite3").string()).ok());
    EXPECT_FALSE(fs::exists(folder.file("home") / ".local"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"home"});
  }
  int64_t id = 0;
  {
    RegisterOpening opening = OpenSqliteRegister(ProgramRegisterPlace(data.string()));
    ASSERT_TRUE(opening.reg);
    ASSERT_TRUE(opening.reg->record(sampleQuote("Acme Cooling"), id).ok());
  }
  EXPECT_EQ(modeOf(folder.file("home")), 0755);  // there before: kept as it was
  for (const fs::path& made : {folder.file("home") / ".local", folder.file("home") / ".local" / "share", data}) {
    EXPECT_EQ(modeOf(made), 0700) << made;
  }
  EXPECT_EQ(modeOf(data / kRegisterFileName), 0600);
  EXPECT_EQ(namesIn(data), std::vector<std::string>{kRegisterFileName});
  ::umask(umask);
}

// A register's own connections trust nothing its schema names: a "register"
// whose index is a view over a full-text table is refused, not run.
TEST(RegisterStore, ASchemaFromElsewhereIsNotTrusted) {
  test::TempFolder folder;
  const fs::path path = folder.file("crafted.sqlite3");
  makeDatabase(path, "PRAGMA application_id = " + std::to_string(sql::kApplicationId) +
                         "; PRAGMA user_version = " + std::to_string(RegisterMigrations().size()) +
                         "; CREATE VIRTUAL TABLE words USING fts5(x); INSERT INTO words VALUES ('secret');"
                         "CREATE VIEW quote_index AS SELECT rowid AS id, x AS time_utc, x AS customer, x AS location,"
                         " x AS phone, x AS po, x AS model, 0 AS series, 0 AS tube, 0 AS span, x AS span_units,"
                         " 0 AS motor_power, x AS power_units, 0 AS motor_speed, 0 AS low_speed, x AS speed_type,"
                         " 0 AS service_factor, 0 AS critical_speed, 0 AS quantity, x AS lockout_note FROM words;");
  auto reg = openAt(path, true);
  ASSERT_TRUE(reg);
  std::vector<QuoteSummary> rows;
  const RegisterResult r = reg->list("", 0, -1, rows);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message.find("unsafe use of virtual table"), std::string::npos) << r.message;
  EXPECT_TRUE(rows.empty());
}

fs::path keptFile(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind(std::string(kRegisterFileName) + ".before-restore-", 0) == 0) return e.path();
  }
  return {};
}

// A backup restored: the register is the copy again, whole, and the register
// it replaced is kept beside it (mode 0600). What is not a whole register of
// this program is refused and the register stays as it was.
TEST(RegisterStore, RestoreReplacesTheRegisterAndKeepsTheOneItReplaces) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  auto reg = openAt(path);
  int64_t id = 0;
  for (const char* name : {"One", "Two", "Three"}) ASSERT_TRUE(reg->record(sampleQuote(name), id).ok());
  ASSERT_TRUE(reg->backup(folder.file("copy.sqlite3").string()).ok());
  EXPECT_EQ(modeOf(folder.file("copy.sqlite3")), 0600);
  for (const char* name : {"Four", "Five"}) ASSERT_TRUE(reg->record(sampleQuote(name), id).ok());

  // Refused, the register untouched.
  test::writeFile(folder.file("notes.txt"), "not a register");
  makeDatabase(folder.file("theirs.db"), "CREATE TABLE t (x);");
  fs::copy_file(folder.file("copy.sqlite3"), folder.file("newer.sqlite3"));
  setHeader(folder.file("newer.sqlite3"), sql::kApplicationId, 99);
  fs::copy_file(folder.file("copy.sqlite3"), folder.file("cut.sqlite3"));
  fs::resize_file(folder.file("cut.sqlite3"), fs::file_size(folder.file("cut.sqlite3")) / 2);
  for (const std::string& refused : {std::string("notes.txt"), std::string("theirs.db"), std::string("newer.sqlite3"),
                                     std::string("cut.sqlite3"), std::string("missing.sqlite3"),
                                     std::string(kRegisterFileName)}) {
    SCOPED_TRACE(refused);
    const RegisterResult r = reg->restore(folder.file(refused).string());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.message.find(refused), std::string::npos) << r.message;
    EXPECT_EQ(customersOf(*reg, ""), (std::vector<std::string>{"Five", "Four", "Three", "Two", "One"}));
    EXPECT_TRUE(keptFile(folder.path()).empty());
  }

  ASSERT_TRUE(reg->restore(folder.file("copy.sqlite3").string()).ok());
  const std::vector<std::string> notices = reg->takeNotices();
  ASSERT_EQ(notices.size(), 1u);
  const fs::path kept = keptFile(folder.path());
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(notices[0].find(kept.string()), std::string::npos) << notices[0];
  EXPECT_EQ(modeOf(kept), 0600);
  EXPECT_EQ(customersOf(*reg, ""), (std::vector<std::string>{"Three", "Two", "One"}));
  EXPECT_EQ(customersOf(*reg, "fo"), std::vector<std::string>{});
  EXPECT_TRUE(reg->record(sampleQuote("Six"), id).ok());
  EXPECT_EQ(customersOf(*reg, "six"), std::vector<std::string>{"Six"});
  auto old = openAt(kept, true);
  EXPECT_EQ(customersOf(*old, ""), (std::vector<std::string>{"Five", "Four", "Three", "Two", "One"}));
  old.reset();
  reg.reset();
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);

  // A copy made before the application id: restored, then stamped and taken
  // through the schema steps like any register of that age.
  reg = openAt(path);
  ASSERT_TRUE(reg->restore((fs::path(KORVASH_SOURCE_DIR) / "tests/register/fixtures/register-v1.sqlite3").string()).ok());
  EXPECT_EQ(customersOf(*reg, "łó"), std::vector<std::string>{"Łódź Chłodnie"});
  reg.reset();
  EXPECT_EQ(headerOf(path), (Header{sql::kApplicationId, static_cast<int64_t>(RegisterMigrations().size())}));
}

// Quotes recorded by other programs while the register is restored are each
// either in the register kept aside or in the restored one: none is lost in
// between. Readers meanwhile are never refused.
TEST(RegisterStore, RestoreLosesNoQuoteRecordedMeanwhile) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  {
    auto reg = openAt(path);
    int64_t id = 0;
    ASSERT_TRUE(reg->record(sampleQuote("Kept 1"), id).ok());
    ASSERT_TRUE(reg->backup(folder.file("copy.sqlite3").string()).ok());
  }
  constexpr int kWriters = 3, kQuotes = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters + 1; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int q = 0; q < kQuotes; ++q) {
        RegisterOpening opening = OpenSqliteRegister({path.string(), false});
        if (!opening.reg) {
          ++failures;
          continue;
        }
        int64_t id = 0, total = 0;
        if (w == kWriters) {
          failures += opening.reg->count("", total).ok() ? 0 : 1;  // the reader
        } else {
          failures += opening.reg->record(sampleQuote("Writer" + std::to_string(w) + "Quote" + std::to_string(q)), id).ok() ? 0 : 1;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  {
    // Once the writers are under way.
    auto reg = openAt(path);
    int64_t total = 0;
    for (int i = 0; i < 2000 && total < 10; ++i) {
      ASSERT_TRUE(reg->count("", total).ok());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const RegisterResult r = reg->restore(folder.file("copy.sqlite3").string());
    EXPECT_TRUE(r.ok()) << r.message;
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const fs::path kept = keptFile(folder.path());
  ASSERT_FALSE(kept.empty());
  auto reg = openAt(path);
  auto old = openAt(kept, true);
  const std::vector<std::string> before = customersOf(*old, "writer"), after = customersOf(*reg, "writer");
  EXPECT_EQ(before.size() + after.size(), static_cast<size_t>(kWriters * kQuotes));
  EXPECT_FALSE(before.empty());
  for (const auto& name : before) EXPECT_EQ(std::count(after.begin(), after.end(), name), 0) << name;
}

// The committed register of the first schema (made before registers carried
// an application id) is read as it is, and converted only by its first write:
// a program that knows a fourth step takes it through every step and stamps
// it; one that knows only this program's three then finds it of another
// version and reads it only.
TEST(RegisterStore, FirstSchemaFixtureIsReadAsItIsAndConvertedByItsFirstWrite) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  fs::copy_file(fs::path(KORVASH_SOURCE_DIR) / "tests/register/fixtures/register-v1.sqlite3", path);
  const std::string original = test::readFile(path);
  EXPECT_EQ(headerOf(path), (Header{0, 1}));
  {
    // Reading: a search through the first schema's index, a record; the
    // file stays byte for byte, with nothing beside it.
    auto reg = openAt(path);
    ASSERT_TRUE(reg);
    EXPECT_FALSE(reg->readOnly());
    std::vector<QuoteSummary> rows;
    ASSERT_TRUE(reg->list("łódź", 0, -1, rows).ok());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].facts.customer, "Łódź Chłodnie");
    StoredQuote stored;
    EXPECT_TRUE(reg->fetch(rows[0].id, stored).ok());
  }
  EXPECT_EQ(test::readFile(path), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

  std::vector<std::string> steps = RegisterMigrations();
  ASSERT_EQ(steps.size(), 3u);
  steps.push_back("ALTER TABLE quote_index ADD COLUMN tower TEXT NOT NULL DEFAULT 'none';");
  {
    RegisterOpening opening = OpenSqliteRegister({path.string(), false}, steps);
    ASSERT_TRUE(opening.reg) << opening.result.message;
    EXPECT_TRUE(opening.notices.empty());
    EXPECT_FALSE(opening.reg->readOnly());
    std::vector<QuoteSummary> rows;
    ASSERT_TRUE(opening.reg->list("", 0, -1, rows).ok());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].facts.customer, "Łódź Chłodnie");
    EXPECT_EQ(rows[1].facts.customer, "Acme Cooling");
    int64_t id = 0;
    EXPECT_TRUE(opening.reg->record(sampleQuote("Qz After"), id).ok());
    // The records of the first schema are in the short-text index made by the
    // second step, and so is the new one, kept in step without triggers.
    ASSERT_TRUE(opening.reg->list("łó", 0, -1, rows).ok());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].facts.customer, "Łódź Chłodnie");
    EXPECT_EQ(customersOf(*opening.reg, "after"), std::vector<std::string>{"Qz After"});
    EXPECT_EQ(customersOf(*opening.reg, "qz"), std::vector<std::string>{"Qz After"});
    ASSERT_TRUE(opening.reg->remove({id}).ok());
    EXPECT_EQ(customersOf(*opening.reg, "after"), std::vector<std::string>{});
    EXPECT_EQ(customersOf(*opening.reg, "qz"), std::vector<std::string>{});
    EXPECT_TRUE(opening.reg->record(sampleQuote("After the step"), id).ok());
  }
  EXPECT_EQ(headerOf(path), (Header{sql::kApplicationId, 4}));
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM quote_index WHERE tower = 'none'"), 3);
  // This program knows three steps: the register is of another version.
  std::vector<std::string> notices;
  auto reg = openAt(path, false, &notices);
  ASSERT_TRUE(reg);
  EXPECT_TRUE(reg->readOnly());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("another version"), std::string::npos);
  int64_t id = 0, total = 0;
  EXPECT_EQ(reg->record(sampleQuote("Refused"), id).status, RegisterStatus::ReadOnly);
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 3);
  EXPECT_TRUE(asideFiles(folder.path()).empty());
}

// Whatever number stands in user_version, a version this program does not
// know is another version's register: read, never written, never a crash.
TEST(RegisterStore, AnyUnknownVersionOpensForReadingOnly) {
  test::TempFolder folder;
  const fs::path made = folder.file("made.sqlite3");
  {
    auto reg = openAt(made);
    int64_t id = 0;
    ASSERT_TRUE(reg->record(sampleQuote("Acme Cooling"), id).ok());
    ASSERT_TRUE(reg->record(sampleQuote("Łódź Chłodnie"), id).ok());
  }
  const auto known = static_cast<int64_t>(RegisterMigrations().size());
  const struct {
    int64_t version;
    bool stamped;  // the application id left in place, or 0 as registers made before it
    bool writable;
  } cases[] = {
      {-1, true, false}, {-2, true, false}, {INT32_MIN, true, false}, {0, true, false},
      {known, true, true}, {known + 1, true, false}, {INT32_MAX, true, false},
      {-1, false, false}, {INT32_MIN, false, false}, {0, false, false}, {known + 1, false, false},
      {2, false, true},  // made before the application id: ours, and stamped by its first write
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("user_version " + std::to_string(c.version) + (c.stamped ? "" : ", no application id"));
    const fs::path path = folder.file("v.sqlite3");
    fs::copy_file(made, path, fs::copy_options::overwrite_existing);
    setHeader(path, c.stamped ? sql::kApplicationId : 0, c.version);
    const std::string before = test::readFile(path);
    std::vector<std::string> notices;
    auto reg = openAt(path, true, &notices);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->readOnly(), !c.writable);
    EXPECT_EQ(notices.size(), c.writable ? 0u : 1u);
    if (!c.writable) {
      ASSERT_FALSE(notices.empty());
      EXPECT_NE(notices[0].find("written by another version of the program"), std::string::npos) << notices[0];
    }
    // Read commands read it.
    EXPECT_EQ(customersOf(*reg, ""), (std::vector<std::string>{"Łódź Chłodnie", "Acme Cooling"}));
    EXPECT_EQ(customersOf(*reg, "łó"), std::vector<std::string>{"Łódź Chłodnie"});
    StoredQuote stored;
    EXPECT_TRUE(reg->fetch(1, stored).ok());
    int64_t id = 0;
    const RegisterResult recorded = reg->record(sampleQuote("New"), id);
    EXPECT_EQ(recorded.ok(), c.writable) << recorded.message;
    if (!c.writable) {
      EXPECT_EQ(recorded.status, RegisterStatus::ReadOnly);
      EXPECT_NE(recorded.message.find("another version"), std::string::npos) << recorded.message;
      EXPECT_EQ(reg->remove({1}).status, RegisterStatus::ReadOnly);
      EXPECT_EQ(reg->setSetting(kKeepRegisterSetting, "0").status, RegisterStatus::ReadOnly);
    }
    reg.reset();
    if (c.writable) {
      EXPECT_EQ(headerOf(path), (Header{sql::kApplicationId, known}));
    } else {
      EXPECT_EQ(test::readFile(path), before);
    }
    EXPECT_TRUE(asideFiles(folder.path()).empty());
  }
}

// Eight writer processes, fifty quotes each, each opening the register afresh
// as a quote run does, while this process keeps reading.
TEST(RegisterStore, EightWritersLoseNoRecord) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  constexpr int kWriters = 8, kQuotes = 50;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int q = 0; q < kQuotes; ++q) {
        // As a quote run: the log left for others to fold in.
        RegisterOpening opening = OpenSqliteRegister({path.string(), false});
        int64_t id = 0;
        if (!opening.reg ||
            !opening.reg->record(sampleQuote("writer" + std::to_string(w) + "quote" + std::to_string(q)), id).ok()) {
          ++failures;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Reading while they write: never refused as busy.
  int reads = 0;
  for (bool running = true; running;) {
    running = false;
    for (const pid_t pid : children) running = running || ::waitpid(pid, nullptr, WNOHANG) == 0;
    RegisterOpening opening = OpenSqliteRegister({path.string(), false});
    if (!opening.reg) continue;  // not created yet
    std::vector<QuoteSummary> rows;
    EXPECT_TRUE(opening.reg->list("quote1", 0, 20, rows).ok());
    ++reads;
  }
  (void)reads;
  auto reg = openAt(path);
  int64_t total = 0;
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, kWriters * kQuotes);
  for (int w = 0; w < kWriters; ++w) {
    ASSERT_TRUE(reg->count("Writer" + std::to_string(w) + "Quote", total).ok());
    EXPECT_EQ(total, kQuotes) << w;
  }
}

// After any program closes the register, no log is left beside it: a copy of
// the file is the whole register. While a program keeps it open (the
// desktop program's window), the quote runs that come and go keep the log
// bounded, folding it in and cutting it back once it passes 400 pages, and
// the last to close folds it in.
TEST(RegisterStore, NoLogIsLeftOnceTheRegisterIsClosed) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  const fs::path log = folder.file(std::string(kRegisterFileName) + "-wal");
  const auto quoteRun = [&](int q) {
    RegisterOpening opening = OpenSqliteRegister({path.string(), false});
    ASSERT_TRUE(opening.reg) << opening.result.message;
    NewQuote quote = sampleQuote("Run " + std::to_string(q));
    quote.fdf.append(6000, 'f');  // a real quote file's size
    int64_t id = 0;
    ASSERT_TRUE(opening.reg->record(quote, id).ok());
  };
  for (int q = 0; q < 5; ++q) {
    quoteRun(q);
    EXPECT_FALSE(fs::exists(log)) << q;
    EXPECT_FALSE(fs::exists(folder.file(std::string(kRegisterFileName) + "-shm"))) << q;
  }
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM quotes", true), 5);  // the file alone holds them

  auto window = openAt(path);
  int64_t total = 0;
  ASSERT_TRUE(window->count("", total).ok());
  constexpr int kQuotes = 300;  // several times the limit's worth of pages
  uintmax_t largest = 0;
  for (int q = 5; q < kQuotes; ++q) {
    quoteRun(q);
    ASSERT_TRUE(fs::exists(log)) << q;  // the window still has it open
    largest = std::max(largest, fs::file_size(log));
  }
  // 4 KB pages with a 24-byte header each: the limit and one quote's pages.
  EXPECT_LE(largest, uintmax_t{600} * 4120);
  ASSERT_TRUE(window->count("", total).ok());
  EXPECT_EQ(total, kQuotes);
  window.reset();
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM quotes", true), kQuotes);
}

// Page 3 of a stored quote is drawn from the stored JSON: read back, it draws
// the very page the run drew.
TEST(RegisterStore, StoredAnalysisDrawsTheSamePage) {
  const struct {
    const char* name;
    int blades;
    const char* speedType;
    double low;
    bool contactFactory;
  } jobs[] = {
      {"eight blades", 8, "Single", 0, false},
      {"no blade count", 0, "Single", 0, false},
      {"two speed", 8, "Two Speed", 890, false},
      {"variable", 6, "Variable", 0, false},
      {"contact factory", 8, "Single", 0, true},
  };
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.name);
    test::TempFolder folder;
    test::SampleJob job = test::QuotableJob();
    job.session.FanBlades = static_cast<int16_t>(j.blades);
    job.session.SpeedType = j.speedType;
    job.session.TwoSpeed = std::string(j.speedType) == "Two Speed";
    job.session.SpeedRangeLow = j.low;
    ScriptedServices services(folder.str());
    RunSelection(job.session, job.state, services, "", "");
    if (j.contactFactory) job.state.CritSpeed = 0;
    const SpeedAnalysis original = AnalyseSpeeds(job.session, job.state, {});
    SpeedAnalysis read;
    std::string error;
    ASSERT_TRUE(ReadAnalysisJson(AnalysisJson(original), read, error)) << error;
    EXPECT_EQ(AnalysisJson(read), AnalysisJson(original));
    for (const LocaleMarkers& markers : {kPeriodLocale, kCommaLocale}) {
      EXPECT_EQ(AnalysisPageContent(read, markers, nullptr), AnalysisPageContent(original, markers, nullptr));
    }
  }
  SpeedAnalysis read;
  std::string error;
  EXPECT_FALSE(ReadAnalysisJson("not json", read, error));
  EXPECT_FALSE(error.empty());
}

TEST(RegisterStore, CsvQuotesAndDisarmsFormulas) {
  const struct {
    std::string value;
    std::string cell;
  } cases[] = {
      {"Acme", "Acme"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1 918", "'+1 918"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"Tulsa, OK", "\"Tulsa, OK\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"Łódź", "Łódź"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvCell(c.value), c.cell) << c.value;
  QuoteSummary q;
  q.id = 7;
  q.facts.customer = "=cmd";
  const std::string row = CsvRow(q);
  EXPECT_EQ(row.rfind("7,", 0), 0u);
  EXPECT_NE(row.find(",'=cmd,"), std::string::npos);
  EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
  EXPECT_EQ(CsvHeader().rfind("id,time,customer,location,phone,po,model,", 0), 0u);
}

}  // namespace
}  // namespace korvash
