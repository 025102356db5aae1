#pragma once

#include <QList>

#include <optional>

#include "core/offline/local_profiles.h"
#include "core/offline/local_records.h"

// Everything the counter knows about one business. A value: a change builds a new
// state that shares every list it did not change (QList is implicitly shared).
struct OfflineDatabaseState {
  LocalDeviceProfile deviceProfile;
  LocalBusinessProfile businessProfile;
  LocalHardwareProfile hardwareProfile;
  LocalCloudSession cloudSession;
  QList<LocalProduct> products;
  QList<LocalProductVariant> productVariants;
  QList<LocalProductBatch> productBatches;
  QList<LocalProductSerial> productSerials;
  QList<LocalServiceItem> services;
  QList<LocalCustomer> customers;
  QList<LocalInvoice> invoices;
  QList<LocalInvoiceItem> invoiceItems;
  QList<LocalPayment> payments;
  QList<LocalStockLedgerEntry> stockLedger;
  QList<LocalCreditLedgerEntry> creditLedger;
  QList<LocalExpense> expenses;
  QList<LocalPrintJob> printJobs;
  QList<LocalSyncQueueItem> syncQueue;

  // The fields a copy may replace; the device profile and the product variants always
  // stay those of the state copied.
  struct Changes {
    std::optional<LocalBusinessProfile> businessProfile;
    std::optional<LocalHardwareProfile> hardwareProfile;
    std::optional<LocalCloudSession> cloudSession;
    std::optional<QList<LocalProduct>> products;
    std::optional<QList<LocalProductBatch>> productBatches;
    std::optional<QList<LocalProductSerial>> productSerials;
    std::optional<QList<LocalServiceItem>> services;
    std::optional<QList<LocalCustomer>> customers;
    std::optional<QList<LocalInvoice>> invoices;
    std::optional<QList<LocalInvoiceItem>> invoiceItems;
    std::optional<QList<LocalPayment>> payments;
    std::optional<QList<LocalStockLedgerEntry>> stockLedger;
    std::optional<QList<LocalCreditLedgerEntry>> creditLedger;
    std::optional<QList<LocalExpense>> expenses;
    std::optional<QList<LocalPrintJob>> printJobs;
    std::optional<QList<LocalSyncQueueItem>> syncQueue;
  };
  OfflineDatabaseState copyWith(const Changes& changes) const;

  // The whole state as one JSON document (backup files only; nothing reads it back whole).
  Json toJson() const;

  friend bool operator==(const OfflineDatabaseState&, const OfflineDatabaseState&) = default;
};
