#pragma once

#include <QCoroTask>

#include "core/cloud/cloud_sync_records.h"

// The two directions of sync: local changes up to the cloud, the cloud's changes down.
enum class SyncDirection { Upload, Pull };

// What automatic sync reads of the sync queue and the session before an attempt.
struct AutoSyncSummary {
  bool isConnected = false;
  qint64 pendingCount = 0;
  qint64 failedCount = 0;
};

// The data core's side of automatic sync: the queue summary, the push, the pull and
// the pull-interval setting. The facade implements it; tests script it.
class AutoSyncTarget {
 public:
  virtual ~AutoSyncTarget() = default;

  // Throws when the local state cannot be read.
  virtual AutoSyncSummary loadAutoSyncSummary() = 0;
  // Pushes the pending and retryable queue rows; fails with the error it stored.
  virtual QCoro::Task<CloudSyncPushResult> runOnlineSync() = 0;
  // Pulls the cloud's product and customer changes; fails with the error it stored.
  virtual QCoro::Task<CloudPullMergeResult> pullCloudChanges() = 0;
  // The pull interval the user chose, in seconds; 60 when never set.
  virtual int loadSyncIntervalSeconds() = 0;
};
