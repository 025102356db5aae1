#pragma once

#include "core/offline/drift/storvella_database.h"
#include "core/offline/local_records.h"

namespace SQLite {
class Database;
}

// The sync-queue steps every write repository shares.
namespace drift_sync_queue {

// The rows of the whole queue by status. A conflict is a failed row whose error
// message starts with "CONFLICT_" (SQLite LIKE: ASCII case ignored, "_" any character).
struct Counts {
  qint64 total = 0;
  qint64 pending = 0;
  qint64 failed = 0;
  qint64 synced = 0;
  qint64 conflict = 0;

  friend bool operator==(const Counts&, const Counts&) = default;
};

// Inserts the row, or replaces every column of the row with the same local id (its
// status, error and creation time included).
void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item);
// Inserts the row of a new record's change; a row with its local id fails the insert
// instead of being replaced.
void insert(StorvellaDatabase& database, const LocalSyncQueueItem& item);

// The counts table and the triggers that keep it, filled from the queue as it stands when
// they are missing (a file from before they existed): run when the file is opened,
// outside any transaction. The check alone reads four schema rows.
void installCounts(SQLite::Database& database);
// Whether installCounts has work to do (a pass over the queue's status index).
bool countsNeedInstalling(SQLite::Database& database);

// The counts of the whole queue, as the file keeps them.
Counts counts(DriftConnection& connection);

// The number of pending rows of the whole queue (0 when the count reads NULL).
qint64 pendingCount(DriftConnection& connection);

}  // namespace drift_sync_queue
