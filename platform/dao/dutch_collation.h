#pragma once
// The text order of every database: Dutch order, blind to case. Text
// columns are declared with this collation, so ORDER BY, comparisons, MIN and
// MAX, DISTINCT and indexes on them all follow it.
//
// Order: blanks and control characters, then punctuation and symbols, then
// digits, then letters; a letter with a diacritic sorts with its base letter
// (e before é before f), ligatures as their letters (æ as ae, ß as ss). Texts
// that differ only in case are equal; texts that differ only in diacritics are
// not, and the plain letter comes first.
//
// The order is fixed in this file and does not follow the system's locale
// data, because indexes on disk are kept in it.

#include <cstddef>

struct sqlite3;

namespace dao::detail {

inline constexpr const char* kCollationName = "dutch_ci";

// <0, 0 or >0 as UTF-8 text a sorts before, with or after b.
int compareDutch(const void* a, std::size_t na, const void* b, std::size_t nb);
// The same without the shortcut for ASCII texts (for tests).
int compareDutchGeneral(const void* a, std::size_t na, const void* b, std::size_t nb);

// Registers the collation on a connection; returns an SQLite result code.
int registerDutchCollation(sqlite3* db);

}  // namespace dao::detail
