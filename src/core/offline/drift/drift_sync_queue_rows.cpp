#include "core/offline/drift/drift_sync_queue_rows.h"

#include "core/offline/drift/drift_record_mapping.h"

namespace drift_sync_queue {
namespace {

qint64 integerOf(const SqlValue& value) {
  if (const qint64* number = std::get_if<qint64>(&value)) return *number;
  return 0;
}

// What one row adds to each count, as SQL over the row `row` ("new" or "old"); the
// conflict test is the one the sync summary has always counted with.
struct Term {
  const char* column;
  const char* condition;
};
constexpr Term kTerms[] = {
    {"pending", "%1.status = 'pending'"},
    {"failed", "%1.status = 'failed'"},
    {"synced", "%1.status = 'synced'"},
    {"conflict", "%1.status = 'failed' AND %1.error_message LIKE 'CONFLICT_%'"},
};

std::string caseOf(const Term& term, const char* row) {
  QString condition = QString::fromLatin1(term.condition);
  condition.replace(QStringLiteral("%1"), QString::fromLatin1(row));
  return "(CASE WHEN " + condition.toStdString() + " THEN 1 ELSE 0 END)";
}

// "pending = pending + (CASE ...new...) - (CASE ...old...), ..." for the rows given.
std::string movedCounts(const char* added, const char* removed) {
  std::string sql;
  for (const Term& term : kTerms) {
    if (!sql.empty()) sql += ", ";
    sql += std::string(term.column) + " = " + term.column;
    if (added != nullptr) sql += " + " + caseOf(term, added);
    if (removed != nullptr) sql += " - " + caseOf(term, removed);
  }
  return sql;
}

// Every change reports the pending count and the sync screen shows all five counts, and
// counting a long queue walks it whole (seconds when the payloads are large). So the
// connection keeps the counts in a table of its own temporary database, moved by
// temporary triggers on every insert, delete and status or error change of the queue,
// and rolled back with the transaction that moved them. Nothing of this is stored in the
// file. A commit by another connection (data_version moves) makes the next read count
// afresh.
void installCounter(DriftConnection& connection) {
  const SqlValue installed = connection.queryValue(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_sync_queue_counts'");
  if (!std::holds_alternative<std::monostate>(installed)) return;
  connection.execute(
      "CREATE TEMP TABLE sv_sync_queue_counts (total INTEGER NOT NULL, pending INTEGER NOT NULL, "
      "failed INTEGER NOT NULL, synced INTEGER NOT NULL, conflict INTEGER NOT NULL, "
      "data_version INTEGER NOT NULL)");
  connection.execute(
      "CREATE TEMP TRIGGER sv_sync_queue_counts_insert AFTER INSERT ON main.pos_sync_queue BEGIN "
      "UPDATE sv_sync_queue_counts SET total = total + 1, " +
      movedCounts("new", nullptr) + "; END");
  connection.execute(
      "CREATE TEMP TRIGGER sv_sync_queue_counts_delete AFTER DELETE ON main.pos_sync_queue BEGIN "
      "UPDATE sv_sync_queue_counts SET total = total - 1, " +
      movedCounts(nullptr, "old") + "; END");
  connection.execute(
      "CREATE TEMP TRIGGER sv_sync_queue_counts_update AFTER UPDATE OF status, error_message "
      "ON main.pos_sync_queue BEGIN UPDATE sv_sync_queue_counts SET " +
      movedCounts("new", "old") + "; END");
}

// The status counts come from the status index alone (tens of milliseconds for half a
// million rows, where reading the rows themselves takes seconds); only the failed rows
// are read for their messages.
Counts countAfresh(DriftConnection& connection, qint64 dataVersion) {
  Counts counts;
  connection.query(
      "SELECT sum(n), sum(CASE WHEN status = 'pending' THEN n ELSE 0 END), "
      "sum(CASE WHEN status = 'failed' THEN n ELSE 0 END), sum(CASE WHEN status = 'synced' THEN n ELSE 0 "
      "END) "
      "FROM (SELECT status, count(*) AS n FROM pos_sync_queue GROUP BY status)",
      {}, [&counts](const SQLite::Statement& row) {
        counts.total = row.getColumn(0).getInt64();
        counts.pending = row.getColumn(1).getInt64();
        counts.failed = row.getColumn(2).getInt64();
        counts.synced = row.getColumn(3).getInt64();
      });
  counts.conflict = integerOf(connection.queryValue(
      "SELECT count(*) FROM pos_sync_queue WHERE status = 'failed' AND error_message LIKE 'CONFLICT_%'"));
  connection.execute("DELETE FROM sv_sync_queue_counts");
  connection.executeUpdate(
      "INSERT INTO sv_sync_queue_counts (total, pending, failed, synced, conflict, data_version) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {SqlValue(counts.total), SqlValue(counts.pending), SqlValue(counts.failed), SqlValue(counts.synced),
       SqlValue(counts.conflict), SqlValue(dataVersion)});
  return counts;
}

}  // namespace

void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(item));
}

void insert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insert(drift_mapping::valueSet(item));
}

namespace {

Counts readCounts(DriftConnection& connection) {
  installCounter(connection);
  const qint64 dataVersion = integerOf(connection.queryValue("PRAGMA data_version"));
  std::optional<Counts> cached;
  connection.query(
      "SELECT total, pending, failed, synced, conflict FROM sv_sync_queue_counts WHERE data_version = ?",
      {SqlValue(dataVersion)}, [&cached](const SQLite::Statement& row) {
        cached = Counts{row.getColumn(0).getInt64(), row.getColumn(1).getInt64(), row.getColumn(2).getInt64(),
                        row.getColumn(3).getInt64(), row.getColumn(4).getInt64()};
      });
  return cached ? *cached : countAfresh(connection, dataVersion);
}

}  // namespace

Counts counts(DriftConnection& connection) {
  if (connection.inTransaction()) return readCounts(connection);
  // A deferred transaction: one snapshot for the version and the counts, and no write
  // lock on the file (only the temporary database is written), so a read for the sync
  // screen never waits for another copy's write.
  connection.execute("BEGIN");
  try {
    const Counts counts = readCounts(connection);
    connection.execute("COMMIT");
    return counts;
  } catch (...) {
    // Best effort: SQLite may already have ended the transaction itself.
    try {
      connection.execute("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

qint64 pendingCount(DriftConnection& connection) { return counts(connection).pending; }

}  // namespace drift_sync_queue
