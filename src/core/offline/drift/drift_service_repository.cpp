#include "core/offline/drift/drift_service_repository.h"

#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// Columns in the order drift_mapping::readService reads them.
constexpr const char* searchServicesSql =
    "SELECT local_id, name, category, rate, sync_status "
    "FROM pos_services "
    "WHERE ? = '' "
    "OR lower(name) LIKE '%' || ? || '%' "
    "OR lower(category) LIKE '%' || ? || '%' "
    "ORDER BY name, local_id "
    "LIMIT 20";

}  // namespace

QList<BillingCatalogItem> DriftServiceRepository::searchServiceCatalogItems(const QString& query) {
  const QString q = normalizedSearchQuery(query);
  QList<BillingCatalogItem> items;
  database_.query(searchServicesSql, {q, q, q}, [&](const SQLite::Statement& row) {
    items.append(BillingCatalogItem::fromService(drift_mapping::readService(row)));
  });
  return items;
}
