#pragma once

#include <QtGlobal>

#include <string>

#include "core/offline/drift/sql_value.h"

namespace SQLite {
class Database;
}
class DriftConnection;

// The connection's caches (report figures, customer purchase totals) follow their own
// connection's writes through temporary triggers, which see nothing another program
// does to the file. New rows of another program are found by their rowid; what it
// changes or removes is counted here, in the file (pos_change_counts), by permanent
// triggers, so a cache knows when rows it already holds moved and only then rebuilds.
// Adding rows counts nothing, so a sale costs no extra write.
//
// Made at every opening when missing, as the read indexes are; the stored schema
// version stays as it is.
namespace drift_change_counts {

// What the counts have counted so far; each only ever grows.
struct Counts {
  // An invoice, invoice line or payment changed (in a column a figure reads) or removed.
  qint64 sales = 0;
  // A product added, removed, re-keyed or given another purchase price.
  qint64 purchasePrices = 0;
  // A credit entry changed (in a column the credit list reads) or removed.
  qint64 credit = 0;

  bool operator==(const Counts&) const = default;
};

// The table, its rows and the triggers; run when the file is opened, outside any transaction.
void install(SQLite::Database& database);

// The counts as the running transaction sees the file.
Counts read(DriftConnection& connection);

// How often a searched column (the billing search's, FoldedSearchIndex) of `table` changed
// in value, or one of its rows was removed. A sale writes its products back unchanged but
// for the stock, which counts nothing.
qint64 searchChanges(DriftConnection& connection, const std::string& table);

// Where a cache's reading of a table ended: the newest rowid it holds and that row's
// local id, so rows renumbered since (as VACUUM may do) are noticed rather than taken
// for new ones.
struct Frontier {
  qint64 row = 0;
  SqlValue localId;
};
// The newest row of `table` (row 0 when it is empty).
Frontier newest(DriftConnection& connection, const std::string& table);
// What tells one state of the sales and purchase prices from another, as the caches see
// it: the counts and each sales table's newest row. Equal on two connections' snapshots
// when no sales row or purchase price differs between them.
std::string salesFingerprint(DriftConnection& connection);
// Whether the row of `frontier` is still there under the same id.
bool stillAt(DriftConnection& connection, const std::string& table, const Frontier& frontier);

}  // namespace drift_change_counts
