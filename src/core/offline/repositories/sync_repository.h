#pragma once

#include <QString>

#include <QCoroTask>

#include "core/cloud/local_sync_summary.h"
#include "core/offline/offline_store.h"
#include "core/offline/usecases/connect_cloud_sync_use_case.h"
#include "core/offline/usecases/disconnect_cloud_sync_use_case.h"
#include "core/offline/usecases/run_reconciliation_use_case.h"
#include "core/security/pos_session_manager.h"
#include "core/sync/auto_sync_target.h"

class CloudSyncGateway;
class DriftSyncReadRepository;
class DriftSyncWriteRepository;

// The cloud session, push, pull, summary, health check and stock-conflict review.
//
// The cookie lives only in secure storage; the legacy store keeps the session without
// it. An operation that waits on the cloud saves only the session it changed into the
// profiles as stored when the reply arrives, so a settings or hardware save made while
// the request was out is kept. Without a cloud client every operation that needs the
// cloud refuses; disconnecting then completes locally.
class SyncRepository {
 public:
  SyncRepository(CloudSyncGateway* cloudClient, PosSessionManager& sessionManager, OfflineStore& store,
                 DriftSyncReadRepository& syncRead, DriftSyncWriteRepository& syncWrite, const Clock& clock);

  QCoro::Task<LocalSyncSummary> connectCloudSync(QString baseUrl, QString email, QString password);
  QCoro::Task<LocalSyncSummary> connectCloudSyncWithOtp(QString baseUrl, QString mobile, QString otp);
  QCoro::Task<LocalSyncSummary> connectCloudSyncWithVerifiedLogin(QString baseUrl, CloudLoginResult login);
  QCoro::Task<LocalSyncSummary> disconnectCloudSync();
  QCoro::Task<CloudSyncPushResult> runOnlineSync();
  QCoro::Task<CloudPullMergeResult> pullCloudChanges();
  LocalSyncSummary loadSyncSummary();
  QCoro::Task<CloudReconciliationResult> runReconciliation();
  LocalSyncSummary voidStockConflictInvoice(const QString& syncLocalId);
  LocalSyncSummary releaseStockConflictForRetry(const QString& syncLocalId);

  // For automatic sync: the stored connection flag and the queue counts.
  AutoSyncSummary loadAutoSyncSummary();
  // The pull interval, kept in the legacy store's "syncPreferences" record beside the
  // profiles (60 when never set). Saving clamps it to 20..300 seconds.
  int loadSyncIntervalSeconds();
  void saveSyncIntervalSeconds(int seconds);

 private:
  QCoro::Task<OfflineDatabaseState> stateWithSecureSession();
  // Stores or deletes the cookie by the session's connection, then saves the session.
  QCoro::Task<> saveMutationState(LocalCloudSession session);
  void saveSession(LocalCloudSession session);
  QCoro::Task<LocalSyncSummary> saveAndSummarize(LocalCloudSession session);
  void assertOwnerReviewRole();

  CloudSyncGateway* cloudClient_;
  PosSessionManager& sessionManager_;
  OfflineStore& store_;
  DriftSyncReadRepository& syncRead_;
  DriftSyncWriteRepository& syncWrite_;
  const ConnectCloudSyncUseCase connectCloudSyncUseCase_;
  const DisconnectCloudSyncUseCase disconnectCloudSyncUseCase_;
  const RunReconciliationUseCase runReconciliationUseCase_;
};
