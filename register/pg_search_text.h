#pragma once
// The search of the team register, made to find exactly what the register
// on a file finds: every word of the typed text (split at spaces and tabs)
// anywhere in a record's search text, letter case folded.
//
// The folding is done here, in the program, and the server keeps the folded
// text: the server's own lower() depends on the database's collation and its
// C library or ICU (a database in the "C" locale folds ASCII alone, ICU folds
// "İ" into two characters), while the register on a file folds through
// SQLite's Unicode tables, one character for one. This file folds through
// the very same tables, so a text folds alike in both registers. The server
// then only compares folded texts: a word of three characters or more
// through a trigram index (pg_trgm), one or two characters through an index
// of every character and every pair of characters of each record.

#include <string>
#include <string_view>
#include <vector>

#include "register/quote_register.h"

namespace korvash::pg {

// The text with every character's letter case folded as the register on a
// file folds it; one character for one. Throws std::runtime_error only when
// SQLite's tokenizer cannot be had (out of memory).
std::string SearchFold(std::string_view utf8);

// The one text a record is found by: every searchable column as the user
// would type it, numbers with a period (the register on a file's own).
std::string SearchBody(const QuoteFacts& facts);

// The words of a search text.
std::vector<std::string> SearchWords(std::string_view text);

// A LIKE pattern (escape character \) finding the folded word anywhere.
std::string ContainsPattern(std::string_view foldedWord);

// The SQL condition and its values for a search over a table with the
// column search_folded (the folded search text): one condition per word,
// all of them to hold, the values numbered from first ($first, ...).
//
// Words of one or two characters alone are looked up as a whole in an
// index of characters and pairs: gramsLookup is the condition that does it,
// with %s where the array of their folded texts goes ("grams @> %s"). With a
// longer word among them, every word is a LIKE on the folded text: the
// trigram index gives the candidates of the longer words, and checking a
// short word on them costs next to nothing.
struct SearchCondition {
  std::string sql;                  // "TRUE" for no words
  std::vector<std::string> values;  // texts, bound in order
  std::string grams;                // the array of short words alone ("ARRAY[$1, $2]"), or empty
};
SearchCondition SearchConditionOf(std::string_view text, int first, std::string_view gramsLookup);
// The same search as LIKEs on search_folded alone, whatever the words.
SearchCondition LikeConditionOf(std::string_view text, int first);

}  // namespace korvash::pg
