#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/billing/billing_catalog_item.h"
#include "core/offline/local_records.h"

class StorvellaDatabase;

// The billing screen's searches over customers and products: the query trimmed and
// lower-cased, matched anywhere in the searched columns (LIKE, "%" and "_" acting as
// wildcards), at most 20 rows ordered by name, then local id. A blank query lists the
// first 20.
class DriftBillingReadRepository {
 public:
  static constexpr int searchLimit = 20;

  explicit DriftBillingReadRepository(StorvellaDatabase& database) : database_(database) {}

  // By name, phone, city, e-mail or GST number.
  QList<LocalCustomer> searchCustomers(const QString& query);
  // By name, category, unit or the template fields' JSON text.
  QList<BillingCatalogItem> searchProductCatalogItems(const QString& query);

 private:
  StorvellaDatabase& database_;
};

// The catalogue item of one product, looked up by its local id; none when there is no such product.
std::optional<BillingCatalogItem> findProductCatalogItem(StorvellaDatabase& database, const QString& localId);

// The query as every search matches it: trimmed, then lower-cased.
QString normalizedSearchQuery(const QString& query);
