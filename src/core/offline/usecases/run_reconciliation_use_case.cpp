/*
 * Runs one cloud reconciliation and records its outcome in the session, whether it succeeded,
 * found issues or failed.
 */
#include "core/offline/usecases/run_reconciliation_use_case.h"

#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/usecases/connect_cloud_sync_use_case.h"

// Takes the state by value so the coroutine owns it while suspended; a reference could outlive the
// caller's object.
QCoro::Task<SyncStateMutation<CloudReconciliationResult>> RunReconciliationUseCase::execute(
    OfflineDatabaseState state) const {
  SyncStateMutation<CloudReconciliationResult> outcome;
  // The client check sits inside the try, so its exception is stored like a failed call.
  try {
    QCoro::Task<CloudReconciliationResult> reconcile =
        requireCloudClient(cloudClient_).reconcile(state.deviceProfile, state.cloudSession);
    outcome.result = co_await reconcile;
  } catch (...) {
    outcome.error = std::current_exception();
  }

  std::optional<QString> error;
  // Without an error the result is set and may be read. Two conflicts and one negative stock count
  // as 3 issues.
  if (outcome.error) {
    error = syncErrorText(outcome.error);
  } else {
    // Stuck items and repaired mappings were handled by the cloud; these need a person.
    const qint64 issues = outcome.result->conflictCount + outcome.result->negativeStockCount +
                          outcome.result->outstandingMismatchCount;
    if (issues > 0) error = QString::number(issues) + QStringLiteral(" reconciliation issue needs review.");
  }
  state.cloudSession = state.cloudSession.copyWith({.lastErrorMessage = error, .updatedAt = clock_.now()});
  outcome.state = std::move(state);
  co_return outcome;
}
