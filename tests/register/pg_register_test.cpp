// The team register on a real PostgreSQL 15 server that the tests start
// themselves (tests/register/pg_test_server.h): recording, search (the same
// records in the same order as the register on a file), bounds, settings,
// the schema's versions, several writer processes, records sent twice, the
// requests from the web page, and what each role may do.

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <locale>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "register/pg_register.h"
#include "register/pg_requests.h"
#include "register/pg_schema.h"
#include "register/sqlite_register.h"
#include "tests/register/pg_test_server.h"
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

// A statement run as a user straight through libpq, for what the register's
// functions never do: its SQLSTATE, empty when it succeeded.
std::string sqlStateOf(const std::string& connection, const std::string& sql) {
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(connection.c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) return "no connection";
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return "";
  const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
  return state ? state : "?";
}

// One value of a query run as the superuser.
std::string adminValue(const std::string& connection, const std::string& sql) {
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(connection.c_str()), PQfinish);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) < 1) {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(conn.get());
    return {};
  }
  return PQgetvalue(result.get(), 0, 0);
}

class PgRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!test::PgTestServer::Available(reason)) GTEST_SKIP() << reason;
    server_ = &test::SharedPgServer();
    database_ = server_->newDatabase();
    PgMigration done;
    const RegisterResult r = MigratePgRegister(as("korvash_owner"), done);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(done.from, 0);
    ASSERT_EQ(done.to, static_cast<int>(PgSchemaSteps().size()));
  }

  std::string as(const std::string& user) const { return server_->connection(user, database_); }

  std::unique_ptr<PgRegister> open(const std::string& user = "anna",
                                   const std::vector<std::string>& steps = PgSchemaSteps(),
                                   std::vector<std::string>* notices = nullptr) {
    PgOpening opening = OpenPgRegister(as(user), steps);
    EXPECT_TRUE(opening.result.ok()) << opening.result.message;
    if (notices) *notices = opening.notices;
    return std::move(opening.reg);
  }

  std::string adminValueOf(const std::string& sql) const {
    return adminValue(server_->connection(test::PgTestServer::kAdmin, database_), sql);
  }

  test::PgTestServer* server_ = nullptr;
  std::string database_;
};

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

TEST_F(PgRegisterTest, RecordsSearchesFetchesAndDeletes) {
  auto reg = open();
  ASSERT_TRUE(reg);
  EXPECT_FALSE(reg->readOnly());
  EXPECT_NE(reg->where().find("user=anna"), std::string::npos) << reg->where();
  int64_t first = 0, id = 0;
  ASSERT_TRUE(reg->record(sampleQuote("Acme Cooling", "Tulsa, OK", "PO 4411"), first).ok());
  ASSERT_TRUE(reg->record(sampleQuote("Łódź Chłodnie", "Łódź", "ZAM/7"), id).ok());
  NewQuote odd = sampleQuote("50% \"Quoted\" _Co", "Rotterdam", "R-2");
  odd.facts.lockoutNote = "lock out 1500 & 750 RPM";
  ASSERT_TRUE(reg->record(odd, id).ok());

  // The table of the register on a file, word for word.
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
      {"chłodnie zam", {"Łódź Chłodnie"}},
      {"zam acme", {}},
      {"OK 4411", {"Acme Cooling"}},
      {"po 1", {"Acme Cooling"}},
      // And what only a server could get wrong: its own wildcards and escapes.
      {"\\", {}},
      {"'", {}},
      {"__", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(customersOf(*reg, c.search), c.expected) << c.search;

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
  EXPECT_EQ(stored.summary.timeUtc, "2026-03-14T09:26:53Z");
  EXPECT_EQ(stored.summary.facts.po, "PO 4411");
  EXPECT_EQ(stored.summary.facts.series, 67);
  EXPECT_EQ(stored.summary.facts.speedType, "Single");
  EXPECT_DOUBLE_EQ(stored.summary.facts.motorSpeed, 1780);

  // Numbers come back exactly, whatever their digits.
  NewQuote exact = sampleQuote("Exact");
  exact.facts.span = 0.1 + 0.2;
  exact.facts.motorPower = 100 / 1.341;
  exact.facts.lowSpeed = 1e-7;
  ASSERT_TRUE(reg->record(exact, id).ok());
  ASSERT_TRUE(reg->fetch(id, stored).ok());
  EXPECT_EQ(stored.summary.facts.span, exact.facts.span);
  EXPECT_EQ(stored.summary.facts.motorPower, exact.facts.motorPower);
  EXPECT_EQ(stored.summary.facts.lowSpeed, exact.facts.lowSpeed);

  // Who recorded it and where: the database user, this computer, a UUID.
  QuoteOrigin origin;
  ASSERT_TRUE(reg->origin(first, origin).ok());
  EXPECT_EQ(origin.recordedBy, "anna");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(origin.computer, host);
  EXPECT_EQ(origin.uid.size(), 36u);
  EXPECT_EQ(origin.uid[14], '4');
  EXPECT_EQ(origin.receivedUtc.size(), 20u);

  EXPECT_EQ(reg->fetch(999, stored).status, RegisterStatus::NotFound);
  EXPECT_TRUE(reg->remove({first}).ok());
  EXPECT_EQ(reg->fetch(first, stored).status, RegisterStatus::NotFound);
  EXPECT_EQ(customersOf(*reg, "acme"), std::vector<std::string>{});
  EXPECT_EQ(reg->remove({first}).status, RegisterStatus::NotFound);
  // Its body went with it.
  EXPECT_EQ(adminValueOf("SELECT count(*) FROM korvash.quote_bodies WHERE id = " + std::to_string(first)), "0");

  // Settings are each user's own, and kept: a new connection sees them.
  EXPECT_TRUE(KeepsRegister(*reg));
  ASSERT_TRUE(reg->setSetting(kKeepRegisterSetting, "0").ok());
  ASSERT_TRUE(reg->setSetting(kKeepRegisterSetting, "0").ok());  // again: replaced, not added
  reg.reset();
  auto again = open();
  EXPECT_FALSE(KeepsRegister(*again));
  auto other = open("bert");
  EXPECT_TRUE(KeepsRegister(*other));
  ASSERT_TRUE(other->setSetting(kKeepRegisterSetting, "1").ok());
  EXPECT_FALSE(KeepsRegister(*again));

  // A backup is the server's business.
  test::TempFolder folder;
  const RegisterResult backup = again->backup(folder.file("copy.sqlite3").string());
  EXPECT_FALSE(backup.ok());
  EXPECT_NE(backup.message.find("pg_dump"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.file("copy.sqlite3")));
}

TEST_F(PgRegisterTest, RefusesOversizedRecordsAndSearches) {
  auto reg = open();
  ASSERT_TRUE(reg);
  int64_t id = 0;
  NewQuote big = sampleQuote("Big");
  big.fdf.assign(kRecordLimit, 'x');
  EXPECT_EQ(reg->record(big, id).status, RegisterStatus::TooLarge);
  NewQuote justFits = sampleQuote("Just fits");
  justFits.fdf.assign(kRecordLimit - justFits.sessionText.size() - justFits.analysisJson.size(), 'x');
  EXPECT_TRUE(reg->record(justFits, id).ok());
  NewQuote longName = sampleQuote(std::string(1001, 'n'));
  EXPECT_EQ(reg->record(longName, id).status, RegisterStatus::TooLarge);
  std::string longest;
  for (int i = 0; i < 1000; ++i) longest += "ł";
  EXPECT_TRUE(reg->record(sampleQuote(longest), id).ok());
  int64_t total = -1;
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 2);

  std::vector<QuoteSummary> rows;
  EXPECT_TRUE(reg->list(std::string(1000, 'a'), 0, 10, rows).ok());
  EXPECT_TRUE(reg->list(longest, 0, 10, rows).ok());
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(reg->list(longest + "ł", 0, 10, rows).status, RegisterStatus::TooLarge);
  EXPECT_EQ(reg->count(longest + "ł", total).status, RegisterStatus::TooLarge);
}

