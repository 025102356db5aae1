/*
 * Turns finished writes and sync attempts into Qt signals. afterPush and afterPull await the task
 * they are given, announce the changed areas through notify and end with syncAttemptFinished; on
 * an exception they emit only the failed attempt and rethrow it unchanged.
 */
#include "core/offline/data_changes.h"

// A new DataArea needs its own line here, or its flag has no effect.
void DataChanges::notify(DataAreas areas) {
  if (areas.testFlag(DataArea::Sales)) emit salesChanged();
  if (areas.testFlag(DataArea::Stock)) emit stockChanged();
  if (areas.testFlag(DataArea::Customers)) emit customersChanged();
  if (areas.testFlag(DataArea::Expenses)) emit expensesChanged();
  if (areas.testFlag(DataArea::Settings)) emit settingsChanged();
  if (areas.testFlag(DataArea::PrintQueue)) emit printQueueChanged();
  if (areas.testFlag(DataArea::SyncQueue)) emit syncQueueChanged();
}

QCoro::Task<CloudSyncPushResult> DataChanges::afterPush(QCoro::Task<CloudSyncPushResult> push) {
  CloudSyncPushResult result;
  try {
    result = co_await push;
  } catch (...) {
    emit syncAttemptFinished(SyncDirection::Upload, false);
    throw;
  }
  notify(DataArea::SyncQueue);
  emit syncAttemptFinished(SyncDirection::Upload, true);
  co_return result;
}

QCoro::Task<CloudPullMergeResult> DataChanges::afterPull(QCoro::Task<CloudPullMergeResult> pull) {
  CloudPullMergeResult result;
  try {
    result = co_await pull;
  } catch (...) {
    emit syncAttemptFinished(SyncDirection::Pull, false);
    throw;
  }
  DataAreas merged;
  // Three updated and no inserted products set Stock. When nothing changed, merged stays empty and
  // notify emits nothing, but pullMerged still follows.
  if (result.productsInserted + result.productsUpdated > 0) merged |= DataArea::Stock;
  if (result.customersInserted + result.customersUpdated > 0) merged |= DataArea::Customers;
  notify(merged);
  emit pullMerged(result);
  emit syncAttemptFinished(SyncDirection::Pull, true);
  co_return result;
}
