// The facade's cloud sync operations: each passes through to the sync area repository.
#include "core/offline/offline_repository.h"

QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSync(QString baseUrl, QString email,
                                                                  QString password) {
  return syncRepository_.connectCloudSync(std::move(baseUrl), std::move(email), std::move(password));
}

QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSyncWithOtp(QString baseUrl, QString mobile,
                                                                         QString otp) {
  return syncRepository_.connectCloudSyncWithOtp(std::move(baseUrl), std::move(mobile), std::move(otp));
}

QCoro::Task<LocalSyncSummary> OfflineRepository::connectCloudSyncWithVerifiedLogin(QString baseUrl,
                                                                                   CloudLoginResult login) {
  return syncRepository_.connectCloudSyncWithVerifiedLogin(std::move(baseUrl), std::move(login));
}

QCoro::Task<LocalSyncSummary> OfflineRepository::disconnectCloudSync() {
  return syncRepository_.disconnectCloudSync();
}

QCoro::Task<CloudSyncPushResult> OfflineRepository::runOnlineSync() {
  return syncRepository_.runOnlineSync();
}

QCoro::Task<CloudPullMergeResult> OfflineRepository::pullCloudChanges() {
  return syncRepository_.pullCloudChanges();
}

LocalSyncSummary OfflineRepository::loadSyncSummary() { return syncRepository_.loadSyncSummary(); }

QCoro::Task<CloudReconciliationResult> OfflineRepository::runReconciliation() {
  return syncRepository_.runReconciliation();
}

LocalSyncSummary OfflineRepository::voidStockConflictInvoice(const QString& syncLocalId) {
  return syncRepository_.voidStockConflictInvoice(syncLocalId);
}

LocalSyncSummary OfflineRepository::releaseStockConflictForRetry(const QString& syncLocalId) {
  return syncRepository_.releaseStockConflictForRetry(syncLocalId);
}

AutoSyncSummary OfflineRepository::loadAutoSyncSummary() { return syncRepository_.loadAutoSyncSummary(); }

int OfflineRepository::loadSyncIntervalSeconds() { return syncRepository_.loadSyncIntervalSeconds(); }

void OfflineRepository::saveSyncIntervalSeconds(int seconds) {
  syncRepository_.saveSyncIntervalSeconds(seconds);
}