// The meaning of a search written out plainly, as the register on a file's
// tests write it: every word somewhere in the search text, letter case
// folded by the C library's Unicode tables.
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

std::string encoded(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

// Every record's id and search text in the register file, newest first.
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

std::vector<int64_t> idsOf(const std::vector<QuoteSummary>& rows) {
  std::vector<int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  return ids;
}

// The same few thousand varied records in a register file and in the team
// register, some deleted again: every search text of one, two and more
// characters, letter case and accents mixed, gives the same records in the
// same order from both, counted and paged alike, and what a plain scan
// finds.
TEST_F(PgRegisterTest, EverySearchFindsWhatTheRegisterFileFinds) {
  test::TempFolder folder;
  const fs::path path = folder.file(kRegisterFileName);
  RegisterOpening file = OpenSqliteRegister({path.string(), true});
  ASSERT_TRUE(file.reg) << file.result.message;
  auto team = open();
  ASSERT_TRUE(team);
  static const char* const kNames[] = {"Łódź Chłodnie", "ŁÓDŹ CHŁODNIE", "łódź spółka", "Hanse Kühltechnik",
                                       "HANSE KÜHLTECHNIK", "École Polytechnique", "ÉCOLE", "Ærø Køling",
                                       "Straße & Söhne", "Acme Cooling", "ACME 50% _Co", "Żywiec Ąę"};
  static const char* const kTowns[] = {"Tulsa, OK", "Łódź", "ŁÓDŹ", "Göteborg", "GÖTEBORG", "Zürich", "Ørsted",
                                       "Baton Rouge, LA", "Kraków"};
  static const char* const kModels[] = {"TQ52 275M", "TQ60 425L", "TQ67 425L", "TQ67 600L", "TQ83 800X"};
  std::mt19937 random(20);  // the same records every run
  constexpr int kRecords = 3000;
  std::vector<WaitingQuote> batch;
  std::vector<int64_t> fileIds, teamIds;
  for (int i = 0; i < kRecords; ++i) {
    NewQuote q = sampleQuote(std::string(kNames[random() % 12]) + " " + std::to_string(random() % 1000),
                             kTowns[random() % 9], "PO " + std::to_string(random() % 100000));
    q.facts.model = kModels[random() % 5];
    q.facts.motorPower = 5.0 * static_cast<double>(1 + random() % 60);
    q.facts.motorSpeed = random() % 2 ? 1480 : 1780;
    q.facts.lowSpeed = random() % 4 ? 0 : 890;
    q.facts.span = 40.0 + static_cast<double>(random() % 2000) / 10;
    if (random() % 5 == 0) q.facts.lockoutNote = "lock out " + std::to_string(random() % 2000) + " RPM";
    int64_t id = 0;
    ASSERT_TRUE(file.reg->record(q, id).ok());
    fileIds.push_back(id);
    batch.push_back({NewRecordUid(), q});
    if (batch.size() == 500) {
      std::vector<int64_t> ids;
      int added = 0;
      ASSERT_TRUE(team->sendWaiting(batch, ids, added).ok());
      EXPECT_EQ(added, 500);
      teamIds.insert(teamIds.end(), ids.begin(), ids.end());
      batch.clear();
    }
  }
  // The same record is the same id in both (counted from 1 alike): a list of
  // ids from one compares with the other's.
  ASSERT_EQ(teamIds, fileIds);
  std::vector<int64_t> gone;
  for (size_t i = 0; i < fileIds.size(); i += 7) gone.push_back(fileIds[i]);
  ASSERT_TRUE(file.reg->remove(gone).ok());
  ASSERT_TRUE(team->remove(gone).ok());
  // The planner's figures, as the server's own autovacuum would gather them.
  server_->admin("ANALYZE korvash.quotes", database_);

  const std::vector<SearchText> records = searchTextsOf(path);
  ASSERT_EQ(records.size(), fileIds.size() - gone.size());
  std::vector<std::string> searches = {
      "", " ", "o", "O", "ł", "Ł", "ó", "Ó", "ü", "Ü", "é", "É", "ø", "Ø", "ß", "1", "%", "_", "\\", "&", ",", "\"", "'",
      "ok", "OK", "Ok", "łó", "ŁÓ", "Łó", "üh", "ÜH", "ół", "0%", "_C", "50", "q ", "zq", "ŻY", "ąę", "ĄĘ",
      "łódź", "ŁÓDŹ", "Łódź", "kühl", "KÜHL", "école", "ÉCOLE", "straße", "STRASSE", "tulsa", "TQ67 600",
      "tulsa ok", "OK tulsa", "łó 67", "ŁÓ TQ67", "ü Ü", "po 4", "1 2 3", "ó ł", "kraków ók", "zz", "x y z",
      "nowhere", "rpm", "lock out", "spółka ÓŁ", "890.0", "1780.0 / 890", "%%%", "_c%", "\\\\", "a\tb", "\t1",
  };
  for (int i = 0; i < 120; ++i) {
    const std::u32string text = decoded(records[random() % records.size()].text);
    const size_t at = random() % text.size();
    searches.push_back(encoded(text.substr(at, 1 + random() % 2)));
  }
  // And longer pieces cut from the records: a word of three characters or
  // more, across a column's end now and then.
  for (int i = 0; i < 40; ++i) {
    const std::u32string text = decoded(records[random() % records.size()].text);
    const size_t at = random() % text.size();
    std::string piece = encoded(text.substr(at, 3 + random() % 6));
    std::replace(piece.begin(), piece.end(), ' ', '\t');
    searches.push_back(piece);
  }

  int found = 0;
  for (const auto& search : searches) {
    SCOPED_TRACE("search \"" + search + "\"");
    const std::vector<int64_t> expected = plainScan(records, search);
    std::vector<QuoteSummary> rows;
    ASSERT_TRUE(file.reg->list(search, 0, -1, rows).ok());
    const std::vector<int64_t> fromFile = idsOf(rows);
    ASSERT_TRUE(team->list(search, 0, -1, rows).ok());
    const std::vector<int64_t> fromTeam = idsOf(rows);
    EXPECT_EQ(fromTeam, fromFile);
    EXPECT_EQ(fromTeam, expected);
    int64_t total = -1;
    ASSERT_TRUE(team->count(search, total).ok());
    EXPECT_EQ(total, static_cast<int64_t>(expected.size()));
    ASSERT_TRUE(team->list(search, 5, 7, rows).ok());
    const auto from = expected.begin() + std::min<ptrdiff_t>(5, static_cast<ptrdiff_t>(expected.size()));
    EXPECT_EQ(idsOf(rows), std::vector<int64_t>(from, from + std::min<ptrdiff_t>(7, expected.end() - from)));
    found += expected.empty() ? 0 : 1;
  }
  EXPECT_GT(found, static_cast<int>(searches.size()) * 3 / 4);
}

// The program's steps, a later program's third step, and this program's.
TEST_F(PgRegisterTest, ASchemaOlderOrNewerThanTheProgramKnowsRecordsNothing) {
  const std::vector<std::string> mine = PgSchemaSteps();
  std::vector<std::string> later = mine;
  later.push_back("ALTER TABLE korvash.quotes ADD COLUMN tower text NOT NULL DEFAULT 'none';");
  {
    auto reg = open();
    int64_t id = 0;
    ASSERT_TRUE(reg->record(sampleQuote("Before"), id).ok());
  }

  // A later program finds this schema older: it says so and records nothing,
  // but reads.
  std::vector<std::string> notices;
  auto older = open("anna", later, &notices);
  ASSERT_TRUE(older);
  EXPECT_TRUE(older->readOnly());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("older version"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("register migrate"), std::string::npos) << notices[0];
  int64_t id = 0, total = 0;
  EXPECT_EQ(older->record(sampleQuote("Refused"), id).status, RegisterStatus::ReadOnly);
  EXPECT_EQ(older->setSetting(kKeepRegisterSetting, "0").status, RegisterStatus::ReadOnly);
  EXPECT_EQ(older->remove({1}).status, RegisterStatus::ReadOnly);
  ASSERT_TRUE(older->count("", total).ok());
  EXPECT_EQ(total, 1);
  // ... and never migrates by itself, also when its user could.
  auto ownersOlder = open("korvash_owner", later);
  ASSERT_TRUE(ownersOlder);
  EXPECT_TRUE(ownersOlder->readOnly());
  EXPECT_EQ(adminValueOf("SELECT korvash.schema_version()"), std::to_string(mine.size()));

  // The owner migrates with the later steps: one more step applied.
  PgMigration done;
  ASSERT_TRUE(MigratePgRegister(as("korvash_owner"), done, later).ok());
  EXPECT_EQ(done.from, static_cast<int>(mine.size()));
  EXPECT_EQ(done.to, static_cast<int>(later.size()));
  EXPECT_EQ(adminValueOf("SELECT count(*) FROM korvash.quotes WHERE tower = 'none'"), "1");
  ASSERT_TRUE(MigratePgRegister(as("korvash_owner"), done, later).ok());  // nothing left to do
  EXPECT_EQ(done.from, done.to);

  // This program finds it newer: reads, records nothing, and its migrate
  // changes nothing.
  auto newer = open("anna", mine, &notices);
  ASSERT_TRUE(newer);
  EXPECT_TRUE(newer->readOnly());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("newer version"), std::string::npos) << notices[0];
  EXPECT_EQ(newer->record(sampleQuote("Refused"), id).status, RegisterStatus::ReadOnly);
  ASSERT_TRUE(newer->count("", total).ok());
  EXPECT_EQ(total, 1);
  const RegisterResult back = MigratePgRegister(as("korvash_owner"), done, mine);
  EXPECT_FALSE(back.ok());
  EXPECT_NE(back.message.find("newer"), std::string::npos) << back.message;
  EXPECT_EQ(adminValueOf("SELECT korvash.schema_version()"), std::to_string(later.size()));

  // A web service of either program adds no request there.
  PgRequestSink sink(as("web"));
  QuoteRequest request;
  request.job = sampleQuote("Web");
  request.contactName = "Web Customer";
  request.email = "web@example.com";
  request.consent = true;
  std::string reference;
  EXPECT_EQ(sink.add(request, reference).status, RegisterStatus::ReadOnly);
  EXPECT_EQ(adminValueOf("SELECT count(*) FROM korvash.requests"), "0");
}

