#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DriftConnection;

// A connection's in-memory copy of what a billing search matches in one table: per row
// its name and local id (the order of the result) and the searched columns as SQLite's
// lower() gives them (A-Z folded, every other byte kept), laid out in name order. A
// keystroke is then one substring search over that text that stops at the limit, instead
// of a scan that reads and folds the whole table (about 2.8 MB for 50,000 products).
//
// It answers exactly what "WHERE ? = '' OR lower(c1) LIKE '%q%' OR lower(c2) LIKE ...
// ORDER BY name, local_id LIMIT n" answers for a q without LIKE wildcards; the caller runs
// that statement for the queries it declines.
//
// Built by one pass over the table at the first search. Temporary triggers list the local
// ids of rows that this connection inserts, deletes or changes in a searched column, and
// the next search reads those rows again; a commit by another connection (data_version
// moves) rebuilds it. Inside a transaction it declines: the rows written there may still
// be rolled back, and the marks rolled back with them.
class FoldedSearchIndex {
 public:
  struct Source {
    const char* table;
    // The searched columns, in the order of the statement (NULL matches nothing).
    std::vector<const char*> columns;
    // Names the connection's temporary table and triggers.
    const char* tag;
  };

  FoldedSearchIndex(DriftConnection& connection, Source source);

  // The local ids of the first `limit` rows, by name then local id (byte order), whose
  // searched columns hold `needle` (the UTF-8 of the trimmed, lower-cased query); every
  // row matches an empty needle. None when the index declines: inside a transaction, or
  // for a needle with "%", "_" (LIKE wildcards) or a NUL character.
  std::optional<std::vector<std::string>> search(std::string_view needle, int limit);

  // Rows held; 0 before the first search.
  std::size_t size() const { return rows_.size(); }

 private:
  struct Row {
    std::string name;
    std::string localId;
    // Where the row's folded columns lie in text_.
    std::size_t offset = 0;
    std::size_t length = 0;
    // Read from the table, not yet in text_.
    std::string fresh;
  };

  void refresh();
  void install();
  void rebuild(qint64 dataVersion);
  // Lays the rows out again without those of `dropped`, with `added` in their places.
  void merge(const std::vector<std::string>& dropped, std::vector<Row> added);
  std::vector<Row> readRows(const std::string& where) const;
  std::string staleTable() const;

  DriftConnection& connection_;
  Source source_;
  bool installed_ = false;
  // The data_version the rows were read at; none until built (or after a failed build).
  std::optional<qint64> dataVersion_;
  // By name, then local id, in byte order, as ORDER BY name, local_id sorts.
  std::vector<Row> rows_;
  // The rows' folded columns one after another in that order, so that one pass of a
  // substring search over it finds the matching rows in result order.
  std::string text_;
};

// The product and service searches of the billing screen.
const FoldedSearchIndex::Source& productSearchSource();
const FoldedSearchIndex::Source& serviceSearchSource();
