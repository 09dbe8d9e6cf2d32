// The register's queries: a record added and removed, the searches, a record
// fetched, the settings. Opening and the file's states are in
// sqlite_register.cpp.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/analysis/plain_number.h"
#include "core/job/field_limits.h"
#include "register/sqlite_store.h"

namespace korvash::sql {
namespace {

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

}  // namespace

RegisterResult SqliteRegister::record(const NewQuote& quote, int64_t& id) {
  const size_t size = quote.sessionText.size() + quote.fdf.size() + quote.analysisJson.size();
  if (size > kRecordLimit) {
    return ResultOf(RegisterStatus::TooLarge, path_, "does not take a record of " + std::to_string(size) +
                                                         " bytes (at most 1 MB).");
  }
  for (const std::string* text : {&quote.facts.customer, &quote.facts.location, &quote.facts.phone, &quote.facts.po}) {
    if (!TextAllowed(*text)) {
      return ResultOf(RegisterStatus::TooLarge, path_, "does not take a text of more than " +
                                                           std::to_string(kLongestText) + " characters.");
    }
  }
  const std::string body = searchBody(quote.facts);
  return attempt(Use::Add, [&] {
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
        .bind(19, f.quantity).bindText(20, f.lockoutNote).bindText(21, body).run();
    // The two text indexes, in the same transaction.
    for (const char* table : {"quote_search", "quote_grams"}) {
      Statement add(db_, std::string("INSERT INTO ") + table + " (rowid, search_text) VALUES (?, ?)");
      add.bind(1, id).bindText(2, body).run();
    }
    transaction.commit();
  });
}

RegisterResult SqliteRegister::checkSearch(std::string_view search) const {
  if (TextLength(search) > kSearchLimit) {
    return ResultOf(RegisterStatus::TooLarge, path_, "is searched with at most " + std::to_string(kSearchLimit) +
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
  if (!facts_.shortIndex && !shortWords.empty()) {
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
  total = 0;
  if (RegisterResult r; nothingToRead(r)) return r;
  return attempt(Use::Read, [&] {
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
  if (RegisterResult r; nothingToRead(r)) return r;
  return attempt(Use::Read, [&] {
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
    if (search.parts.empty() && facts_.shortIndex) {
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
  if (RegisterResult r; nothingToRead(r)) {
    return r.ok() ? ResultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(id) + ".") : r;
  }
  RegisterResult r = attempt(Use::Read, [&] {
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
  if (r.ok() && !found) return ResultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(id) + ".");
  return r;
}

RegisterResult SqliteRegister::remove(const std::vector<int64_t>& ids) {
  int64_t missing = -1;
  if (RegisterResult r; nothingToRead(r)) {
    if (!r.ok() || ids.empty()) return r;
    return ResultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(ids.front()) + ".");
  }
  RegisterResult r = attempt(Use::Change, [&] {
    missing = -1;
    WriteTransaction transaction(db_);
    Statement text(db_, "SELECT search_text FROM quote_index WHERE id = ?");
    Statement quotes(db_, "DELETE FROM quotes WHERE id = ?");
    Statement index(db_, "DELETE FROM quote_index WHERE id = ?");
    // An external-content index forgets a record by its text.
    Statement forgetLong(db_, "INSERT INTO quote_search (quote_search, rowid, search_text) VALUES ('delete', ?, ?)");
    Statement forgetShort(db_, "INSERT INTO quote_grams (quote_grams, rowid, search_text) VALUES ('delete', ?, ?)");
    for (const int64_t id : ids) {
      quotes.reset();
      quotes.bind(1, id).run();
      if (sqlite3_changes(db_.get()) == 0 && missing < 0) missing = id;
      text.reset();
      text.bind(1, id);
      if (!text.step()) continue;
      const std::string body = text.text(0);
      text.reset();
      index.reset();
      index.bind(1, id).run();
      for (Statement* forget : {&forgetLong, &forgetShort}) {
        forget->reset();
        forget->bind(1, id).bindText(2, body).run();
      }
    }
    transaction.commit();
  });
  if (r.ok() && missing >= 0) {
    return ResultOf(RegisterStatus::NotFound, path_, "holds no record " + std::to_string(missing) + ".");
  }
  return r;
}

RegisterResult SqliteRegister::setting(std::string_view name, std::string& value, bool& found) {
  found = false;
  if (RegisterResult r; nothingToRead(r)) return r;
  return attempt(Use::Read, [&] {
    Statement s(db_, "SELECT value FROM settings WHERE name = ?");
    s.bindText(1, name);
    found = s.step();
    value = found ? s.text(0) : std::string();
  });
}

RegisterResult SqliteRegister::setSetting(std::string_view name, std::string_view value) {
  return attempt(Use::Add, [&] {
    WriteTransaction transaction(db_);
    Statement s(db_, "INSERT INTO settings (name, value) VALUES (?, ?) "
                     "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    s.bindText(1, name).bindText(2, value).run();
    transaction.commit();
  });
}

}  // namespace korvash::sql