TEST_F(PgRegisterTest, ADatabaseWithoutTheSchemaIsNotOpenedAndOwnersMigrateOnce) {
  const std::string bare = server_->newDatabase();
  const std::string owner = server_->connection("korvash_owner", bare);
  PgOpening opening = OpenPgRegister(server_->connection("anna", bare));
  EXPECT_FALSE(opening.reg);
  EXPECT_EQ(opening.result.status, RegisterStatus::Failed);
  EXPECT_NE(opening.result.message.find("register migrate"), std::string::npos) << opening.result.message;

  // A sales user may not make the schema.
  PgMigration done;
  EXPECT_EQ(MigratePgRegister(server_->connection("anna", bare), done).status, RegisterStatus::Permission);

  // Four owners at once: each step applied once, every one of them content.
  constexpr int kOwners = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < kOwners; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PgMigration mine;
      const RegisterResult r = MigratePgRegister(owner, mine);
      if (!r.ok()) std::fprintf(stderr, "%s\n", r.message.c_str());
      _exit(r.ok() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(adminValue(server_->connection(test::PgTestServer::kAdmin, bare), "SELECT korvash.schema_version()"),
            std::to_string(PgSchemaSteps().size()));
  auto reg = OpenPgRegister(server_->connection("anna", bare));
  ASSERT_TRUE(reg.reg) << reg.result.message;
  int64_t id = 0;
  EXPECT_TRUE(reg.reg->record(sampleQuote("After"), id).ok());
}

TEST_F(PgRegisterTest, MigrateRefusesADatabaseNotInUtf8) {
  server_->admin("CREATE DATABASE latin OWNER korvash_owner ENCODING 'LATIN1' LOCALE 'C' TEMPLATE template0");
  const std::string latin = server_->connection("korvash_owner", "latin");
  PgMigration done;
  const RegisterResult r = MigratePgRegister(latin, done);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message.find("LATIN1"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("UTF8"), std::string::npos) << r.message;
  EXPECT_EQ(adminValue(server_->connection(test::PgTestServer::kAdmin, "latin"),
                       "SELECT count(*) FROM pg_namespace WHERE nspname = 'korvash'"),
            "0");
}

// Eight writer processes, a hundred quotes each, while this process keeps
// reading. Each connects afresh for every tenth quote, as quote runs do, and
// records the others on the register it holds open, as the desktop program
// does (a connection costs the server a process of its own: a hundred times
// what a record costs).
TEST_F(PgRegisterTest, EightWritersLoseNoRecord) {
  constexpr int kWriters = 8, kQuotes = 100;
  const std::string connection = as("anna");
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      PgOpening opening;
      for (int q = 0; q < kQuotes; ++q) {
        if (q % 10 == 0) opening = OpenPgRegister(connection);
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
  auto reader = open("bert");
  ASSERT_TRUE(reader);
  int reads = 0;
  for (bool running = true; running;) {
    running = false;
    for (const pid_t pid : children) running = running || ::waitpid(pid, nullptr, WNOHANG) == 0;
    std::vector<QuoteSummary> rows;
    EXPECT_TRUE(reader->list("quote1", 0, 20, rows).ok());
    ++reads;
  }
  EXPECT_GT(reads, 0);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);  // reaped above already: nothing to wait for
  }
  int64_t total = 0;
  ASSERT_TRUE(reader->count("", total).ok());
  EXPECT_EQ(total, kWriters * kQuotes);
  for (int w = 0; w < kWriters; ++w) {
    ASSERT_TRUE(reader->count("Writer" + std::to_string(w) + "Quote", total).ok());
    EXPECT_EQ(total, kQuotes) << w;
  }
  EXPECT_EQ(adminValueOf("SELECT count(DISTINCT uid) FROM korvash.quotes"), "800");
  EXPECT_EQ(adminValueOf("SELECT count(*) FROM korvash.quote_bodies"), "800");
}

