#pragma once

#include "core/offline/drift/drift_customer_read_repository.h"
#include "core/offline/drift/drift_customer_write_repository.h"
#include "core/offline/offline_store.h"

// Customers, their credit, history and ledger. The reads need only the tables; the
// changes need the stored profiles (the device id goes into the queue row) and write
// nothing back to the legacy store.
class CustomerRepository {
 public:
  CustomerRepository(OfflineStore& store, DriftCustomerReadRepository& read,
                     DriftCustomerWriteRepository& write)
      : store_(store), read_(read), write_(write) {}

  QList<CustomerCreditRow> searchCustomerCredits() { return read_.searchCustomerCredits(); }
  QList<CustomerInvoiceHistoryRow> loadCustomerInvoiceHistory(const QString& customerLocalId) {
    return read_.loadCustomerInvoiceHistory(customerLocalId);
  }
  QList<CustomerCreditLedgerRow> loadCustomerCreditLedger(const QString& customerLocalId) {
    return read_.loadCustomerCreditLedger(customerLocalId);
  }
  QList<CustomerNewestInvoiceRow> loadCustomersWithNewestInvoice() {
    return read_.loadCustomersWithNewestInvoice();
  }
  CreateCustomerResult createCustomer(const CreateCustomerInput& input) {
    return write_.createCustomer(input, requireProfiles(store_));
  }
  RecordCustomerPaymentResult recordCustomerPayment(const RecordCustomerPaymentInput& input) {
    return write_.recordCustomerPayment(input, requireProfiles(store_));
  }

 private:
  OfflineStore& store_;
  DriftCustomerReadRepository& read_;
  DriftCustomerWriteRepository& write_;
};
