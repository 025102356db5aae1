#pragma once

#include <QString>

#include <optional>

#include "core/offline/offline_database_state.h"
#include "core/offline/usecases/expense_rules.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// Adds, edits and deletes expenses, keeping one queue row per expense in the same
// transaction: an edit of an expense whose create is still pending stays a create, and
// deleting such an expense removes its row, so the cloud never hears of it.
class DriftExpenseWriteRepository {
 public:
  explicit DriftExpenseWriteRepository(StorvellaDatabase& database,
                                       const Clock& clock = SystemClock::instance());

  // The stored state supplies the device profile of the queue envelope.
  AddExpenseResult addExpense(const AddExpenseInput& input, const OfflineDatabaseState& stored);
  // "Expense not found." when no expense has the id (compared as given).
  ExpenseMutationResult updateExpense(const UpdateExpenseInput& input, const OfflineDatabaseState& stored);
  ExpenseMutationResult deleteExpense(const QString& expenseId, const OfflineDatabaseState& stored);

 private:
  struct PendingExpenseQueueItem {
    QString operationType;
  };

  bool expenseExists(const QString& expenseId);
  std::optional<PendingExpenseQueueItem> pendingQueueItem(const QString& expenseId);
  void upsertExpense(const LocalExpense& expense);
  void deleteSyncQueueItem(const QString& localId);

  StorvellaDatabase& database_;
  const Clock& clock_;
};