// A record sent again (its answer lost, or the same waiting records sent by
// two programs at once) is kept once.
TEST_F(PgRegisterTest, ARecordSentTwiceIsKeptOnce) {
  auto reg = open();
  const std::string uid = NewRecordUid();
  EXPECT_NE(uid, NewRecordUid());
  int64_t first = 0, second = 0;
  bool alreadyThere = true;
  ASSERT_TRUE(reg->recordOnce(sampleQuote("Once"), uid, first, alreadyThere).ok());
  EXPECT_FALSE(alreadyThere);
  ASSERT_TRUE(reg->recordOnce(sampleQuote("Once"), uid, second, alreadyThere).ok());
  EXPECT_TRUE(alreadyThere);
  EXPECT_EQ(second, first);
  int64_t total = 0;
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 1);
  EXPECT_EQ(reg->recordOnce(sampleQuote("Bad id"), "not-a-uuid", second, alreadyThere).status, RegisterStatus::Failed);

  // The same fifty waiting records, sent by four programs at the same moment.
  std::vector<WaitingQuote> waiting;
  for (int i = 0; i < 50; ++i) waiting.push_back({NewRecordUid(), sampleQuote("Waiting " + std::to_string(i))});
  const std::string connection = as("bert");
  std::vector<pid_t> children;
  for (int c = 0; c < 4; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PgOpening opening = OpenPgRegister(connection);
      std::vector<int64_t> ids;
      int added = 0;
      _exit(opening.reg && opening.reg->sendWaiting(waiting, ids, added).ok() && ids.size() == waiting.size() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(reg->count("waiting", total).ok());
  EXPECT_EQ(total, 50);
  std::vector<int64_t> ids;
  int added = -1;
  ASSERT_TRUE(reg->sendWaiting(waiting, ids, added).ok());
  EXPECT_EQ(added, 0);
  ASSERT_EQ(ids.size(), 50u);
  StoredQuote stored;
  ASSERT_TRUE(reg->fetch(ids[7], stored).ok());
  EXPECT_EQ(stored.summary.facts.customer, "Waiting 7");
}

QuoteRequest sampleRequest(const std::string& customer, const std::string& contact, const std::string& email) {
  QuoteRequest r;
  r.job = sampleQuote(customer, "Reno, NV", "");
  r.contactName = contact;
  r.email = email;
  r.phone = "+1 775 555 0199";
  r.message = "Two towers,\nsame motor.";
  r.consent = true;
  r.clientAddress = "203.0.113.7";
  return r;
}

// What the web service's role may do: add requests. Each of the rest is
// tried and refused by the server itself.
TEST_F(PgRegisterTest, TheWebServiceMayOnlyAddRequests) {
  {
    auto reg = open();
    int64_t id = 0;
    ASSERT_TRUE(reg->record(sampleQuote("Private Customer"), id).ok());
  }
  PgRequestSink sink(as("web"));
  std::string reference;
  ASSERT_TRUE(sink.add(sampleRequest("Sierra Data", "Dana Ruiz", "dana@example.com"), reference).ok());

  const std::string web = as("web");
  const char* const refused[] = {
      "SELECT * FROM korvash.quotes",
      "SELECT customer FROM korvash.quotes",
      "SELECT * FROM korvash.quote_bodies",
      "SELECT * FROM korvash.requests",
      "SELECT email FROM korvash.requests",
      "SELECT * FROM korvash.settings",
      "UPDATE korvash.quotes SET customer = 'x'",
      "UPDATE korvash.requests SET message = 'x'",
      "UPDATE korvash.requests SET answered_at = now()",
      "DELETE FROM korvash.quotes",
      "DELETE FROM korvash.quote_bodies",
      "DELETE FROM korvash.requests",
      "TRUNCATE korvash.requests",
      "INSERT INTO korvash.quotes (uid, time_utc, computer, version, customer, location, phone, po, model, series, "
      "tube, span, span_units, motor_power, power_units, motor_speed, low_speed, speed_type, service_factor, "
      "critical_speed, quantity, lockout_note, search_folded) VALUES (gen_random_uuid(), '', '', '', '', '', '', '', "
      "'', 1, 1, 1, '', 1, '', 1, 0, '', 1, 1, 1, '', '')",
      // Its own rows may not be read back either, nor who answered be set.
      "INSERT INTO korvash.requests (number, reference, client_address, contact_name, email, contact_phone, message, "
      "consent, time_utc, version, customer, location, phone, po, model, series, tube, span, span_units, motor_power, "
      "power_units, motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity, lockout_note, "
      "search_folded, session, fdf, analysis) VALUES (900, 'Q-2026-000900', '', 'n', 'a@b', '', '', true, '', '', '', "
      "'', '', '', '', 1, 1, 1, '', 1, '', 1, 0, '', 1, 1, 1, '', '', '', '', '') RETURNING number",
      "INSERT INTO korvash.requests (number, reference, client_address, contact_name, email, contact_phone, message, "
      "consent, time_utc, version, customer, location, phone, po, model, series, tube, span, span_units, motor_power, "
      "power_units, motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity, lockout_note, "
      "search_folded, session, fdf, analysis, answered_by) VALUES (901, 'Q-2026-000901', '', 'n', 'a@b', '', '', true, "
      "'', '', '', '', '', '', '', 1, 1, 1, '', 1, '', 1, 0, '', 1, 1, 1, '', '', '', '', '', 'anna')",
  };
  for (const char* sql : refused) EXPECT_EQ(sqlStateOf(web, sql), "42501") << sql;

  // What a sales user may not do either: change a quote, or say someone else
  // recorded it.
  const std::string anna = as("anna");
  EXPECT_EQ(sqlStateOf(anna, "UPDATE korvash.quotes SET customer = 'x'"), "42501");
  EXPECT_EQ(sqlStateOf(anna, "UPDATE korvash.requests SET message = 'x'"), "42501");
  EXPECT_EQ(sqlStateOf(anna, "INSERT INTO korvash.quotes (uid, recorded_by) VALUES (gen_random_uuid(), 'bert')"),
            "42501");
  EXPECT_EQ(sqlStateOf(anna, "INSERT INTO korvash.requests (number) VALUES (5)"), "42501");
  // Nor see or change another user's settings.
  {
    auto reg = open("bert");
    ASSERT_TRUE(reg->setSetting("window", "bert's").ok());
  }
  EXPECT_EQ(sqlStateOf(anna, "UPDATE korvash.settings SET value = 'x' WHERE username = 'bert'"), "");
  EXPECT_EQ(adminValueOf("SELECT value FROM korvash.settings WHERE username = 'bert'"), "bert's");
  EXPECT_EQ(sqlStateOf(anna, "INSERT INTO korvash.settings (username, name, value) VALUES ('bert', 'a', 'b')"),
            "42501");

  // Nothing of it happened.
  EXPECT_EQ(adminValueOf("SELECT count(*) FROM korvash.quotes"), "1");
  EXPECT_EQ(adminValueOf("SELECT customer FROM korvash.quotes"), "Private Customer");
  EXPECT_EQ(adminValueOf("SELECT count(*) || ' ' || min(message) FROM korvash.requests"), "1 Two towers,\nsame motor.");
  // The web service's request through the register's own function, whole.
  auto reg = open();
  std::vector<RequestSummary> rows;
  ASSERT_TRUE(ListRequests(*reg, "", 0, -1, rows).ok());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].reference, reference);
}

