/*
 * Words the cloud backup panel and runs its actions. The three cloud actions hand run() a lambda
 * that makes one repository call and returns its outcome as text; run() checks the network, raises
 * the busy flag, awaits the call and passes the text to reload(). reload() reads the summary
 * again, sets the phase and emits changed, and resolving a stock conflict ends there too. The
 * controller can be destroyed while a call is pending, so ensureOnline() and run() hold a QPointer
 * to it and test that after each co_await before they touch a member.
 */
#include "features/sync/sync_status_state.h"

#include <QPointer>

#include "core/cloud/auth_error_text.h"
#include "core/network/network_status_service.h"
#include "core/offline/offline_repository.h"

namespace SyncStatusTexts {

bool canResolveStockConflict(const QString& role) {
  const QString normal = role.trimmed().toLower();
  return normal == QLatin1String("owner") || normal == QLatin1String("manager");
}

QString roleLabel(const QString& role) {
  const QString normal = role.trimmed().toLower();
  if (normal == QLatin1String("owner")) return QStringLiteral("Owner");
  if (normal == QLatin1String("manager")) return QStringLiteral("Manager");
  if (normal == QLatin1String("cashier")) return QStringLiteral("Cashier");
  // An unknown role comes back untrimmed and in its own case, because only the copy used for
  // comparing was normalised.
  return role;
}

QString timeLabel(const DateTime& time) {
  return QStringLiteral("%1:%2")
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Only the start of the message is compared, so details may follow the code. A row without an
// error message is no conflict.
bool isStockConflict(const SyncQueueRow& row) {
  return row.errorMessage && row.errorMessage->startsWith(QLatin1String("CONFLICT_STOCK_INSUFFICIENT"));
}

// The conflict test comes first, so that its fixed wording replaces the raw error code whatever
// the row's status is. Otherwise a failed row with the error "Timeout" reads "Needs attention -
// Timeout", and an error of blanks alone adds nothing.
QString workStatusText(const SyncQueueRow& row) {
  if (isStockConflict(row)) return QStringLiteral("Stock conflict - owner review required");
  QString status;
  switch (row.status) {
    case LocalSyncStatus::failed: status = QStringLiteral("Needs attention"); break;
    case LocalSyncStatus::synced: status = QStringLiteral("Backed up"); break;
    case LocalSyncStatus::pending: status = QStringLiteral("Waiting for backup"); break;
  }
  if (row.errorMessage && !row.errorMessage->trimmed().isEmpty())
    return status + QStringLiteral(" - ") + *row.errorMessage;
  return status;
}

QString offlineGuardText(const QString& feature) {
  return QStringLiteral("Internet connection not available. Connect internet to use ") + feature +
         QLatin1Char('.');
}

QString backupResultText(const CloudSyncPushResult& result) {
  return QStringLiteral("Backed up %1, needs attention %2.").arg(result.synced).arg(result.failed);
}

QString pullResultText(const CloudPullMergeResult& result) {
  // Products and customers count together: 2 and 3 products plus 1 and 0 customers inserted and
  // updated make "Updated 6 records".
  const int records =
      result.productsInserted + result.productsUpdated + result.customersInserted + result.customersUpdated;
  return QStringLiteral("Updated %1 records, skipped %2 local changes.")
      .arg(records)
      .arg(result.skippedLocalPending);
}

QString healthCheckResultText(const CloudReconciliationResult& result) {
  QString text = QStringLiteral("Health checked. Repaired mappings: %1. Stuck: %2.")
                     .arg(result.repairedMappingCount)
                     .arg(result.stuckCount);
  if (result.needsReview()) {
    text += QStringLiteral(" Review needed: conflicts %1, stock %2, balance %3.")
                .arg(result.conflictCount)
                .arg(result.negativeStockCount)
                .arg(result.outstandingMismatchCount);
  }
  return text;
}

QStringList chips(const LocalSyncSummary& summary) {
  QStringList list{QStringLiteral("Pending %1").arg(summary.pendingCount),
                   QStringLiteral("Issues %1").arg(summary.failedCount)};
  if (summary.conflictCount > 0) list << QStringLiteral("Review needed %1").arg(summary.conflictCount);
  list << QStringLiteral("Backed up %1").arg(summary.syncedCount)
       << QStringLiteral("Total %1").arg(summary.totalCount);
  return list;
}

}  // namespace SyncStatusTexts

SyncStatusController::SyncStatusController(OfflineRepository& repository, NetworkStatusService& network,
                                           QObject* parent)
    : QObject(parent), repository_(repository), network_(network) {}

// The enum value is the index into busy_, which has three places for the three actions; a further
// Action needs a longer array.
bool SyncStatusController::isBusy(Action action) const { return busy_[static_cast<int>(action)]; }

void SyncStatusController::setBusy(Action action, bool busy) { busy_[static_cast<int>(action)] = busy; }

// Without a message the previous one stays on show. A failed load drops the old summary, so the
// failed phase is never paired with stale counts, and changed is emitted on success and failure
// alike.
void SyncStatusController::reload(std::optional<QString> message) {
  if (message) message_ = std::move(message);
  // The summary is a handful of counts and the newest 20 rows: read at once.
  try {
    summary_ = repository_.loadSyncSummary();
    phase_ = Phase::ready;
  } catch (...) {
    summary_.reset();
    phase_ = Phase::failed;
  }
  emit changed();
}

// False means either offline or that the controller is gone, so the caller still has to test its
// own pointer. Offline, the guard text goes out through reload(), which refreshes the summary as
// well.
QCoro::Task<bool> SyncStatusController::ensureOnline(QString feature) {
  QPointer<SyncStatusController> self(this);
  const bool online = co_await network_.checkNow(true);
  if (!self) co_return false;
  if (!online) reload(SyncStatusTexts::offlineGuardText(feature));
  co_return online;
}

// The parameters are taken by value because the coroutine outlives the caller's statement; `call`
// in particular keeps the lambda's closure alive while its task is suspended.
QCoro::Task<> SyncStatusController::run(Action action, QString feature,
                                        std::function<QCoro::Task<QString>()> call) {
  QPointer<SyncStatusController> self(this);
  const bool online = co_await ensureOnline(feature);
  if (!self || !online) co_return;
  // The flag goes up only once the network check has passed, so an offline attempt does not show
  // as busy. setBusy() emits nothing itself, hence the changed signal after the old message is
  // cleared.
  setBusy(action, true);
  message_.reset();
  emit changed();
  QString outcome;
  try {
    outcome = co_await call();
  } catch (...) {
    // The error text takes the place of the result text, so a failed call ends through the same
    // reload() as a successful one.
    outcome = authErrorTextOf(std::current_exception());
  }
  // A panel closed meanwhile is left alone; the work itself has ended.
  if (!self) co_return;
  // The flag must drop before reload(), whose changed signal makes listeners read isBusy() again.
  setBusy(action, false);
  reload(outcome);
}

QCoro::Task<> SyncStatusController::syncNow() {
  // The lambda captures the repository's address and not the controller, so the call can finish
  // after the controller has gone. The repository has to outlive it.
  return run(Action::backUp, QStringLiteral("online backup"),
             [repository = &repository_]() -> QCoro::Task<QString> {
               const CloudSyncPushResult result = co_await repository->runOnlineSync();
               co_return SyncStatusTexts::backupResultText(result);
             });
}

QCoro::Task<> SyncStatusController::pullLatest() {
  return run(Action::getLatest, QStringLiteral("cloud updates"),
             [repository = &repository_]() -> QCoro::Task<QString> {
               const CloudPullMergeResult result = co_await repository->pullCloudChanges();
               co_return SyncStatusTexts::pullResultText(result);
             });
}

QCoro::Task<> SyncStatusController::healthCheck() {
  return run(Action::healthCheck, QStringLiteral("cloud health check"),
             [repository = &repository_]() -> QCoro::Task<QString> {
               const CloudReconciliationResult result = co_await repository->runReconciliation();
               co_return SyncStatusTexts::healthCheckResultText(result);
             });
}

// Nothing here suspends, so the reference parameters stay valid throughout. An unknown value
// returns before reload(), leaving message and summary as they were; an exception from the
// repository becomes the message instead of the success text.
void SyncStatusController::resolveStockConflict(const QString& localId, const QString& value) {
  QString outcome;
  try {
    if (value == kRetryAfterRestock) {
      repository_.releaseStockConflictForRetry(localId);
      outcome = QStringLiteral("Stock conflict released. Sync after restock is saved.");
    } else if (value == kVoidedLocalOnly) {
      repository_.voidStockConflictInvoice(localId);
      outcome = QStringLiteral("Local invoice voided and reversed. Sync to close review.");
    } else {
      return;
    }
  } catch (...) {
    outcome = authErrorTextOf(std::current_exception());
  }
  reload(outcome);
}
