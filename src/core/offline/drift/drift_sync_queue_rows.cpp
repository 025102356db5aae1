#include "core/offline/drift/drift_sync_queue_rows.h"

#include "core/offline/drift/drift_record_mapping.h"

namespace drift_sync_queue {

void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(item));
}

qint64 pendingCount(DriftConnection& connection) {
  const SqlValue count =
      connection.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'");
  if (const qint64* value = std::get_if<qint64>(&count)) return *value;
  return 0;
}

}  // namespace drift_sync_queue
