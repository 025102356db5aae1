/*
 * Forwards each stock call to the read or the write repository, adding only the stored profiles
 * that a change takes as its second argument.
 */
#include "core/offline/repositories/inventory_repository.h"

#include "core/offline/drift/drift_inventory_read_repository.h"
#include "core/offline/drift/drift_inventory_write_repository.h"

QList<StockListItem> InventoryRepository::searchStockItems() { return read_.searchStockItems(); }
// Not a coroutine itself: it hands the reader's task straight to the caller, who awaits it.
QCoro::Task<QList<StockListItem>> InventoryRepository::searchStockItemsApart() {
  return read_.searchStockItemsApart();
}
QList<StockListItem> InventoryRepository::loadStockListPage(qint64 offset, qint64 limit) {
  return read_.loadStockListPage(offset, limit);
}

QList<StockLedgerRow> InventoryRepository::loadStockLedger(const QString& productLocalId) {
  return read_.loadStockLedger(productLocalId);
}

// The argument is evaluated first, so without stored profiles this throws before the write starts.
// The state passed on has empty lists.
AddProductResult InventoryRepository::addProduct(const AddProductInput& input) {
  return write_.addProduct(input, requireProfiles(store_));
}

UpdateProductResult InventoryRepository::updateProduct(const UpdateProductInput& input) {
  return write_.updateProduct(input, requireProfiles(store_));
}

AdjustStockResult InventoryRepository::adjustStock(const AdjustStockInput& input) {
  return write_.adjustStock(input, requireProfiles(store_));
}

// One read of the profiles serves the whole plan.
InventoryImportApplyResult InventoryRepository::applyProductImport(const InventoryImportPlan& plan) {
  return write_.applyProductImport(plan, requireProfiles(store_));
}
