#include "core/offline/drift/drift_sync_write_repository.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

void DriftSyncWriteRepository::insertSyncQueueItems(const QList<LocalSyncQueueItem>& items) {
  if (items.isEmpty()) return;
  const Table<DriftSyncQueueItem>& queue = database_.posSyncQueue();
  database_.transaction([&] {
    for (const LocalSyncQueueItem& item : items) queue.insertOrUpdate(drift_mapping::valueSet(item));
  });
}

qint64 countPendingSyncRows(StorvellaDatabase& database) {
  const SqlValue count = database.queryValue("SELECT COUNT(*) FROM pos_sync_queue WHERE status = ?",
                                             {QStringLiteral("pending")});
  return std::get<qint64>(count);
}

qint64 DriftSyncWriteRepository::pendingSyncRowCount() { return countPendingSyncRows(database_); }
