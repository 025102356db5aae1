// The facade's cloud sync operations: each passes through to the sync area repository.
#include "core/offline/offline_repository.h"

// The strings are taken by value and moved on, so the caller's own variables need not outlive this
// call. They must not be read here after the move.
QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSync(QString baseUrl, QString email,
                                                                  QString password) {
  QCoro::Task<LocalSyncSummary> task =
      syncRepository_.connectCloudSync(std::move(baseUrl), std::move(email), std::move(password));
  return changes_.afterWrite(DataArea::SyncQueue, std::move(task));
}

QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSyncWithOtp(QString baseUrl, QString mobile,
                                                                         QString otp) {
  QCoro::Task<LocalSyncSummary> task =
      syncRepository_.connectCloudSyncWithOtp(std::move(baseUrl), std::move(mobile), std::move(otp));
  return changes_.afterWrite(DataArea::SyncQueue, std::move(task));
}

// Takes a login result in place of credentials, and otherwise follows the same path as the other
// two ways to connect.
QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSyncWithVerifiedLogin(QString baseUrl,
                                                                                   CloudLoginResult login) {
  QCoro::Task<LocalSyncSummary> task =
      syncRepository_.connectCloudSyncWithVerifiedLogin(std::move(baseUrl), std::move(login));
  return changes_.afterWrite(DataArea::SyncQueue, std::move(task));
}

QCoro::Task<LocalSyncSummary> OfflineRepository::disconnectCloudSync() {
  QCoro::Task<LocalSyncSummary> task = syncRepository_.disconnectCloudSync();
  return changes_.afterWrite(DataArea::SyncQueue, std::move(task));
}

// Goes through afterPush and not afterWrite, so no data areas are named here; choosing them is
// left to changes_.
QCoro::Task<CloudSyncPushResult> OfflineRepository::runOnlineSync() {
  QCoro::Task<CloudSyncPushResult> task = syncRepository_.runOnlineSync();
  return changes_.afterPush(std::move(task));
}

// Like the push, this names no areas, but it has its own path through afterPull because its result
// type differs.
QCoro::Task<CloudPullMergeResult> OfflineRepository::pullCloudChanges() {
  QCoro::Task<CloudPullMergeResult> task = syncRepository_.pullCloudChanges();
  return changes_.afterPull(std::move(task));
}

LocalSyncSummary OfflineRepository::loadSyncSummary() { return syncRepository_.loadSyncSummary(); }

// Reported as a change to the sync queue alone, even though it is a separate operation from push
// and pull.
QCoro::Task<CloudReconciliationResult> OfflineRepository::runReconciliation() {
  QCoro::Task<CloudReconciliationResult> task = syncRepository_.runReconciliation();
  return changes_.afterWrite(DataArea::SyncQueue, std::move(task));
}

// Names the same four areas as createLocalInvoice, whereas releasing a conflict for another try
// names only the sync queue.
LocalSyncSummary OfflineRepository::voidStockConflictInvoice(const QString& syncLocalId) {
  return changes_.afterWrite(DataArea::Sales | DataArea::Stock | DataArea::Customers | DataArea::SyncQueue,
                             [&] { return syncRepository_.voidStockConflictInvoice(syncLocalId); });
}

LocalSyncSummary OfflineRepository::releaseStockConflictForRetry(const QString& syncLocalId) {
  return changes_.afterWrite(DataArea::SyncQueue,
                             [&] { return syncRepository_.releaseStockConflictForRetry(syncLocalId); });
}

AutoSyncSummary OfflineRepository::loadAutoSyncSummary() { return syncRepository_.loadAutoSyncSummary(); }

int OfflineRepository::loadSyncIntervalSeconds() { return syncRepository_.loadSyncIntervalSeconds(); }

// The lambda returns nothing, so afterWrite has to accept a write without a result. The interval
// is reported under Settings alone and not under SyncQueue.
void OfflineRepository::saveSyncIntervalSeconds(int seconds) {
  changes_.afterWrite(DataArea::Settings, [&] { syncRepository_.saveSyncIntervalSeconds(seconds); });
}
