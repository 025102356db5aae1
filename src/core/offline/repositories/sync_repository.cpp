/*
 * Carries the cloud session between the stored profiles, secure storage and the use cases that
 * talk to the cloud. An operation reads the profiles, adds the secure session where a signed-in
 * one is needed, awaits its use case or the write repository, and saves the session that comes
 * back. Connecting and disconnecting go through saveAndSummarize; push and pull write the session
 * alone and leave secure storage as it is. The summary is read after the save, so it reflects the
 * new session.
 */
#include "core/offline/repositories/sync_repository.h"

#include <algorithm>

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/drift_sync_read_repository.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"
#include "core/sync/sync_interval.h"

namespace {

// Loading and saving the interval must use the same key; under a changed key an interval saved
// earlier is no longer found and the default applies.
const char* const kSyncPreferencesKey = "syncPreferences";

}  // namespace

// The client may be null and is not owned: this class and its three use cases keep the same
// pointer, so a client that is given must outlive the repository.
SyncRepository::SyncRepository(CloudSyncGateway* cloudClient, PosSessionManager& sessionManager,
                               OfflineStore& store, DriftSyncReadRepository& syncRead,
                               DriftSyncWriteRepository& syncWrite, const Clock& clock)
    : cloudClient_(cloudClient),
      sessionManager_(sessionManager),
      store_(store),
      syncRead_(syncRead),
      syncWrite_(syncWrite),
      connectCloudSyncUseCase_(cloudClient, clock),
      disconnectCloudSyncUseCase_(cloudClient, clock),
      runReconciliationUseCase_(cloudClient, clock) {}

// The restored session lives only in the returned copy; nothing is written to the store here.
QCoro::Task<OfflineDatabaseState> SyncRepository::stateWithSecureSession() {
  OfflineDatabaseState state = requireProfiles(store_);
  QCoro::Task<LocalCloudSession> restore = sessionManager_.restoreSecureSession(state.cloudSession);
  state.cloudSession = co_await restore;
  co_return state;
}

void SyncRepository::saveSession(LocalCloudSession session) {
  // Profiles as they are stored now, not as they were before the request went out.
  const OfflineDatabaseState stored = requireProfiles(store_);
  // Kept unchanged beside the edited copy, since the write below compares the two.
  OfflineDatabaseState next = stored;
  next.cloudSession = std::move(session);
  // A push or pull that changed nothing in the session must not fail on the write.
  store_.saveMetadataIfChanged(stored, next);
}

// Secure storage goes first: if it throws, the session is not saved and the store keeps its
// earlier one.
QCoro::Task<> SyncRepository::saveMutationState(LocalCloudSession session) {
  // A connected session without a cookie matches neither branch, so the cookie already in secure
  // storage stays.
  if (session.isConnected && !session.authCookie.isEmpty()) {
    QCoro::Task<> persist = sessionManager_.persistCloudAuthCookie(session.authCookie);
    co_await persist;
  }
  if (!session.isConnected) {
    QCoro::Task<> clear = sessionManager_.clearCloudSession();
    co_await clear;
  }
  saveSession(std::move(session));
}

QCoro::Task<LocalSyncSummary> SyncRepository::saveAndSummarize(LocalCloudSession session) {
  QCoro::Task<> save = saveMutationState(std::move(session));
  co_await save;
  co_return loadSyncSummary();
}

// Starts from the profiles without restoring a cookie, as this sign-in makes a new session. A
// sign-in that throws leaves both the store and secure storage untouched.
QCoro::Task<LocalSyncSummary> SyncRepository::connectCloudSync(QString baseUrl, QString email,
                                                               QString password) {
  const OfflineDatabaseState state = requireProfiles(store_);
  QCoro::Task<OfflineDatabaseState> connect =
      connectCloudSyncUseCase_.execute(state, baseUrl, email, password);
  const OfflineDatabaseState next = co_await connect;
  QCoro::Task<LocalSyncSummary> summary = saveAndSummarize(next.cloudSession);
  const LocalSyncSummary result = co_await summary;
  co_return result;
}

QCoro::Task<LocalSyncSummary> SyncRepository::connectCloudSyncWithOtp(QString baseUrl, QString mobile,
                                                                      QString otp) {
  const OfflineDatabaseState state = requireProfiles(store_);
  QCoro::Task<OfflineDatabaseState> connect =
      connectCloudSyncUseCase_.executeOtp(state, baseUrl, mobile, otp);
  const OfflineDatabaseState next = co_await connect;
  QCoro::Task<LocalSyncSummary> summary = saveAndSummarize(next.cloudSession);
  const LocalSyncSummary result = co_await summary;
  co_return result;
}

// The login was already obtained by the caller, so the use case is not awaited; only the save is.
QCoro::Task<LocalSyncSummary> SyncRepository::connectCloudSyncWithVerifiedLogin(QString baseUrl,
                                                                                CloudLoginResult login) {
  const OfflineDatabaseState state = requireProfiles(store_);
  const OfflineDatabaseState next = connectCloudSyncUseCase_.executeVerifiedLogin(state, baseUrl, login);
  QCoro::Task<LocalSyncSummary> summary = saveAndSummarize(next.cloudSession);
  const LocalSyncSummary result = co_await summary;
  co_return result;
}

