#include "core/offline/drift/drift_sync_queue_rows.h"

#include "core/offline/drift/drift_record_mapping.h"

namespace drift_sync_queue {
namespace {

qint64 integerOf(const SqlValue& value) {
  if (const qint64* number = std::get_if<qint64>(&value)) return *number;
  return 0;
}

// Every change reports the pending count, and counting a long queue walks its whole
// status index (tens of milliseconds for a counter that was offline for months). So the
// connection keeps the count in a table of its own temporary database, moved by
// temporary triggers on every insert, delete and status change of the queue, and rolled
// back with the transaction that moved it. Nothing of this is stored in the file. A
// commit by another connection (data_version moves) makes the next read count afresh.
void installCounter(DriftConnection& connection) {
  const SqlValue installed = connection.queryValue(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_pending_sync_count'");
  if (!std::holds_alternative<std::monostate>(installed)) return;
  connection.execute(
      "CREATE TEMP TABLE sv_pending_sync_count ("
      "n INTEGER NOT NULL, data_version INTEGER NOT NULL)");
  connection.execute(
      "CREATE TEMP TRIGGER sv_pending_sync_insert AFTER INSERT ON main.pos_sync_queue "
      "WHEN new.status = 'pending' BEGIN UPDATE sv_pending_sync_count SET n = n + 1; END");
  connection.execute(
      "CREATE TEMP TRIGGER sv_pending_sync_delete AFTER DELETE ON main.pos_sync_queue "
      "WHEN old.status = 'pending' BEGIN UPDATE sv_pending_sync_count SET n = n - 1; END");
  connection.execute(
      "CREATE TEMP TRIGGER sv_pending_sync_update AFTER UPDATE OF status ON main.pos_sync_queue "
      "WHEN (old.status = 'pending') <> (new.status = 'pending') BEGIN "
      "UPDATE sv_pending_sync_count SET n = n + (CASE WHEN new.status = 'pending' THEN 1 ELSE -1 END); END");
}

qint64 countAfresh(DriftConnection& connection, qint64 dataVersion) {
  const qint64 count = integerOf(
      connection.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'"));
  connection.execute("DELETE FROM sv_pending_sync_count");
  connection.executeUpdate("INSERT INTO sv_pending_sync_count (n, data_version) VALUES (?, ?)",
                           {SqlValue(count), SqlValue(dataVersion)});
  return count;
}

}  // namespace

void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(item));
}

qint64 pendingCount(DriftConnection& connection) {
  return connection.transaction([&connection] {
    installCounter(connection);
    const qint64 dataVersion = integerOf(connection.queryValue("PRAGMA data_version"));
    const SqlValue cachedVersion = connection.queryValue("SELECT data_version FROM sv_pending_sync_count");
    if (std::holds_alternative<qint64>(cachedVersion) && std::get<qint64>(cachedVersion) == dataVersion) {
      return integerOf(connection.queryValue("SELECT n FROM sv_pending_sync_count"));
    }
    return countAfresh(connection, dataVersion);
  });
}

}  // namespace drift_sync_queue
