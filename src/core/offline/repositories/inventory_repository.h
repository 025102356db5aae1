#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include "core/offline/offline_store.h"
#include "core/offline/stock_list_item.h"
#include "core/offline/usecases/product_rules.h"
#include "core/stock/stock_records.h"

class DriftInventoryReadRepository;
class DriftInventoryWriteRepository;

// The stock list, products, stock adjustments, imports and the stock ledger. Writes
// need the stored business (for the device id of their queue rows); reads need only
// the tables. Nothing here saves to the legacy store.
class InventoryRepository {
 public:
  InventoryRepository(OfflineStore& store, DriftInventoryReadRepository& read,
                      DriftInventoryWriteRepository& write)
      : store_(store), read_(read), write_(write) {}

  QList<StockListItem> searchStockItems();
  QCoro::Task<QList<StockListItem>> searchStockItemsApart();
  QList<StockListItem> loadStockListPage(qint64 offset, qint64 limit);
  QList<StockLedgerRow> loadStockLedger(const QString& productLocalId);
  AddProductResult addProduct(const AddProductInput& input);
  UpdateProductResult updateProduct(const UpdateProductInput& input);
  AdjustStockResult adjustStock(const AdjustStockInput& input);
  InventoryImportApplyResult applyProductImport(const InventoryImportPlan& plan);

 private:
  OfflineStore& store_;
  DriftInventoryReadRepository& read_;
  DriftInventoryWriteRepository& write_;
};
