#pragma once

#include "core/offline/drift/storvella_database.h"
#include "core/offline/local_records.h"

// The sync-queue steps every write repository shares.
namespace drift_sync_queue {

// Inserts the row, or replaces every column of the row with the same local id (its
// status, error and creation time included).
void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item);

// The number of pending rows of the whole queue (0 when the count reads NULL).
qint64 pendingCount(DriftConnection& connection);

}  // namespace drift_sync_queue
