#include "register/gram_tokenizer.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace korvash::sql {
namespace {

struct GramTokenizer {
  // SQLite's own trigram tokenizer, only for its folding of letter case.
  fts5_tokenizer trigram{};
  Fts5Tokenizer* folder = nullptr;
};

// A text folded, character by character.
struct Folded {
  std::string bytes;        // the folded characters one after another
  std::vector<int> at;      // where character i begins in bytes; one more entry for the end
  std::vector<int> source;  // where character i begins in the original text; one more for its end
  size_t characters() const { return at.size() - 1; }
};

int leadLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The trigram tokenizer folds each character it reads, and its token at
// character i begins with character i folded. Two characters more at the end
// give every character of the text a token of its own. It stops where the
// trigram index stops, at a NUL.
int fold(const GramTokenizer& t, const char* text, int size, Folded& out) {
  std::string padded(text, static_cast<size_t>(size));
  padded += "\x01\x01";
  out = {};
  const int rc = t.trigram.xTokenize(
      t.folder, &out, FTS5_TOKENIZE_DOCUMENT, padded.data(), static_cast<int>(padded.size()),
      [](void* context, int, const char* token, int length, int start, int) noexcept -> int {
        auto& folded = *static_cast<Folded*>(context);
        const int first = std::min(length, leadLength(static_cast<unsigned char>(token[0])));
        try {
          folded.at.push_back(static_cast<int>(folded.bytes.size()));
          folded.source.push_back(start);
          folded.bytes.append(token, static_cast<size_t>(first));
        } catch (...) {
          return SQLITE_NOMEM;
        }
        return SQLITE_OK;
      });
  if (rc != SQLITE_OK) return rc;
  try {
    out.at.push_back(static_cast<int>(out.bytes.size()));
    // The last character ends where its bytes in the original do.
    int end = out.source.empty() ? 0 : out.source.back() + 1;
    while (end < size && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.source.push_back(end);
  } catch (...) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int create(void* context, const char**, int arguments, Fts5Tokenizer** made) noexcept {
  *made = nullptr;
  if (arguments != 0) return SQLITE_ERROR;
  auto* api = static_cast<fts5_api*>(context);
  auto* t = new (std::nothrow) GramTokenizer;
  if (!t) return SQLITE_NOMEM;
  void* trigramContext = nullptr;
  int rc = api->xFindTokenizer(api, "trigram", &trigramContext, &t->trigram);
  if (rc == SQLITE_OK) rc = t->trigram.xCreate(trigramContext, nullptr, 0, &t->folder);
  if (rc != SQLITE_OK) {
    delete t;
    return rc;
  }
  *made = reinterpret_cast<Fts5Tokenizer*>(t);
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer* made) noexcept {
  auto* t = reinterpret_cast<GramTokenizer*>(made);
  if (!t) return;
  if (t->folder) t->trigram.xDelete(t->folder);
  delete t;
}

int tokenize(Fts5Tokenizer* made, void* context, int flags, const char* text, int size,
             int (*token)(void*, int, const char*, int, int, int)) noexcept {
  const auto& t = *reinterpret_cast<GramTokenizer*>(made);
  Folded folded;
  try {
    if (const int rc = fold(t, text, size, folded); rc != SQLITE_OK) return rc;
  } catch (...) {
    return SQLITE_NOMEM;
  }
  const size_t n = folded.characters();
  if (n == 0) return SQLITE_OK;
  if (flags & FTS5_TOKENIZE_QUERY) {
    return token(context, 0, folded.bytes.data(), static_cast<int>(folded.bytes.size()), 0, size);
  }
  // Every character and every pair; one the record holds twice is written
  // once by the index.
  for (size_t i = 0; i < n; ++i) {
    const size_t last = std::min(i + 2, n);
    for (size_t end = i + 1; end <= last; ++end) {
      const int rc = token(context, 0, folded.bytes.data() + folded.at[i], folded.at[end] - folded.at[i],
                           folded.source[i], folded.source[end]);
      if (rc != SQLITE_OK) return rc;
    }
  }
  return SQLITE_OK;
}

}  // namespace

void InstallGramTokenizer(const Database& db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db.get(), "SELECT fts5(?1)", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
    rc = sqlite3_step(stmt);
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) db.fail(rc, "full-text search");
  if (!api || api->iVersion < 2) db.fail(SQLITE_ERROR, "full-text search (FTS5) is missing");
  fts5_tokenizer methods{create, destroy, tokenize};
  rc = api->xCreateTokenizer(api, kGramTokenizer, api, &methods, nullptr);
  if (rc != SQLITE_OK) db.fail(rc, "full-text search");
}

}  // namespace korvash::sql
