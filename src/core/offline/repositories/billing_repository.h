#pragma once

#include <QList>
#include <QString>

#include "core/billing/billing_catalog_item.h"
#include "core/billing/create_local_invoice_result.h"
#include "core/offline/local_records.h"
#include "core/offline/usecases/invoice_rules.h"

class DriftBillingReadRepository;
class DriftBillingWriteRepository;
class DriftServiceRepository;
class OfflineStore;

// Customer and catalogue search and invoice creation.
class BillingRepository {
 public:
  BillingRepository(OfflineStore& store, DriftBillingReadRepository& billingRead,
                    DriftBillingWriteRepository& billingWrite, DriftServiceRepository& services)
      : store_(store), billingRead_(billingRead), billingWrite_(billingWrite), services_(services) {}

  // Needs no stored state.
  QList<LocalCustomer> searchCustomers(const QString& query);
  // A business of the service template bills services, every other one products.
  QList<BillingCatalogItem> searchCatalogItems(const QString& query);
  // Saves the sale in one table transaction; the legacy store is only read.
  CreateLocalInvoiceResult createLocalInvoice(const CreateLocalInvoiceInput& input);

 private:
  OfflineStore& store_;
  DriftBillingReadRepository& billingRead_;
  DriftBillingWriteRepository& billingWrite_;
  DriftServiceRepository& services_;
};
