#pragma once

#include <QString>

#include <optional>
#include <variant>

#include "core/offline/usecases/expense_rules.h"
#include "core/reports/report_records.h"

// The amount of a stored expense as the form shows it: a whole amount without decimals,
// any other in the shortest form that reads back as the same number (99.5 gives "99.5"),
// so saving an edit without touching the amount keeps it exactly.
QString expenseAmountText(double amount);

// The expense form without its widgets: the entries of a new expense or of the one
// being edited, and the check before the dialog closes.
class ExpenseFormState {
 public:
  using Submission = std::variant<std::monostate, AddExpenseInput, UpdateExpenseInput>;

  // A new expense dates from `now`; an edited one starts from its row.
  ExpenseFormState(const std::optional<ExpenseRow>& row, const DateTime& now);

  bool isEdit() const { return row_.has_value(); }
  // "Add expense" or "Edit expense".
  QString title() const;

  QString amountText;
  QString vendorText;
  QString descriptionText;
  DateTime date;
  QString category;
  // An edited expense on credit keeps that method until a chip is chosen; the facade
  // refuses it then.
  LocalPaymentMethod method = LocalPaymentMethod::cash;
  // Only cash, UPI and card are offered; none of them shows as chosen for credit.
  bool isChipSelected(LocalPaymentMethod chip) const { return method == chip; }

  const QString& error() const { return error_; }

  // The input to save, or nothing (monostate) with "Enter expense amount." as the
  // error when the amount is not a positive finite number. The texts go as typed; the
  // facade trims them.
  Submission submit();

 private:
  std::optional<ExpenseRow> row_;
  QString error_;
};
