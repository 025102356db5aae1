/*
 * Answers a service search from the in-memory index, reading each matched row by its id, and falls
 * back to one SQL scan when the index declines.
 */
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

// Same columns in the same order as searchServicesSql, because one row callback reads the results
// of both.
constexpr const char* serviceByIdSql =
    "SELECT local_id, name, category, rate, sync_status FROM pos_services WHERE local_id = ? LIMIT 1";

}  // namespace

QList<BillingCatalogItem> DriftServiceRepository::searchServiceCatalogItems(const QString& query) {
  const QString q = normalizedSearchQuery(query);
  QList<BillingCatalogItem> items;
  const auto onRow = [&](const SQLite::Statement& row) {
    items.append(BillingCatalogItem::fromService(drift_mapping::readService(row)));
  };
  // The 20 must equal the LIMIT in searchServicesSql, or results would differ inside a
  // transaction, where the index declines.
  if (const auto ids = database_.serviceSearchIndex().search(q.toStdString(), 20)) {
    // One query per id keeps the index's name order.
    for (const std::string& id : *ids) database_.query(serviceByIdSql, {QString::fromStdString(id)}, onRow);
    return items;
  }
  database_.query(searchServicesSql, {q, q, q}, onRow);
  return items;
}
