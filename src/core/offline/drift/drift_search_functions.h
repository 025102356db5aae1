#pragma once

namespace SQLite {
class Database;
}

// "sv_contains_folded(q, a, b, ...)": 1 when the text q occurs in one of the texts
// after them, with A-Z and a-z taken as equal on both sides and every other character
// compared exactly; NULL texts never match, and a text is read up to a NUL byte inside
// it, as LIKE reads it. For a q without "%", "_" or NUL this is what
// `lower(a) LIKE '%q%' OR lower(b) LIKE ...` gives, at a fraction of its cost.
inline constexpr const char* containsFoldedFunction = "sv_contains_folded";

// Registers the search functions on a newly opened connection.
void registerSearchFunctions(SQLite::Database& database);
