/*
 * Reads are forwarded directly, while the one write goes through changes_.afterWrite, told which
 * data areas it touches.
 */
#include "core/offline/offline_repository.h"

// Billing passes straight to its area repository.

QList<LocalCustomer> OfflineRepository::searchCustomers(const QString& query) {
  return billingRepository_.searchCustomers(query);
}

QList<BillingCatalogItem> OfflineRepository::searchCatalogItems(const QString& query) {
  return billingRepository_.searchCatalogItems(query);
}

// Four areas are named because an invoice counts as a change to each of them.
CreateLocalInvoiceResult OfflineRepository::createLocalInvoice(const CreateLocalInvoiceInput& input) {
  return changes_.afterWrite(DataArea::Sales | DataArea::Stock | DataArea::Customers | DataArea::SyncQueue,
                             [&] { return billingRepository_.createLocalInvoice(input); });
}
