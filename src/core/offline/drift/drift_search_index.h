#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/offline/drift/drift_change_counts.h"

class DriftConnection;
class WorkSlice;

// A connection's in-memory copy of what a billing search matches in one table: per row
// its name and local id (the order of the result) and the searched columns as SQLite's
// lower() gives them (A-Z folded, every other byte kept), laid out in name order. A
// keystroke is then one substring search over that text that stops at the limit, instead
// of a scan that reads and folds the whole table (about 2.8 MB for 50,000 products).
//
// It answers exactly what "WHERE ? = '' OR lower(c1) LIKE '%q%' OR lower(c2) LIKE ...
// ORDER BY name, local_id LIMIT n" answers; a q with the LIKE wildcards "%" and "_" (or a
// row whose stored text is not plain UTF-8) is matched row by row the way LIKE matches.
// The caller runs that statement for the queries it declines.
//
// The cache warm-up builds it a slice at a time before the first search (else the first
// search builds it in one pass). Temporary triggers list the local ids of rows that this
// connection inserts, deletes or changes in a searched column, and the next search reads
// those rows again. After a commit by another connection (data_version moves) the next
// search reads the table once and lays out again only the rows that differ from what it
// holds. Inside a transaction it declines: the rows written there may still be rolled
// back, and the marks rolled back with them. When the file's count of changes to the
// searched columns (drift_change_counts.h) did not move either, only the rows past the
// newest one held are read.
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
  ~FoldedSearchIndex();

  // The local ids of the first `limit` rows, by name then local id (byte order), whose
  // searched columns match "%" + `needle` + "%" as LIKE matches it (`needle` is the UTF-8
  // of the trimmed, lower-cased query); every row matches an empty needle. None when the
  // index declines: inside a transaction, for a needle with a NUL character, or one with
  // wildcards longer than LIKE accepts.
  std::optional<std::vector<std::string>> search(std::string_view needle, int limit);

  // One slice of bringing the index up to date ahead of a search (the cache warm-up);
  // true while work remains. Run inside the warm-up's transaction, which writes nothing
  // to the searched table.
  bool warm(WorkSlice& slice);

  // Rows held; 0 before the first search.
  std::size_t size() const { return rows_.size(); }
  // The data_version the rows are current at; none while not built or being read again.
  std::optional<qint64> dataVersion() const { return dataVersion_; }

 private:
  struct Row {
    std::string name;
    std::string localId;
    qint64 rowid = 0;
    // Where the row's folded columns lie in text_.
    std::size_t offset = 0;
    std::size_t length = 0;
    // Valid UTF-8 without U+FFFE or U+FFFF: bytes equal exactly when LIKE's characters do.
    bool plain = true;
    // Read from the table, not yet in text_.
    std::string fresh;
  };
  struct Pending;
  // Every row held as the table read gives it, in rowid order, one after another: what a
  // read after another connection's commit compares with, front to back.
  struct Snapshot {
    std::vector<qint64> rowids;
    // Where each row's bytes end in `bytes`.
    std::vector<std::size_t> ends;
    std::string bytes;
    void add(qint64 rowid, std::string_view rowBytes) {
      rowids.push_back(rowid);
      bytes.append(rowBytes);
      ends.push_back(bytes.size());
    }
  };

  void refresh();
  void install();
  // Lays out again the rows of `dropped` (local ids) as `added` reads them now; rows read
  // back unchanged keep their place.
  void layOut(std::vector<std::string> dropped, std::vector<Row> added);
  // What the rows held were read after: the count of searched changes and the newest row.
  void markRead(qint64 changes, const drift_change_counts::Frontier& newest);
  // Reads the whole table and lays out again the rows that differ from those held.
  void catchUp(qint64 dataVersion);
  // Lays the rows out again without those of `dropped`, with `added` in their places.
  void merge(const std::vector<std::string>& dropped, std::vector<Row> added);
  std::vector<Row> readRows(const std::string& where) const;
  std::string selectColumns() const;
  std::string staleTable() const;
  qint64 currentDataVersion() const;
  // Row by row, as LIKE matches "%" + needle + "%".
  std::vector<std::string> matchEachRow(std::string_view needle, int limit) const;

  DriftConnection& connection_;
  Source source_;
  bool installed_ = false;
  // The data_version the rows were read at; none until built (or after a failed build).
  std::optional<qint64> dataVersion_;
  // By name, then local id, in byte order, as ORDER BY name, local_id sorts.
  std::vector<Row> rows_;
  // Rows held that are not plain.
  std::size_t irregular_ = 0;
  // The rows' folded columns one after another in that order, so that one pass of a
  // substring search over it finds the matching rows in result order.
  std::string text_;
  // A build by the warm-up that has not read every row yet.
  std::unique_ptr<Pending> pending_;
  // Of the rows held; none after a change this connection made (made again when needed).
  std::optional<Snapshot> snapshot_;
  // The searched changes counted, and the newest row, before the rows held were read.
  std::optional<qint64> seenChanges_;
  drift_change_counts::Frontier frontier_;
};

// The product and service searches of the billing screen.
const FoldedSearchIndex::Source& productSearchSource();
const FoldedSearchIndex::Source& serviceSearchSource();
