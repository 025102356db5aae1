/*
 * Forwards stock and product reads to the inventory repository and wraps the writes in
 * changes_.afterWrite under the areas Stock and SyncQueue. The service list is the exception: it
 * is merged here from two sources.
 */
#include "core/offline/offline_repository.h"

#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/offline_store.h"

// Stock and products: passed unchanged to the inventory area.

QList<StockListItem> OfflineRepository::searchStockItems() { return inventoryRepository_.searchStockItems(); }
QCoro::Task<QList<StockListItem>> OfflineRepository::searchStockItemsApart() {
  return inventoryRepository_.searchStockItemsApart();
}
QList<StockListItem> OfflineRepository::loadStockListPage(qint64 offset, qint64 limit) {
  return inventoryRepository_.loadStockListPage(offset, limit);
}

// Both sources are asked each time. When the store has no file, its part is an empty list, so the
// merge needs no special case for that.
QList<LocalServiceItem> OfflineRepository::loadServices() {
  return mergeByLocalId(stateExportRepository_.loadServices(), store_.loadServices());
}

QList<StockLedgerRow> OfflineRepository::loadStockLedger(const QString& productLocalId) {
  return inventoryRepository_.loadStockLedger(productLocalId);
}

AddProductResult OfflineRepository::addProduct(const AddProductInput& input) {
  return changes_.afterWrite(DataArea::Stock | DataArea::SyncQueue,
                             [&] { return inventoryRepository_.addProduct(input); });
}

UpdateProductResult OfflineRepository::updateProduct(const UpdateProductInput& input) {
  return changes_.afterWrite(DataArea::Stock | DataArea::SyncQueue,
                             [&] { return inventoryRepository_.updateProduct(input); });
}

AdjustStockResult OfflineRepository::adjustStock(const AdjustStockInput& input) {
  return changes_.afterWrite(DataArea::Stock | DataArea::SyncQueue,
                             [&] { return inventoryRepository_.adjustStock(input); });
}

// A whole import plan is one afterWrite call, so the areas are named once for the plan and not
// once for each product.
InventoryImportApplyResult OfflineRepository::applyProductImport(const InventoryImportPlan& plan) {
  return changes_.afterWrite(DataArea::Stock | DataArea::SyncQueue,
                             [&] { return inventoryRepository_.applyProductImport(plan); });
}
