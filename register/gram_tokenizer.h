#pragma once
// The tokenizer of the register's short-text index. A trigram index finds a
// text of three characters or more; for one or two characters it has nothing
// to look up, and a search would read every record. This tokenizer indexes a
// record's search text by every single character and every pair of adjacent
// characters it holds, so a text of one or two characters is one look-up.
//
// Letter case is folded exactly as SQLite's trigram tokenizer folds it (the
// trigram tokenizer itself does the folding), so that a short text and a
// longer one mean the same: "łó" finds "Łódź" as "łód" does.
//
// A document gives every one- and two-character text it holds (the index
// keeps each once per record); a query ("ok") is one token, the whole folded
// text.

#include "register/sqlite_handle.h"

namespace korvash::sql {

// The name the schema's short-text index is made with.
inline constexpr const char* kGramTokenizer = "korvash_grams";

// Makes the tokenizer known to this connection; every connection that reads
// or writes the index needs it. Throws SqlError.
void InstallGramTokenizer(const Database& db);

}  // namespace korvash::sql
