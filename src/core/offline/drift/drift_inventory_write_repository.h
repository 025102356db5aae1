#pragma once

#include <optional>

#include "core/offline/offline_database_state.h"
#include "core/offline/usecases/product_rules.h"
#include "core/stock/stock_records.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// Product changes against the tables: add, edit, stock adjustment and import. Each
// checks everything first, then writes the product, its ledger entries and its queue
// rows in one transaction and returns the pending queue count read afterwards. Only the
// device profile of the given state is used (for the queue rows).
class DriftInventoryWriteRepository {
 public:
  explicit DriftInventoryWriteRepository(StorvellaDatabase& database,
                                         const Clock& clock = SystemClock::instance())
      : database_(database), clock_(clock) {}

  AddProductResult addProduct(const AddProductInput& input, const OfflineDatabaseState& state);
  UpdateProductResult updateProduct(const UpdateProductInput& input, const OfflineDatabaseState& state);
  AdjustStockResult adjustStock(const AdjustStockInput& input, const OfflineDatabaseState& state);
  // All rows or none: the first row that fails rolls the whole import back.
  InventoryImportApplyResult applyProductImport(const InventoryImportPlan& plan,
                                                const OfflineDatabaseState& state);

 private:
  void ensureUniqueBarcode(const std::optional<QString>& barcode, const QString& exceptProductLocalId = {});
  std::optional<LocalProduct> loadProduct(const QString& localId);
  // The operation type of the product's queue row while it is still pending.
  std::optional<QString> pendingQueueOperation(const QString& productLocalId);
  void upsertProduct(const LocalProduct& product);
  void insertStockLedgerEntry(const LocalStockLedgerEntry& entry);
  void upsertQueueItem(const LocalSyncQueueItem& item);
  void insertQueueItem(const LocalSyncQueueItem& item);
  void insertNewProduct(const ValidatedProductValues& validated, const ProductValues& values,
                        const DateTime& from, const std::optional<QString>& imagePath,
                        const StringMap& templateFields, const LocalDeviceProfile& device);
  DateTime freeStockChangeTime(const DateTime& from);
  qint64 pendingCount();

  // Import rows; each adds to its counter or throws.
  void importNewProduct(const InventoryProductDraft& draft, const DateTime& t,
                        const LocalDeviceProfile& device);
  bool importUpdate(const InventoryImportItem& item, const DateTime& from, const LocalDeviceProfile& device);

  DateTime now() const { return clock_.now().toLocal(); }

  StorvellaDatabase& database_;
  const Clock& clock_;
};
