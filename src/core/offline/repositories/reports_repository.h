#pragma once

#include "core/offline/drift/drift_expense_write_repository.h"
#include "core/offline/offline_store.h"

// The dashboard report and expenses. Every operation starts from the stored state (its
// device profile goes into the queue rows); nothing is written back to the legacy store.
class ReportsRepository {
 public:
  ReportsRepository(OfflineStore& store, DriftExpenseWriteRepository& expenseWrite)
      : store_(store), expenseWrite_(expenseWrite) {}

  AddExpenseResult addExpense(const AddExpenseInput& input) {
    return expenseWrite_.addExpense(input, requireOfflineState(store_));
  }
  ExpenseMutationResult updateExpense(const UpdateExpenseInput& input) {
    return expenseWrite_.updateExpense(input, requireOfflineState(store_));
  }
  ExpenseMutationResult deleteExpense(const QString& expenseId) {
    return expenseWrite_.deleteExpense(expenseId, requireOfflineState(store_));
  }

 private:
  OfflineStore& store_;
  DriftExpenseWriteRepository& expenseWrite_;
};