// The session is restored first so that the use case gets it as secure storage completes it, not
// as the store keeps it.
QCoro::Task<LocalSyncSummary> SyncRepository::disconnectCloudSync() {
  QCoro::Task<OfflineDatabaseState> load = stateWithSecureSession();
  const OfflineDatabaseState state = co_await load;
  QCoro::Task<OfflineDatabaseState> disconnect = disconnectCloudSyncUseCase_.execute(state);
  const OfflineDatabaseState next = co_await disconnect;
  QCoro::Task<LocalSyncSummary> summary = saveAndSummarize(next.cloudSession);
  const LocalSyncSummary result = co_await summary;
  co_return result;
}

QCoro::Task<CloudSyncPushResult> SyncRepository::runOnlineSync() {
  requireCloudClient(cloudClient_);
  QCoro::Task<OfflineDatabaseState> load = stateWithSecureSession();
  const OfflineDatabaseState state = co_await load;
  QCoro::Task<DriftSyncPushMutation> push = syncWrite_.runOnlineSync(state);
  const DriftSyncPushMutation outcome = co_await push;
  // Saved before the error is raised, so a session change that came with a failed push is not
  // lost.
  if (outcome.state) saveSession(outcome.state->cloudSession);
  outcome.raiseError();
  co_return outcome.requireResult();
}

QCoro::Task<CloudPullMergeResult> SyncRepository::pullCloudChanges() {
  requireCloudClient(cloudClient_);
  QCoro::Task<OfflineDatabaseState> load = stateWithSecureSession();
  const OfflineDatabaseState state = co_await load;
  QCoro::Task<DriftSyncPullMutation> pull = syncWrite_.pullCloudChanges(state);
  const DriftSyncPullMutation outcome = co_await pull;
  if (outcome.state) saveSession(outcome.state->cloudSession);
  outcome.raiseError();
  co_return outcome.requireResult();
}

LocalSyncSummary SyncRepository::loadSyncSummary() {
  return syncRead_.loadSyncSummary(requireProfiles(store_));
}

QCoro::Task<CloudReconciliationResult> SyncRepository::runReconciliation() {
  requireCloudClient(cloudClient_);
  QCoro::Task<OfflineDatabaseState> load = stateWithSecureSession();
  const OfflineDatabaseState state = co_await load;
  QCoro::Task<SyncStateMutation<CloudReconciliationResult>> reconcile =
      runReconciliationUseCase_.execute(state);
  const SyncStateMutation<CloudReconciliationResult> outcome = co_await reconcile;
  // Unlike push and pull, this goes through saveMutationState, so a session that comes back
  // disconnected also clears secure storage.
  if (outcome.state) {
    QCoro::Task<> save = saveMutationState(outcome.state->cloudSession);
    co_await save;
  }
  outcome.raiseError();
  co_return outcome.requireResult();
}

// Judges by the stored role without asking the cloud: " Owner " passes as "owner", while an empty
// role or "cashier" throws.
void SyncRepository::assertOwnerReviewRole() {
  const QString role = requireProfiles(store_).cloudSession.role.trimmed().toLower();
  if (role != QLatin1String("owner") && role != QLatin1String("manager")) {
    throw StateError(QStringLiteral("Owner or manager review is required."));
  }
}

// The role check comes first, so a refused user changes no row; the summary is read after the
// write.
LocalSyncSummary SyncRepository::voidStockConflictInvoice(const QString& syncLocalId) {
  assertOwnerReviewRole();
  syncWrite_.voidStockConflictInvoice(syncLocalId);
  return loadSyncSummary();
}

LocalSyncSummary SyncRepository::releaseStockConflictForRetry(const QString& syncLocalId) {
  assertOwnerReviewRole();
  syncWrite_.releaseStockConflictForRetry(syncLocalId);
  return loadSyncSummary();
}

// Reads the stored flag without restoring the secure session, so it needs no await and no cloud
// client.
AutoSyncSummary SyncRepository::loadAutoSyncSummary() {
  const OfflineDatabaseState state = requireProfiles(store_);
  return {state.cloudSession.isConnected, syncWrite_.pendingSyncRowCount(), syncRead_.failedSyncRowCount()};
}

// A missing record, one that is not an object or one without the key gives the default. The value
// is clamped on reading too, so a stored 5 reads as 20.
int SyncRepository::loadSyncIntervalSeconds() {
  const std::optional<Json> record = store_.loadRecord(kSyncPreferencesKey);
  if (!record || !record->is_object() || !record->contains("syncIntervalSeconds")) {
    return sync_interval::kDefaultSeconds;
  }
  const qint64 seconds = json::readInt((*record)["syncIntervalSeconds"]);
  return sync_interval::clampSeconds(seconds);
}

// The record is built from this one key without reading the stored one; 900 is saved as 300.
void SyncRepository::saveSyncIntervalSeconds(int seconds) {
  const int clamped = sync_interval::clampSeconds(seconds);
  store_.saveRecord(kSyncPreferencesKey, Json{{"syncIntervalSeconds", clamped}});
}
