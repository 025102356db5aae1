/*
 * Converts between a stored expense and the editable texts of the form: the constructor fills the
 * entries, submit() checks the amount and packs them for saving.
 */
#include "features/expenses/expense_form_state.h"

#include <QLocale>

#include <cmath>

#include "features/expenses/expenses_state.h"

QString expenseAmountText(double amount) {
  if (!std::isfinite(amount)) return QString();
  // Drops the decimals, so 250.0 shows as "250"; the limit keeps the cast within qint64.
  if (amount == std::trunc(amount) && std::abs(amount) < 1e15) return QString::number(qint64(amount));
  return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

ExpenseFormState::ExpenseFormState(const std::optional<ExpenseRow>& row, const DateTime& now) : row_(row) {
  if (!row) {
    date = now;
    category = expenseCategories().first();
    return;
  }
  amountText = expenseAmountText(row->amount);
  vendorText = row->vendorName.value_or(QString());
  descriptionText = row->description.value_or(QString());
  date = row->date;
  category = row->category;
  method = row->paymentMethod;
}

QString ExpenseFormState::title() const {
  return isEdit() ? QStringLiteral("Edit expense") : QStringLiteral("Add expense");
}

ExpenseFormState::Submission ExpenseFormState::submit() {
  bool readable = false;
  double amount = amountText.trimmed().toDouble(&readable);
  // An unreadable text becomes 0 and fails the same test as a typed 0. The negated comparison also
  // catches NaN.
  if (!readable) amount = 0;
  if (!(amount > 0) || !std::isfinite(amount)) {
    error_ = QStringLiteral("Enter expense amount.");
    return std::monostate{};
  }
  // The row given at construction decides between add and update, and supplies the id.
  if (!row_) return AddExpenseInput{category, amount, method, date, vendorText, descriptionText};
  return UpdateExpenseInput{row_->expenseId, category, amount, method, date, vendorText, descriptionText};
}
