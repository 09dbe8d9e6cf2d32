/*
 * Folds text by running it through SQLite's trigram tokenizer and keeping only the first folded
 * character of each token. It also builds a record's search body, splits search text into words,
 * and turns those words into SQL conditions with numbered parameters. SearchConditionOf uses the
 * grams lookup only when every word is shorter than three characters; otherwise it hands the whole
 * text to LikeConditionOf, which makes one LIKE per word. Each thread keeps its own Folder, built
 * on that thread's first SearchFold. Values are pushed in the order their $n placeholders are
 * written, so the numbers start at first and rise by one.
 */
#include "register/pg_search_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "core/analysis/plain_number.h"
#include "core/job/field_limits.h"

namespace korvash::pg {
namespace {

// The byte length of a UTF-8 character, read from its first byte. ASCII and stray continuation
// bytes count as 1; for example, "é" starts with 0xC3 and gives 2.
int leadLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// SQLite's trigram tokenizer, kept for the folding it does: it folds each
// character it reads, and its token at character i begins with character i
// folded. One for each thread, on a database in memory of its own.
class Folder {
 public:
  Folder() {
    // The database serves only to reach the FTS5 interface and is never written. NOMUTEX suits it
    // because each Folder stays on one thread.
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      throw std::runtime_error("SQLite cannot open a database in memory");
    }
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Binding a pointer of type "fts5_api_ptr" to fts5(?1) is how FTS5 hands out its API. If
    // prepare fails, api stays null and the check below throws.
    if (sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
      sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    void* context = nullptr;
    if (!api || api->xFindTokenizer(api, "trigram", &context, &trigram_) != SQLITE_OK ||
        trigram_.xCreate(context, nullptr, 0, &tokenizer_) != SQLITE_OK) {
      // The destructor does not run when a constructor throws, so the database is closed here.
      sqlite3_close(db_);
      throw std::runtime_error("SQLite's trigram tokenizer is missing");
    }
  }
  ~Folder() {
    if (tokenizer_) trigram_.xDelete(tokenizer_);
    sqlite3_close(db_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string fold(std::string_view text) {
    // Two characters more at the end give every character a token of its own.
    std::string padded(text);
    // The trigram tokenizer emits a token only where three characters remain. Without the padding,
    // the last two characters would be lost: "ab" padded gives tokens "ab\x01" and "b\x01\x01",
    // which yield "a" and "b".
    padded += "\x01\x01";
    std::string out;
    out.reserve(text.size());
    trigram_.xTokenize(tokenizer_, &out, FTS5_TOKENIZE_DOCUMENT, padded.data(), static_cast<int>(padded.size()),
                       [](void* context, int, const char* token, int length, int, int) noexcept -> int {
                         auto& folded = *static_cast<std::string*>(context);
                         // Folding can change a character's byte length, so the cut uses the
                         // folded token's lead byte. It is capped by the token's length.
                         const int first = std::min(length, leadLength(static_cast<unsigned char>(token[0])));
                         // No exception may leave this C callback. An allocation failure becomes
                         // SQLITE_NOMEM, which stops the tokenizing.
                         try {
                           folded.append(token, static_cast<size_t>(first));
                         } catch (...) {
                           return SQLITE_NOMEM;
                         }
                         return SQLITE_OK;
                       });
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
  fts5_tokenizer trigram_{};
  Fts5Tokenizer* tokenizer_ = nullptr;
};

}  // namespace

std::string SearchFold(std::string_view utf8) {
  // Each thread builds its Folder once, on its first call. If the constructor throws, the
  // exception reaches the caller.
  thread_local Folder folder;
  return folder.fold(utf8);
}

std::string SearchBody(const QuoteFacts& f) {
  // Of the lockout note only its speeds: its fixed wording is in every such
  // record and would match everywhere.
  std::string note = f.lockoutNote;
  // Only the text after the last colon is kept; a note without a colon is kept whole. For example,
  // "x: 900 / 1200" leaves " 900 / 1200".
  if (const size_t colon = note.rfind(':'); colon != std::string::npos) note.erase(0, colon + 1);
  std::string speeds = PlainFixed(f.motorSpeed, 1);
  // lowSpeed is 0 for a single-speed motor, so only the high speed is written.
  if (f.lowSpeed > 0) speeds += " / " + PlainFixed(f.lowSpeed, 1);
  const std::vector<std::string> parts{
      f.customer, f.location, f.phone, f.po, f.model,
      "TQ" + std::to_string(f.series), PlainFixed(f.span, 2) + " " + f.spanUnits,
      PlainFixed(f.motorPower, 2) + " " + f.powerUnits, speeds + " rpm", f.speedType,
      "SF " + PlainFixed(f.serviceFactor, 2), PlainFixed(f.criticalSpeed, 0) + " rpm critical",
      "qty " + std::to_string(f.quantity), note};
  std::string body;
  // Parts are separated by line breaks. An empty part at the start adds no break.
  for (const auto& part : parts) {
    if (!body.empty()) body += '\n';
    body += part;
  }
  return body;
}

std::vector<std::string> SearchWords(std::string_view text) {
  std::vector<std::string> words;
  // Splits at spaces and tabs only, so runs of them yield no empty words: " a  b" gives "a" and
  // "b".
  for (size_t at = 0; (at = text.find_first_not_of(" \t", at)) != std::string_view::npos;) {
    // find_first_of returns npos for the last word, and min turns that into the text's end.
    const size_t end = std::min(text.find_first_of(" \t", at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string ContainsPattern(std::string_view foldedWord) {
  std::string pattern = "%";
  for (const char c : foldedWord) {
    // Escapes the LIKE wildcards and the backslash itself so the word matches literally: "5%"
    // becomes "%5\%%".
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

SearchCondition SearchConditionOf(std::string_view text, int first, std::string_view gramsLookup) {
  SearchCondition out;
  const std::vector<std::string> words = SearchWords(text);
  // Measured with TextLength rather than byte size. The empty case is handled first, since all_of
  // is true for no words.
  const bool allShort = std::all_of(words.begin(), words.end(), [](const std::string& w) { return TextLength(w) < 3; });
  // The next placeholder number is first plus the values already pushed, so it must be taken
  // before the push. With first = 3 and two words, the placeholders are $3 and $4.
  const auto parameter = [&] { return "$" + std::to_string(first + static_cast<int>(out.values.size())); };
  if (words.empty()) {
    out.sql = "TRUE";
  } else if (allShort) {
    std::string array = "ARRAY[";
    for (const auto& word : words) {
      array += (out.values.empty() ? "" : ", ") + parameter();
      // Short words are folded whole, with no pattern, because the grams array compares exact
      // folded strings.
      out.values.push_back(SearchFold(word));
    }
    array += "]";
    out.grams = array;
    // The array replaces %s: "grams @> %s" becomes "grams @> ARRAY[$1, $2]".
    const size_t at = gramsLookup.find("%s");
    out.sql = std::string(gramsLookup.substr(0, at)) + array + std::string(gramsLookup.substr(at + 2));
  } else {
    // A single word of three or more characters sends every word to LIKE. In that case grams stays
    // empty.
    out = LikeConditionOf(text, first);
  }
  return out;
}

SearchCondition LikeConditionOf(std::string_view text, int first) {
  SearchCondition out;
  // The word's characters exactly, in a row: LIKE decides.
  for (const auto& word : SearchWords(text)) {
    out.sql += (out.values.empty() ? "search_folded LIKE $" : " AND search_folded LIKE $") +
               std::to_string(first + static_cast<int>(out.values.size()));
    out.values.push_back(ContainsPattern(SearchFold(word)));
  }
  // With no words, the condition matches every record.
  if (out.sql.empty()) out.sql = "TRUE";
  return out;
}

}  // namespace korvash::pg
