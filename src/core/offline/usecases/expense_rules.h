#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_records.h"
#include "core/values/json.h"

// The expense inputs and results, and the rules the expense writes share.

struct AddExpenseInput {
  QString category;
  double amount = 0;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  // The day the expense belongs to, not the time it was entered.
  DateTime expenseDate;
  QString vendorName;
  QString description;
};

struct UpdateExpenseInput {
  QString expenseId;
  QString category;
  double amount = 0;
  LocalPaymentMethod paymentMethod = LocalPaymentMethod::cash;
  DateTime expenseDate;
  QString vendorName;
  QString description;
};

struct AddExpenseResult {
  qint64 pendingSyncCount = 0;
  friend bool operator==(const AddExpenseResult&, const AddExpenseResult&) = default;
};

// The result of an edit or a delete.
struct ExpenseMutationResult {
  qint64 pendingSyncCount = 0;
  friend bool operator==(const ExpenseMutationResult&, const ExpenseMutationResult&) = default;
};

// The texts of a valid expense: trimmed, the optional ones absent when blank.
struct ValidExpenseFields {
  QString category;
  std::optional<QString> vendorName;
  std::optional<QString> description;
};

// Throws StateError: "Enter expense category and amount." for a blank category or an
// amount that is not a finite number above 0, then "Expense payment method cannot be
// credit.".
ValidExpenseFields validateExpenseInput(const QString& category, double amount,
                                        LocalPaymentMethod paymentMethod, const QString& vendorName,
                                        const QString& description);

// The queue payload of a created or edited expense; the envelope adds deviceId.
Json expensePayload(const LocalExpense& expense);
