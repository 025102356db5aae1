#include "core/offline/repositories/billing_repository.h"

#include <algorithm>

#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_billing_write_repository.h"
#include "core/offline/drift/drift_service_repository.h"
#include "core/offline/offline_store.h"

QList<LocalCustomer> BillingRepository::searchCustomers(const QString& query) {
  return billingRead_.searchCustomers(query);
}

QList<BillingCatalogItem> BillingRepository::searchCatalogItems(const QString& query) {
  const OfflineDatabaseState stored = requireProfiles(store_);
  if (stored.businessProfile.businessTemplate == BusinessTemplate::service) {
    return services_.searchServiceCatalogItems(query);
  }
  return billingRead_.searchProductCatalogItems(query);
}

CreateLocalInvoiceResult BillingRepository::createLocalInvoice(const CreateLocalInvoiceInput& input) {
  OfflineDatabaseState stored = requireProfiles(store_);
  // Service lines are checked against the stored service list; only a sale that has
  // one reads it.
  const bool sellsServices = std::any_of(input.lines.cbegin(), input.lines.cend(), [](const auto& line) {
    return line.itemType == BillingItemType::service;
  });
  if (sellsServices) stored.services = store_.loadServices();
  // The sale changes no profile, so nothing goes back to the legacy store: once its
  // transaction has committed, nothing left can fail and make the cashier bill again.
  return billingWrite_.createLocalInvoice(input, stored);
}
