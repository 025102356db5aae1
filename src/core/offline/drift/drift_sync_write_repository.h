#pragma once

#include <QList>

#include "core/offline/local_records.h"

class StorvellaDatabase;

// Writes to the sync-queue table on behalf of the changes that queue a row of their own
// (settings saves, language changes, campaigns).
class DriftSyncWriteRepository {
 public:
  explicit DriftSyncWriteRepository(StorvellaDatabase& database) : database_(database) {}

  // In one transaction and in list order, inserts each item or, when its local id
  // exists, replaces every column of that row. An empty list opens no transaction.
  // Fails (writing nothing) when an item's idempotency key belongs to another row.
  void insertSyncQueueItems(const QList<LocalSyncQueueItem>& items);

  // The number of queue rows whose status is pending.
  qint64 pendingSyncRowCount();

 private:
  StorvellaDatabase& database_;
};
