#pragma once

#include <QList>
#include <QString>

#include "core/billing/billing_catalog_item.h"

class StorvellaDatabase;

// The service catalogue as a business of the service template bills it.
class DriftServiceRepository {
 public:
  explicit DriftServiceRepository(StorvellaDatabase& database) : database_(database) {}

  // Services whose name or category holds the query, at most 20, by name then local id.
  QList<BillingCatalogItem> searchServiceCatalogItems(const QString& query);

 private:
  StorvellaDatabase& database_;
};
