#pragma once

#include "core/cloud/local_sync_summary.h"
#include "core/offline/offline_database_state.h"

class StorvellaDatabase;

// The human title of a queue row, by its operation type.
QString syncQueueTitle(const LocalSyncQueueItem& item);

// Reads of the sync-queue table for the sync status panel and automatic sync.
class DriftSyncReadRepository {
 public:
  explicit DriftSyncReadRepository(StorvellaDatabase& database) : database_(database) {}

  // The queue counts and the 20 newest rows, with the state's counter code and session.
  LocalSyncSummary loadSyncSummary(const OfflineDatabaseState& state);

  // The number of failed rows; with the pending count this is all automatic sync needs
  // to decide whether a push is due, without the summary's whole-table aggregate.
  qint64 failedSyncRowCount();

 private:
  StorvellaDatabase& database_;
};
