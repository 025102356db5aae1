/*
 * Books money collected against a customer's outstanding balance. The checks run on the input and
 * the old state before anything is copied, so a refused payment changes nothing. The copy then
 * gets three changes that must agree: the lower balance, a ledger entry and a queue row.
 */
#include "core/offline/usecases/record_customer_payment_use_case.h"

#include <cmath>

#include "core/offline/offline_helpers.h"
#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

// Never returns, which is why execute may use the index right after its "not found" check.
void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }

qsizetype indexOfCustomer(const QList<LocalCustomer>& customers, const QString& localId) {
  for (qsizetype i = 0; i < customers.size(); ++i) {
    if (customers[i].localId == localId) return i;
  }
  return -1;
}

}  // namespace

RecordCustomerPaymentMutation RecordCustomerPaymentUseCase::execute(const RecordCustomerPaymentInput& input,
                                                                    const DateTime& now,
                                                                    const OfflineDatabaseState& state) const {
  // An amount that is not a finite number would spoil the balance.
  if (!(input.amount > 0) || !isShopValue(input.amount)) fail("Enter payment amount.");
  if (input.paymentMethod == LocalPaymentMethod::credit) fail("Credit cannot be used for credit collection.");
  const qsizetype index = indexOfCustomer(state.customers, input.customerLocalId);
  if (index < 0) fail("Customer not found.");
  // Refers into the unchanged input state, not into `next`, so it stays valid and keeps the old
  // values after the copy's record is replaced.
  const LocalCustomer& customer = state.customers[index];
  // Paying the exact balance is allowed and leaves 0. A customer who owes nothing is refused for
  // any amount.
  if (input.amount > customer.outstandingBalance) fail("Payment cannot exceed outstanding amount.");

  const double balance = customer.outstandingBalance - input.amount;
  const QString notes = input.notes.trimmed();
  OfflineDatabaseState next = state;
  next.customers[index] = customer.copyWith(balance);
  // The ledger stores a payment as a negative amount, while the payload below carries it as
  // positive: 200 paid on 500 gives an entry of -200, a payload amount of 200 and a balance of 300
  // in both. Blank notes are absent in the ledger but an empty text in the payload.
  next.creditLedger.append({offlineId(QStringLiteral("credit"), now), customer.localId,
                            QStringLiteral("payment"), -input.amount, input.paymentMethod,
                            notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
                            LocalSyncStatus::pending, now});

  Json payload = Json::object();
  payload["customerLocalId"] = json::fromText(customer.localId);
  payload["amount"] = input.amount;
  payload["paymentMethod"] = json::fromText(enumName(input.paymentMethod));
  payload["notes"] = json::fromText(notes);
  payload["outstandingBalance"] = balance;
  // Each collection is its own change for the cloud, so its row gets an id of its own.
  next.syncQueue.append(syncQueueItem(next.deviceProfile, offlineId(QStringLiteral("credit-sync"), now), now,
                                      QStringLiteral("record_credit_payment"), payload));
  // Counted after the append, so the new row is included, and before `next` is moved into the
  // result.
  const qint64 pending = pendingSyncCount(next.syncQueue);
  return {std::move(next), {customer.localId, balance, pending}};
}
