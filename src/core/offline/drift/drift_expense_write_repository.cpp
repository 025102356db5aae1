/*
 * Stores each expense change together with its sync queue row, so that neither is written without
 * the other. The three public methods do their lookups and writes inside one transaction and count
 * the pending queue rows once it has ended. The two rows are tied by id alone: the queue row's id
 * is the expense's id with "sync-" in front. An edit or a delete looks for that row first, because
 * the operation waiting there decides what is queued next.
 */
#include "core/offline/drift/drift_expense_write_repository.h"

#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_helpers.h"
#include "core/values/state_error.h"

namespace {

// Written to the queue and compared with what is read back from it, so with a changed value the
// create rows already waiting in a database would no longer be recognised.
const QString createExpense = QStringLiteral("create_expense");

// New and edited expenses are both built here with the pending status, so an edit sets a stored
// expense back to pending whatever its status was.
LocalExpense expenseOf(const QString& localId, const ValidExpenseFields& fields, double amount,
                       LocalPaymentMethod method, const DateTime& expenseDate) {
  return {localId, fields.category,          amount,     fields.vendorName, fields.description,
          method,  LocalSyncStatus::pending, expenseDate};
}

StateError expenseNotFound() { return StateError(QStringLiteral("Expense not found.")); }

}  // namespace

DriftExpenseWriteRepository::DriftExpenseWriteRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

AddExpenseResult DriftExpenseWriteRepository::addExpense(const AddExpenseInput& input,
                                                         const OfflineDatabaseState& stored) {
  // Category, vendor name and description are stored as the check returns them; amount, payment
  // method and date come from the input itself.
  const ValidExpenseFields fields = validateExpenseInput(input.category, input.amount, input.paymentMethod,
                                                         input.vendorName, input.description);
  database_.transaction([&] {
    // A new expense never takes the id, nor the queue row, of one stored before.
    QString id;
    // The callback leaves the id of its last try in `id`, and that try was the free one, so `id`
    // and `now` belong together. If either row id is taken at time t, both are built again for t
    // plus one microsecond. The queue has to be asked too: a deleted expense can leave its delete
    // row there after its own row is gone.
    const DateTime now = drift_ids::firstFreeTime(database_, clock_.now().toLocal(), [&](const DateTime& t) {
      id = offlineId(QStringLiteral("exp"), t);
      return QList<drift_ids::NewRow>{{"pos_expenses", id}, {"pos_sync_queue", QStringLiteral("sync-") + id}};
    });
    const LocalExpense expense = expenseOf(id, fields, input.amount, input.paymentMethod, input.expenseDate);
    database_.posExpenses().insert(drift_mapping::valueSet(expense));
    drift_sync_queue::insert(database_, syncQueueItem(stored.deviceProfile, expense.localId, now,
                                                      createExpense, expensePayload(expense)));
  });
  return {drift_sync_queue::pendingCount(database_)};
}

ExpenseMutationResult DriftExpenseWriteRepository::updateExpense(const UpdateExpenseInput& input,
                                                                 const OfflineDatabaseState& stored) {
  const ValidExpenseFields fields = validateExpenseInput(input.category, input.amount, input.paymentMethod,
                                                         input.vendorName, input.description);
  database_.transaction([&] {
    if (!expenseExists(input.expenseId)) throw expenseNotFound();
    const DateTime now = clock_.now().toLocal();
    const LocalExpense expense =
        expenseOf(input.expenseId, fields, input.amount, input.paymentMethod, input.expenseDate);
    const std::optional<PendingExpenseQueueItem> pending = pendingQueueItem(input.expenseId);
    // The upsert below writes over the waiting row, so without this choice a pending create would
    // turn into an update of an expense the cloud was never sent.
    const QString operation =
        pending && pending->operationType == createExpense ? createExpense : QStringLiteral("update_expense");
    upsertExpense(expense);
    drift_sync_queue::upsert(database_, syncQueueItem(stored.deviceProfile, expense.localId, now, operation,
                                                      expensePayload(expense)));
  });
  return {drift_sync_queue::pendingCount(database_)};
}

ExpenseMutationResult DriftExpenseWriteRepository::deleteExpense(const QString& expenseId,
                                                                 const OfflineDatabaseState& stored) {
  database_.transaction([&] {
    if (!expenseExists(expenseId)) throw expenseNotFound();
    const DateTime now = clock_.now().toLocal();
    const std::optional<PendingExpenseQueueItem> pending = pendingQueueItem(expenseId);
    database_.posExpenses().deleteWhere("local_id = ?", {expenseId});
    // The `return` leaves only the transaction's callback, so the pending count is still taken
    // afterwards, without the removed row.
    if (pending && pending->operationType == createExpense) {
      deleteSyncQueueItem(QStringLiteral("sync-") + expenseId);
      return;
    }
    Json payload = Json::object();
    payload["expenseLocalId"] = json::fromText(expenseId);
    drift_sync_queue::upsert(database_, syncQueueItem(stored.deviceProfile, expenseId, now,
                                                      QStringLiteral("delete_expense"), payload));
  });
  return {drift_sync_queue::pendingCount(database_)};
}

bool DriftExpenseWriteRepository::expenseExists(const QString& expenseId) {
  bool found = false;
  database_.query("SELECT 1 FROM pos_expenses WHERE local_id = ? LIMIT 1", {expenseId},
                  [&](const SQLite::Statement&) { found = true; });
  return found;
}

// A create row in any status other than 'pending' gives nothing here, and the caller then queues
// an update or a delete.
std::optional<DriftExpenseWriteRepository::PendingExpenseQueueItem>
DriftExpenseWriteRepository::pendingQueueItem(const QString& expenseId) {
  std::optional<PendingExpenseQueueItem> item;
  database_.query(
      "SELECT local_id, operation_type "
      "FROM pos_sync_queue "
      "WHERE local_id = ? AND status = 'pending' "
      "LIMIT 1",
      {QStringLiteral("sync-") + expenseId}, [&](const SQLite::Statement& s) {
        item = PendingExpenseQueueItem{readSqlText(s.getColumn("operation_type"))};
      });
  return item;
}

void DriftExpenseWriteRepository::upsertExpense(const LocalExpense& expense) {
  database_.posExpenses().insertOrUpdate(drift_mapping::valueSet(expense));
}

void DriftExpenseWriteRepository::deleteSyncQueueItem(const QString& localId) {
  database_.posSyncQueue().deleteWhere("local_id = ?", {localId});
}
