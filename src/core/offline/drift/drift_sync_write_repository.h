#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include "core/cloud/cloud_sync_records.h"
#include "core/offline/local_records.h"
#include "core/offline/usecases/sync_state_mutation.h"
#include "core/values/clock.h"

class CloudSyncGateway;
class StorvellaDatabase;

struct DriftSyncQueueItem;

// A queue row's payload: the object it holds, or an empty object for any other text.
Json decodeSyncPayload(const QString& text);
// A queue row read leniently: a payload that is no JSON object reads as an empty one.
LocalSyncQueueItem syncQueueItemOf(const DriftSyncQueueItem& row);

// The outcome of a push: no state when nothing was sent.
using DriftSyncPushMutation = SyncStateMutation<CloudSyncPushResult>;
// The outcome of a pull: the state is always there.
using DriftSyncPullMutation = SyncStateMutation<CloudPullMergeResult>;

// Everything that writes the sync-queue table and what the cloud sends back: the queue
// rows of the changes that queue their own (settings, language, campaigns), the push and
// the marking of its results, the pull merge into products and customers, and the owner
// review of stock conflicts.
class DriftSyncWriteRepository {
 public:
  // `cloudClient` may be null; the push and the pull then refuse to run.
  DriftSyncWriteRepository(StorvellaDatabase& database, CloudSyncGateway* cloudClient = nullptr,
                           const Clock& clock = SystemClock::instance())
      : database_(database), cloudClient_(cloudClient), clock_(clock) {}

  // In one transaction and in list order, inserts each item or, when its local id
  // exists, replaces every column of that row. An empty list opens no transaction.
  // Fails (writing nothing) when an item's idempotency key belongs to another row.
  void insertSyncQueueItems(const QList<LocalSyncQueueItem>& items);
  // In one transaction, inserts each item whose local id has no row yet; a row that
  // exists (perhaps sent and marked since) stays as it is.
  void insertMissingSyncQueueItems(const QList<LocalSyncQueueItem>& items);

  // The number of queue rows whose status is pending.
  qint64 pendingSyncRowCount();

  // Sends up to 50 rows (pending ones first, then failed ones that are not stock
  // conflicts, oldest first within each) and records the cloud's verdict per row. Only
  // rows whose content is still what was sent are marked; a result without a status is no
  // verdict and leaves its row to be sent again. `state` carries the restored
  // cookie. A failing selection throws; every later failure comes back in the outcome.
  QCoro::Task<DriftSyncPushMutation> runOnlineSync(OfflineDatabaseState state);

  // Brings up to 100 product and customer changes since the last pull into the tables,
  // leaving rows with local changes alone. Records that cannot be stored (no id or name,
  // a number that is not finite, a text over its cap) are counted and skipped, and the
  // last pull time still moves past them. Never throws.
  QCoro::Task<DriftSyncPullMutation> pullCloudChanges(OfflineDatabaseState state);

  // Puts a stock-conflict row back to pending, marked to be retried after restocking.
  void releaseStockConflictForRetry(const QString& syncLocalId);
  // Reverses the conflicting invoice locally (stock back, credit reversed, voided) and
  // puts its row back to pending, marked as voided.
  void voidStockConflictInvoice(const QString& syncLocalId);

 private:
  struct PendingItem {
    CloudSyncPushItem item;
    QString payloadText;  // as read, to tell whether the row changed meanwhile
  };
  QList<PendingItem> pendingItems(int limit);
  void markPushResults(const CloudSyncPushResult& result, const QList<PendingItem>& sent);
  void markRecordsSynced(const QSet<QString>& localIds, const char* markSql);
  CloudPullMergeResult mergeCloudPullResult(const CloudPullResult& pull);
  void upsertCloudProduct(const QString& localId, const CloudPullProduct& product);
  void upsertCloudCustomer(const QString& localId, const CloudPullCustomer& customer);
  LocalSyncQueueItem requireStockConflictRow(const QString& syncLocalId);
  CloudSyncGateway& cloudClient() const;

  StorvellaDatabase& database_;
  CloudSyncGateway* cloudClient_;
  const Clock& clock_;
};
