#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/offline/local_enums.h"
#include "core/values/date_time.h"

// One sync-queue row as the sync status panel lists it.
struct SyncQueueRow {
  QString localId;
  LocalSyncStatus status = LocalSyncStatus::pending;
  DateTime createdAt;
  std::optional<QString> errorMessage;
  QString title;

  friend bool operator==(const SyncQueueRow&, const SyncQueueRow&) = default;
};

// The session and the queue counts that the sync status panel and automatic sync show.
struct LocalSyncSummary {
  QString counterCode;
  bool isConnected = false;
  QString baseUrl;
  QString tenantId;
  QString userId;
  QString role;
  std::optional<DateTime> lastSyncedAt;
  std::optional<DateTime> lastPulledAt;
  std::optional<DateTime> offlineAuthExpiresAt;
  std::optional<QString> lastErrorMessage;
  qint64 pendingCount = 0;
  qint64 failedCount = 0;
  qint64 conflictCount = 0;
  qint64 syncedCount = 0;
  qint64 totalCount = 0;
  QList<SyncQueueRow> recentItems;  // newest first, at most 20
};
