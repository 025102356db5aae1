#include "core/offline/drift/drift_sync_write_repository.h"

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"

void DriftSyncWriteRepository::insertSyncQueueItems(const QList<LocalSyncQueueItem>& items) {
  if (items.isEmpty()) return;
  database_.transaction([&] {
    for (const LocalSyncQueueItem& item : items) drift_sync_queue::upsert(database_, item);
  });
}

qint64 DriftSyncWriteRepository::pendingSyncRowCount() { return drift_sync_queue::pendingCount(database_); }