TEST_F(PgRegisterTest, RequestsGetReferencesAndAreListedAnsweredAndForgotten) {
  PgRequestSink sink(as("web"));
  std::vector<std::string> references;
  for (const auto& [customer, contact, email] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Sierra Data Centers", "Dana Ruiz", "dana@example.com"},
           {"Łódź Chłodnie", "Ola Wiśniewska", "ola@example.pl"},
           {"Keystone Refining", "Sam Kerr", "SAM@Example.com"}}) {
    std::string reference;
    const RegisterResult r = sink.add(sampleRequest(customer, contact, email), reference);
    ASSERT_TRUE(r.ok()) << r.message;
    references.push_back(reference);
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  const std::string year = std::to_string(1900 + tm.tm_year);
  EXPECT_EQ(references, (std::vector<std::string>{"Q-" + year + "-000001", "Q-" + year + "-000002",
                                                   "Q-" + year + "-000003"}));
  EXPECT_EQ(RequestReference(2026, 1234567), "Q-2026-1234567");
  EXPECT_EQ(RequestNumberOf("q-2026-000123"), 123);
  EXPECT_EQ(RequestNumberOf("42"), 42);
  EXPECT_EQ(RequestNumberOf("Q-20x6-000123"), 0);
  EXPECT_EQ(RequestNumberOf(""), 0);

  // Requests the store refuses before sending, and what the server refuses
  // from a client that does not ask the store.
  const struct {
    const char* name;
    void (*spoil)(QuoteRequest&);
    RegisterStatus status;
  } refusals[] = {
      {"no consent", [](QuoteRequest& r) { r.consent = false; }, RegisterStatus::Failed},
      {"no name", [](QuoteRequest& r) { r.contactName = "  "; }, RegisterStatus::Failed},
      {"no e-mail", [](QuoteRequest& r) { r.email = "dana.example.com"; }, RegisterStatus::Failed},
      {"long name", [](QuoteRequest& r) { r.contactName = std::string(kContactNameLimit + 1, 'n'); },
       RegisterStatus::TooLarge},
      {"long e-mail", [](QuoteRequest& r) { r.email = std::string(kEmailLimit, 'e') + "@x"; }, RegisterStatus::TooLarge},
      {"long phone", [](QuoteRequest& r) { r.phone = std::string(kContactPhoneLimit + 1, '5'); },
       RegisterStatus::TooLarge},
      {"long message", [](QuoteRequest& r) { r.message = std::string(kMessageLimit + 1, 'm'); },
       RegisterStatus::TooLarge},
      {"two-line name", [](QuoteRequest& r) { r.contactName = "Dana\r\nBcc: x"; }, RegisterStatus::Failed},
      {"big job", [](QuoteRequest& r) { r.job.fdf.assign(kRecordLimit, 'f'); }, RegisterStatus::TooLarge},
  };
  for (const auto& refusal : refusals) {
    QuoteRequest request = sampleRequest("Refused", "Dana Ruiz", "dana@example.com");
    refusal.spoil(request);
    std::string reference;
    EXPECT_EQ(sink.add(request, reference).status, refusal.status) << refusal.name;
  }
  QuoteRequest longest = sampleRequest("Longest", std::string(kContactNameLimit, 'n'), "dana@example.com");
  longest.message.assign(kMessageLimit, 'm');
  longest.phone.assign(kContactPhoneLimit, '5');
  std::string longestReference;
  ASSERT_TRUE(sink.add(longest, longestReference).ok());
  const std::string columns =
      "INSERT INTO korvash.requests (number, reference, client_address, contact_name, email, contact_phone, message, "
      "consent, time_utc, version, customer, location, phone, po, model, series, tube, span, span_units, motor_power, "
      "power_units, motor_speed, low_speed, speed_type, service_factor, critical_speed, quantity, lockout_note, "
      "search_folded, session, fdf, analysis) VALUES ";
  const std::string tail = ", '', '', '', '', '', '', '', 1, 1, 1, '', 1, '', 1, 0, '', 1, 1, 1, '', '', '', '', '')";
  const std::string web = as("web");
  EXPECT_EQ(sqlStateOf(web, columns + "(990, 'Q-2026-000990', '', repeat('n', 201), 'a@b', '', '', true" + tail),
            "23514");
  EXPECT_EQ(sqlStateOf(web, columns + "(991, 'Q-2026-000991', '', 'n', 'a@b', '', repeat('m', 4001), true" + tail),
            "23514");
  EXPECT_EQ(sqlStateOf(web, columns + "(992, 'Q-2026-000992', '', 'n', 'a@b', '', '', false" + tail), "23514");
  EXPECT_EQ(sqlStateOf(web, columns + "(993, 'R-2026-000993', '', 'n', 'a@b', '', '', true" + tail), "23514");

  // The sales desk: newest first, all new; search as for quotes, and by who
  // asked.
  auto reg = open();
  std::vector<RequestSummary> rows;
  ASSERT_TRUE(ListRequests(*reg, "", 0, -1, rows).ok());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].reference, longestReference);
  EXPECT_EQ(rows[1].reference, references[2]);
  EXPECT_EQ(rows[3].reference, references[0]);
  for (const auto& row : rows) EXPECT_FALSE(row.answered);
  const auto referencesOf = [&](const std::string& search) {
    std::vector<RequestSummary> found;
    EXPECT_TRUE(ListRequests(*reg, search, 0, -1, found).ok());
    int64_t total = -1;
    EXPECT_TRUE(CountRequests(*reg, search, total).ok());
    EXPECT_EQ(total, static_cast<int64_t>(found.size())) << search;
    std::vector<std::string> out;
    for (const auto& r : found) out.push_back(r.reference);
    return out;
  };
  EXPECT_EQ(referencesOf("ŁÓDŹ"), std::vector<std::string>{references[1]});
  EXPECT_EQ(referencesOf("wiś"), std::vector<std::string>{references[1]});
  EXPECT_EQ(referencesOf("sam@example"), std::vector<std::string>{references[2]});
  EXPECT_EQ(referencesOf(references[0]), std::vector<std::string>{references[0]});
  EXPECT_EQ(referencesOf("TQ67 reno"), (std::vector<std::string>{longestReference, references[2], references[1],
                                                                  references[0]}));
  EXPECT_EQ(referencesOf("nowhere"), std::vector<std::string>{});

  StoredRequest shown;
  const int64_t second = RequestNumberOf(references[1]);
  ASSERT_TRUE(FetchRequest(*reg, second, shown).ok());
  const QuoteRequest sent = sampleRequest("Łódź Chłodnie", "Ola Wiśniewska", "ola@example.pl");
  EXPECT_EQ(shown.summary.reference, references[1]);
  EXPECT_EQ(shown.summary.facts.customer, "Łódź Chłodnie");
  EXPECT_EQ(shown.summary.contactName, "Ola Wiśniewska");
  EXPECT_EQ(shown.summary.email, "ola@example.pl");
  EXPECT_EQ(shown.summary.phone, sent.phone);
  EXPECT_EQ(shown.message, sent.message);
  EXPECT_EQ(shown.clientAddress, "203.0.113.7");
  EXPECT_EQ(shown.sessionText, sent.job.sessionText);
  EXPECT_EQ(shown.fdf, sent.job.fdf);
  EXPECT_EQ(shown.analysisJson, sent.job.analysisJson);
  EXPECT_EQ(shown.timeUtc, sent.job.timeUtc);
  EXPECT_EQ(shown.summary.receivedUtc.substr(0, 4), year);
  EXPECT_EQ(FetchRequest(*reg, 999, shown).status, RegisterStatus::NotFound);

  // Answered by anna; bert's answer afterwards keeps hers.
  bool alreadyAnswered = true;
  ASSERT_TRUE(AnswerRequest(*reg, second, alreadyAnswered).ok());
  EXPECT_FALSE(alreadyAnswered);
  auto bert = open("bert");
  ASSERT_TRUE(AnswerRequest(*bert, second, alreadyAnswered).ok());
  EXPECT_TRUE(alreadyAnswered);
  ASSERT_TRUE(FetchRequest(*bert, second, shown).ok());
  EXPECT_TRUE(shown.summary.answered);
  EXPECT_EQ(shown.summary.answeredBy, "anna");
  EXPECT_EQ(shown.summary.answeredUtc.size(), 20u);
  EXPECT_EQ(AnswerRequest(*reg, 999, alreadyAnswered).status, RegisterStatus::NotFound);
  // Whoever a sales user's own UPDATE names, the server writes who answered.
  EXPECT_EQ(sqlStateOf(as("bert"), "UPDATE korvash.requests SET answered_at = '2000-01-01' WHERE number = " +
                                       std::to_string(RequestNumberOf(references[0]))),
            "");
  ASSERT_TRUE(FetchRequest(*reg, RequestNumberOf(references[0]), shown).ok());
  EXPECT_EQ(shown.summary.answeredBy, "bert");
  EXPECT_NE(shown.summary.answeredUtc.substr(0, 4), "2000");

  // Forgetting a customer: every quote and request naming them, letter case
  // ignored, found first; nothing merely like them.
  int64_t id = 0;
  ASSERT_TRUE(reg->record(sampleQuote("Keystone Refining"), id).ok());
  NewQuote byPhone = sampleQuote("Other Name");
  byPhone.facts.phone = "SAM@EXAMPLE.COM";
  ASSERT_TRUE(reg->record(byPhone, id).ok());
  ASSERT_TRUE(reg->record(sampleQuote("Keystone Refining West"), id).ok());
  ASSERT_TRUE(reg->record(sampleQuote("Sam"), id).ok());
  CustomerData found;
  ASSERT_TRUE(FindCustomerData(*reg, "  sam@example.com ", found).ok());
  ASSERT_EQ(found.quotes.size(), 1u);
  EXPECT_EQ(found.quotes[0].facts.customer, "Other Name");
  ASSERT_EQ(found.requests.size(), 1u);
  EXPECT_EQ(found.requests[0].reference, references[2]);
  ASSERT_TRUE(FindCustomerData(*reg, "KEYSTONE refining", found).ok());
  ASSERT_EQ(found.quotes.size(), 1u);
  ASSERT_EQ(found.requests.size(), 1u);
  ASSERT_TRUE(FindCustomerData(*reg, "sam@example.com", found).ok());
  ASSERT_TRUE(ForgetCustomerData(*reg, found).ok());
  ASSERT_TRUE(FindCustomerData(*reg, "sam@example.com", found).ok());
  EXPECT_TRUE(found.quotes.empty());
  EXPECT_TRUE(found.requests.empty());
  EXPECT_EQ(referencesOf(""), (std::vector<std::string>{longestReference, references[1], references[0]}));
  int64_t total = 0;
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 3);  // Keystone Refining's quote stays: its phone is not the text
  EXPECT_EQ(FindCustomerData(*reg, "   ", found).status, RegisterStatus::Failed);

  ASSERT_TRUE(RemoveRequests(*reg, {RequestNumberOf(references[0])}).ok());
  EXPECT_EQ(RemoveRequests(*reg, {RequestNumberOf(references[0])}).status, RegisterStatus::NotFound);
  EXPECT_EQ(referencesOf(""), (std::vector<std::string>{longestReference, references[1]}));
  // The web service's role cannot take them back either way.
  EXPECT_EQ(sqlStateOf(web, "SELECT count(*) FROM korvash.requests"), "42501");
}

