// The customers, credit collection and expense operations of the facade: each is
// passed unchanged to its area repository.

#include "core/offline/offline_repository.h"

QList<CustomerCreditRow> OfflineRepository::searchCustomerCredits() {
  return customerRepository_.searchCustomerCredits();
}

QList<CustomerInvoiceHistoryRow> OfflineRepository::loadCustomerInvoiceHistory(
    const QString& customerLocalId) {
  return customerRepository_.loadCustomerInvoiceHistory(customerLocalId);
}

QList<CustomerCreditLedgerRow> OfflineRepository::loadCustomerCreditLedger(const QString& customerLocalId) {
  return customerRepository_.loadCustomerCreditLedger(customerLocalId);
}

QList<CustomerNewestInvoiceRow> OfflineRepository::loadCustomersWithNewestInvoice() {
  return customerRepository_.loadCustomersWithNewestInvoice();
}

// The write is handed over as a lambda, together with the areas Customers and SyncQueue, and its
// result becomes the result of this method. The lambda refers to input by reference, so it has to
// run before this method returns.
CreateCustomerResult OfflineRepository::createCustomer(const CreateCustomerInput& input) {
  return changes_.afterWrite(DataArea::Customers | DataArea::SyncQueue,
                             [&] { return customerRepository_.createCustomer(input); });
}

// A payment names the same two areas as a new customer; Sales is not among them, unlike in
// createLocalInvoice.
RecordCustomerPaymentResult OfflineRepository::recordCustomerPayment(
    const RecordCustomerPaymentInput& input) {
  return changes_.afterWrite(DataArea::Customers | DataArea::SyncQueue,
                             [&] { return customerRepository_.recordCustomerPayment(input); });
}

// Expenses belong to the reports repository, not the customer one, so the three expense writes go
// there.
AddExpenseResult OfflineRepository::addExpense(const AddExpenseInput& input) {
  return changes_.afterWrite(DataArea::Expenses | DataArea::SyncQueue,
                             [&] { return reportsRepository_.addExpense(input); });
}

ExpenseMutationResult OfflineRepository::updateExpense(const UpdateExpenseInput& input) {
  return changes_.afterWrite(DataArea::Expenses | DataArea::SyncQueue,
                             [&] { return reportsRepository_.updateExpense(input); });
}

// Takes the bare id, but names the same two areas and answers with the same result type as
// updateExpense.
ExpenseMutationResult OfflineRepository::deleteExpense(const QString& expenseId) {
  return changes_.afterWrite(DataArea::Expenses | DataArea::SyncQueue,
                             [&] { return reportsRepository_.deleteExpense(expenseId); });
}
