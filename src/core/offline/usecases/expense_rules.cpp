/*
 * Holds the checks and the queue payload for expenses. Validation hands back only the cleaned
 * texts, since amount and payment method pass through unchanged and stay with the caller.
 */
#include "core/offline/usecases/expense_rules.h"

#include <cmath>

#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

std::optional<QString> presentTrimmed(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

ValidExpenseFields validateExpenseInput(const QString& category, double amount,
                                        LocalPaymentMethod paymentMethod, const QString& vendorName,
                                        const QString& description) {
  const QString trimmedCategory = category.trimmed();
  // A "not above zero" test alone would let NaN through, because every comparison with NaN is
  // false; the shop value check catches it. A category of spaces is blank after trimming and gets
  // the same message.
  if (trimmedCategory.isEmpty() || !isShopValue(amount) || amount <= 0) {
    throw StateError(QStringLiteral("Enter expense category and amount."));
  }
  if (paymentMethod == LocalPaymentMethod::credit) {
    throw StateError(QStringLiteral("Expense payment method cannot be credit."));
  }
  // Blank vendor and description become absent, so "  " and "" are stored alike.
  return {trimmedCategory, presentTrimmed(vendorName), presentTrimmed(description)};
}

// The same keys are written whether or not the optional texts are present.
Json expensePayload(const LocalExpense& expense) {
  Json payload = Json::object();
  payload["expenseLocalId"] = json::fromText(expense.localId);
  payload["category"] = json::fromText(expense.category);
  payload["amount"] = expense.amount;
  payload["vendorName"] = json::fromOptionalText(expense.vendorName);
  payload["description"] = json::fromOptionalText(expense.description);
  payload["paymentMethod"] = json::fromText(enumName(expense.paymentMethod));
  payload["createdAt"] = json::fromDate(expense.createdAt);
  return payload;
}