// A server that cannot be reached is told apart from one that answers no.
TEST_F(PgRegisterTest, AServerThatCannotBeReachedIsAway) {
  // No server at all on the socket.
  test::TempFolder empty;
  PgOpening none = OpenPgRegister("host=" + empty.str() + " dbname=x user=anna");
  EXPECT_FALSE(none.reg);
  EXPECT_EQ(none.result.status, RegisterStatus::Away) << none.result.message;
  PgMigration done;
  EXPECT_EQ(MigratePgRegister("host=" + empty.str() + " dbname=x user=korvash_owner", done).status,
            RegisterStatus::Away);

  // A server that takes the connection and never answers: away after the
  // time allowed, not never.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const auto start = std::chrono::steady_clock::now();
  PgOpening silent = OpenPgRegister("host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                                    " dbname=x user=anna sslmode=disable connect_timeout=600");
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(listener);
  EXPECT_EQ(silent.result.status, RegisterStatus::Away) << silent.result.message;
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::seconds(30));  // its own connect_timeout of ten minutes is not the one taken

  // A server that answers and refuses is not away.
  PgOpening noDatabase = OpenPgRegister(server_->connection("anna", "no_such_database"));
  EXPECT_FALSE(noDatabase.reg);
  EXPECT_NE(noDatabase.result.status, RegisterStatus::Away);
  EXPECT_NE(noDatabase.result.message.find("no_such_database"), std::string::npos) << noDatabase.result.message;
  PgOpening noRole = OpenPgRegister(server_->connection("nobody", database_));
  EXPECT_NE(noRole.result.status, RegisterStatus::Away);

  // The server goes away under an open register, and comes back.
  auto reg = open();
  int64_t id = 0;
  ASSERT_TRUE(reg->record(sampleQuote("Before"), id).ok());
  server_->stop();
  EXPECT_EQ(reg->record(sampleQuote("While away"), id).status, RegisterStatus::Away);
  int64_t total = 0;
  EXPECT_EQ(reg->count("", total).status, RegisterStatus::Away);
  EXPECT_EQ(OpenPgRegister(as("anna")).result.status, RegisterStatus::Away);
  server_->start();
  ASSERT_TRUE(reg->record(sampleQuote("After"), id).ok());
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 2);
  // Restarted between two calls: the next call connects again by itself.
  server_->stop();
  server_->start();
  ASSERT_TRUE(reg->count("", total).ok());
  EXPECT_EQ(total, 2);
  ASSERT_TRUE(reg->remove({id}).ok());
}

TEST(PgRegisterText, ConnectionsAreToldFromFilesAndShownWithoutSecrets) {
  EXPECT_TRUE(IsPgConnection("postgresql://db.example.com/korvash"));
  EXPECT_TRUE(IsPgConnection("postgres://anna@db/korvash"));
  EXPECT_TRUE(IsPgConnection("service=sales"));
  EXPECT_FALSE(IsPgConnection("service="));
  EXPECT_FALSE(IsPgConnection("register.sqlite3"));
  EXPECT_FALSE(IsPgConnection("/home/anna/postgresql://x"));
  EXPECT_FALSE(IsPgConnection("./service=sales"));
  const std::string shown =
      pg::ShownConnection("postgresql://anna:secret@db.example.com:5433/korvash?sslmode=verify-full");
  EXPECT_EQ(shown, "host=db.example.com port=5433 dbname=korvash user=anna");
  EXPECT_EQ(pg::ShownConnection("host=db dbname=k password=hunter2 user=bert").find("hunter2"), std::string::npos);
  EXPECT_EQ(pg::ShownConnection("service=sales"), "service=sales");
}

}  // namespace
}  // namespace korvash
