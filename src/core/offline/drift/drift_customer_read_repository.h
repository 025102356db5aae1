#pragma once

#include "core/offline/drift/sql_value.h"

#include <QList>
#include <QString>

#include "core/customers/customer_records.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// The customers screen's reads: every customer with its credit facts, and one
// customer's newest invoices and credit movements.
class DriftCustomerReadRepository {
 public:
  static constexpr int historyLimit = 50;

  explicit DriftCustomerReadRepository(StorvellaDatabase& database,
                                       const Clock& clock = SystemClock::instance());

  // Every customer, ordered by name and local id (byte order).
  QList<CustomerCreditRow> searchCustomerCredits();
  // At most 50, newest first (same second: larger local id first).
  QList<CustomerInvoiceHistoryRow> loadCustomerInvoiceHistory(const QString& customerLocalId);
  QList<CustomerCreditLedgerRow> loadCustomerCreditLedger(const QString& customerLocalId);
  // Every customer (by name and local id, byte order) with their newest invoice time, in
  // one statement: one step down the (customer, created_at) index per customer.
  QList<CustomerNewestInvoiceRow> loadCustomersWithNewestInvoice();

 private:
  StorvellaDatabase& database_;
  const Clock& clock_;
};
