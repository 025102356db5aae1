/*
 * Turns a product edit, a stock change or a spreadsheet-like import plan into rows of three
 * tables: the product, its stock ledger and the sync queue. The public methods validate the input,
 * build complete records with the free functions below and write them through small insert and
 * upsert helpers inside a transaction. Row ids are made from a time, so code that adds rows first
 * looks for a time whose ids are all free and then uses that same time for the records. A product
 * has one queue row, found again by its local id, while each stock change gets a queue row of its
 * own.
 */
#include "core/offline/drift/drift_inventory_write_repository.h"

#include <cmath>

#include "core/offline/drift/drift_barcode_lookup.h"
#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_helpers.h"
#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

const QString createProduct = QStringLiteral("create_product");
const QString updateProductOperation = QStringLiteral("update_product");
const QString importStockReason = QStringLiteral("inventory_import_update");

constexpr const char* productSql =
    "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "
    "gst_rate, current_stock, low_stock_alert, barcode, image_path, template_fields_json, cloud_version, "
    "sync_status, updated_at FROM pos_products WHERE local_id = ? LIMIT 1";

// Only a row still marked pending matches, so a product whose queue row has any other status looks
// the same to the caller as one with no queue row.
constexpr const char* pendingQueueItemSql =
    "SELECT local_id, operation_type FROM pos_sync_queue WHERE local_id = ? AND status = 'pending' LIMIT 1";

// Leaves by exception, so a call inside a transaction body also ends that transaction. Being
// noreturn, it lets callers use the optional they have just tested without an else branch.
[[noreturn]] void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }

// The braces fill ProductValues by position, so the three overloads must keep the order of its
// fields. Two swapped fields of the same type would still compile.
ProductValues valuesOf(const AddProductInput& input) {
  return {input.name,          input.category, input.unit,         input.hsnCode,
          input.description,   input.sku,      input.barcode,      input.salePrice,
          input.purchasePrice, input.gstRate,  input.openingStock, input.minimumStock};
}

// An edit carries no stock, hence the nullopt in the opening stock's place; stock is changed by
// adjustStock or by an import.
ProductValues valuesOf(const UpdateProductInput& input) {
  return {input.name,          input.category, input.unit,    input.hsnCode,
          input.description,   input.sku,      input.barcode, input.salePrice,
          input.purchasePrice, input.gstRate,  std::nullopt,  input.minimumStock};
}

ProductValues valuesOf(const InventoryProductDraft& draft) {
  return {draft.name,          draft.category, draft.unit,         draft.hsnCode,
          draft.description,   draft.sku,      draft.barcode,      draft.salePrice,
          draft.purchasePrice, draft.gstRate,  draft.openingStock, draft.minimumStock};
}

// A new product from validated values; prices and stock from the caller.
LocalProduct newProduct(const ValidatedProductValues& v, const ProductValues& values, const DateTime& t,
                        std::optional<QString> imagePath, const StringMap& templateFields) {
  LocalProduct p;
  // The id comes from t alone, so building the product again with a later t is how
  // insertNewProduct gets away from an id that is taken.
  p.localId = offlineId(QStringLiteral("prod"), t);
  p.name = v.name;
  p.category = v.category;
  p.hsnCode = v.hsnCode;
  p.description = v.description;
  p.sku = v.sku;
  p.unit = v.unit;
  p.salePrice = values.salePrice;
  p.purchasePrice = values.purchasePrice;
  p.gstRate = values.gstRate;
  p.currentStock = values.openingStock.value_or(0);
  p.minimumStock = values.minimumStock;
  p.barcode = v.barcode;
  p.imagePath = std::move(imagePath);
  p.templateFields = cleanTemplateFields(templateFields);
  // Zero stands for a product without a cloud version; productQueueItem then leaves baseVersion
  // out of the payload.
  p.cloudVersion = 0;
  p.syncStatus = LocalSyncStatus::pending;
  p.updatedAt = t;
  return p;
}

// The stored product with the edited values: blank optional texts keep the stored ones.
LocalProduct editedProduct(const LocalProduct& stored, const ValidatedProductValues& v,
                           const ProductValues& values, const DateTime& t) {
  // The stock is deliberately not among these changes: updateProduct keeps the stored figure, and
  // importUpdate sets its own after this call.
  LocalProduct::Changes changes;
  changes.name = v.name;
  changes.category = v.category;
  changes.unit = v.unit;
  changes.hsnCode = v.hsnCode;
  changes.description = v.description;
  changes.sku = v.sku;
  changes.barcode = v.barcode;
  changes.salePrice = values.salePrice;
  changes.purchasePrice = values.purchasePrice;
  changes.gstRate = values.gstRate;
  changes.minimumStock = values.minimumStock;
  return stored.copyWith(t, changes);
}

// t only forms the id, while createdAt is the time stored with the entry. They differ in
// importUpdate, which dates the entry one microsecond after t.
LocalStockLedgerEntry ledgerEntry(const QString& productLocalId, const DateTime& t, const QString& changeType,
                                  double quantityChange, const DateTime& createdAt) {
  return {offlineId(QStringLiteral("stock"), t),
          productLocalId,
          changeType,
          quantityChange,
          LocalSyncStatus::pending,
          createdAt};
}

LocalSyncQueueItem productQueueItem(const LocalDeviceProfile& device, const LocalProduct& product,
                                    const QString& operationType, const DateTime& t,
                                    std::optional<double> openingStock) {
  Json payload = productPayload(product);
  if (product.cloudVersion > 0) payload["baseVersion"] = product.cloudVersion;
  // Tests whether a value is present, not whether it is zero, so an opening stock of 0 is still
  // sent.
  if (openingStock) payload["openingStock"] = *openingStock;
  // The queue row is keyed by the product's local id, which is what lets pendingQueueOperation
  // find it and a later edit replace it instead of adding a second row.
  return syncQueueItem(device, product.localId, t, operationType, payload);
}

// Used both to probe for a free id and to build the row, so the id that was checked is the id that
// is written.
QString stockSyncId(const DateTime& t) { return offlineId(QStringLiteral("stock-sync"), t); }

// Every adjustment is a queue row of its own, keyed by its time.
LocalSyncQueueItem stockQueueItem(const LocalDeviceProfile& device, const QString& productLocalId,
                                  const DateTime& t, const DateTime& time, double change, double newStock,
                                  const QString& reason) {
  // Carries the difference and the result together: taking 3 from a stock of 10 gives
  // quantityChange -3 and currentStock 7.
  Json payload = Json::object();
  payload["productLocalId"] = json::fromText(productLocalId);
  payload["quantityChange"] = change;
  payload["currentStock"] = newStock;
  payload["reason"] = json::fromText(reason);
  return syncQueueItem(device, stockSyncId(t), time, QStringLiteral("adjust_stock"), payload);
}

// The first duplicate that names a stored product.
std::optional<QString> existingProductId(const InventoryImportItem& item) {
  // Matches without a stored product are passed over; if none has one, importUpdate reports the
  // row as not applied.
  for (const InventoryDuplicateMatch& match : item.duplicates) {
    if (match.existingProduct) return match.existingProduct->id;
  }
  return std::nullopt;
}

}  // namespace

AddProductResult DriftInventoryWriteRepository::addProduct(const AddProductInput& input,
                                                           const OfflineDatabaseState& state) {
  const ProductValues values = valuesOf(input);
  const ValidatedProductValues validated = validateProductValues(values, ProductValidationMode::create);
  ensureUniqueBarcode(validated.barcode);

  // The search for free ids and the inserts that use them share one transaction, so the product,
  // its opening entry and its queue row appear together or not at all.
  database_.transaction([&] {
    insertNewProduct(validated, values, now(), input.imagePath, input.templateFields, state.deviceProfile);
  });
  return {pendingCount()};
}

UpdateProductResult DriftInventoryWriteRepository::updateProduct(const UpdateProductInput& input,
                                                                 const OfflineDatabaseState& state) {
  const ProductValues values = valuesOf(input);
  const ValidatedProductValues validated = validateProductValues(values, ProductValidationMode::update);
  const std::optional<LocalProduct> stored = loadProduct(input.productLocalId);
  if (!stored) fail("Product not found.");
  // The product itself is excepted, otherwise saving it with its barcode unchanged would be
  // refused as a duplicate.
  ensureUniqueBarcode(validated.barcode, stored->localId);

  const DateTime t = now();
  LocalProduct product = editedProduct(*stored, validated, values, t);
  // A missing image path keeps the stored picture, whereas the template fields on the next line
  // are replaced as a whole.
  if (input.imagePath) product.imagePath = input.imagePath;
  product.templateFields = cleanTemplateFields(input.templateFields);

  // A create the cloud has not seen yet stays a create, now with the edited values.
  const bool createPending = pendingQueueOperation(product.localId) == createProduct;
  const LocalSyncQueueItem queued =
      createPending ? productQueueItem(state.deviceProfile, product, createProduct, t, product.currentStock)
                    : productQueueItem(state.deviceProfile, product, updateProductOperation, t, std::nullopt);

  // Both writes are upserts because the product exists already and its queue row may still be
  // there from an earlier change.
  database_.transaction([&] {
    upsertProduct(product);
    upsertQueueItem(queued);
  });
  return {pendingCount()};
}

AdjustStockResult DriftInventoryWriteRepository::adjustStock(const AdjustStockInput& input,
                                                             const OfflineDatabaseState& state) {
  if (input.quantityChange == 0) fail("Enter stock quantity to adjust.");
  // Not a number would pass the checks below and an infinite or absurd change would be stored.
  if (!isShopValue(input.quantityChange)) fail("Enter a valid stock quantity.");
  const std::optional<LocalProduct> stored = loadProduct(input.productLocalId);
  if (!stored) fail("Product not found.");
  // The sum is checked again because two acceptable numbers can add up to one that is too large.
  // With 5 in stock, a change of -5 leaves 0 and passes the last check, while -6 gives -1 and is
  // refused.
  const double newStock = stored->currentStock + input.quantityChange;
  if (!isShopValue(newStock)) fail("Stock is too large.");
  if (newStock < 0) fail("Stock cannot go below zero.");

  // A reason of nothing but spaces counts as none and gets the default text; it is stored in the
  // ledger and sent in the queue payload alike.
  const QString trimmed = input.reason.trimmed();
  const QString reason = trimmed.isEmpty() ? QStringLiteral("manual_adjustment") : trimmed;
  database_.transaction([&] {
    // One time serves the product's update stamp, the ledger id and the queue id, so it has to be
    // settled before any of the records is built.
    const DateTime t = freeStockChangeTime(now());
    LocalProduct::Changes changes;
    changes.currentStock = newStock;
    const LocalProduct product = stored->copyWith(t, changes);
    upsertProduct(product);
    insertStockLedgerEntry(ledgerEntry(product.localId, t, reason, input.quantityChange, t));
    insertQueueItem(
        stockQueueItem(state.deviceProfile, product.localId, t, t, input.quantityChange, newStock, reason));
  });
  return {newStock, pendingCount()};
}

InventoryImportApplyResult DriftInventoryWriteRepository::applyProductImport(
    const InventoryImportPlan& plan, const OfflineDatabaseState& state) {
  // Counted while the transaction runs. If a row throws, the exception leaves this method too, so
  // counts of rolled-back rows never reach the caller.
  InventoryImportApplyResult result;
  database_.transaction([&] {
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
      const InventoryImportItem& item = plan.items.at(i);
      // A row with an error is skipped whatever its action says, so it does not abort the import.
      if (item.error || item.action == InventoryImportAction::skip) {
        ++result.skipped;
        continue;
      }
      // Read per row and moved by the row's position, so ids differ even on a still clock.
      const DateTime t = now().addMicroseconds(i);
      if (item.action == InventoryImportAction::createNew) {
        importNewProduct(item.draft, t, state.deviceProfile);
        ++result.created;
      } else if (importUpdate(item, t, state.deviceProfile)) {
        ++result.updated;
      } else {
        // Reached when an update row names no stored product or that product is no longer in the
        // table; neither is treated as a failure.
        ++result.skipped;
      }
    }
  });
  result.pendingSyncCount = pendingCount();
  return result;
}

// Runs inside the transaction of applyProductImport, so a refused barcode here undoes the rows
// imported before it. The given time is only where the search for free ids starts.
void DriftInventoryWriteRepository::importNewProduct(const InventoryProductDraft& draft, const DateTime& t,
                                                     const LocalDeviceProfile& device) {
  const ProductValues values = valuesOf(draft);
  const ValidatedProductValues validated = validateProductValues(values, ProductValidationMode::create);
  ensureUniqueBarcode(validated.barcode);
  insertNewProduct(validated, values, t, std::nullopt, draft.templateFields, device);
}

// A new product with its opening entry and its queue row, each under an id no stored row has.
void DriftInventoryWriteRepository::insertNewProduct(const ValidatedProductValues& validated,
                                                     const ProductValues& values, const DateTime& from,
                                                     const std::optional<QString>& imagePath,
                                                     const StringMap& templateFields,
                                                     const LocalDeviceProfile& device) {
  // Declared outside the lambda because it may run for several times. Each run overwrites all
  // three, and those left when the search ends are the ones inserted below.
  LocalProduct product;
  LocalStockLedgerEntry opening;
  LocalSyncQueueItem queued;
  drift_ids::firstFreeTime(database_, from, [&](const DateTime& t) {
    product = newProduct(validated, values, t, imagePath, templateFields);
    // An opening entry is written even without an opening stock, with a quantity of 0; the queue
    // payload leaves the figure out in that case.
    opening = ledgerEntry(product.localId, t, QStringLiteral("opening"), values.openingStock.value_or(0), t);
    queued = productQueueItem(device, product, createProduct, t, values.openingStock);
    return QList<drift_ids::NewRow>{{"pos_products", product.localId},
                                    {"pos_stock_ledger", opening.localId},
                                    {"pos_sync_queue", queued.localId}};
  });
  database_.posProducts().insert(drift_mapping::valueSet(product));
  insertStockLedgerEntry(opening);
  insertQueueItem(queued);
}

// The first time from `from` on at which a stock change's ledger entry and queue row are free.
DateTime DriftInventoryWriteRepository::freeStockChangeTime(const DateTime& from) {
  // These ids must be formed exactly as ledgerEntry and stockQueueItem form them, including the
  // "sync-" prefix, or the search would check ids other than the ones inserted.
  return drift_ids::firstFreeTime(database_, from, [](const DateTime& t) {
    return QList<drift_ids::NewRow>{{"pos_stock_ledger", offlineId(QStringLiteral("stock"), t)},
                                    {"pos_sync_queue", QStringLiteral("sync-") + stockSyncId(t)}};
  });
}

// Returns false before writing anything when there is no stored product to update; a refused
// barcode throws instead and ends the whole import.
bool DriftInventoryWriteRepository::importUpdate(const InventoryImportItem& item, const DateTime& from,
                                                 const LocalDeviceProfile& device) {
  const std::optional<QString> productId = existingProductId(item);
  if (!productId) return false;
  const std::optional<LocalProduct> stored = loadProduct(*productId);
  if (!stored) return false;
  // The draft's figure is the stock to end up with, not an amount to add: 8 stored and 12 in the
  // draft give a change of 4, and 5 in the draft gives -3.
  const double change = item.draft.openingStock - stored->currentStock;
  // A free time matters only if stock rows will be inserted; the product and its queue row are
  // upserted under ids that do not depend on the time.
  const DateTime t = change != 0 ? freeStockChangeTime(from) : from;

  const ProductValues values = valuesOf(item.draft);
  const ValidatedProductValues validated = validateProductValues(values, ProductValidationMode::update);
  ensureUniqueBarcode(validated.barcode, stored->localId);

  LocalProduct product = editedProduct(*stored, validated, values, t);
  product.currentStock = item.draft.openingStock;
  product.templateFields = cleanTemplateFields(item.draft.templateFields);
  // An import update is always an update, even over a create that is still pending.
  upsertProduct(product);
  upsertQueueItem(productQueueItem(device, product, updateProductOperation, t, std::nullopt));

  if (change != 0) {
    // Dates the stock change just after the product update at t, so the two queue rows have
    // distinct times in that order. The ids still come from t, because that is the time checked as
    // free.
    const DateTime after = t.addMicroseconds(1);
    insertStockLedgerEntry(ledgerEntry(product.localId, t, importStockReason, change, after));
    insertQueueItem(
        stockQueueItem(device, product.localId, t, after, change, product.currentStock, importStockReason));
  }
  return true;
}

void DriftInventoryWriteRepository::ensureUniqueBarcode(const std::optional<QString>& barcode,
                                                        const QString& exceptProductLocalId) {
  // A missing or blank barcode is never a duplicate, so many products may go without one. Others
  // are compared trimmed and in lower case: " AB1 " is looked up as "ab1".
  if (!barcode) return;
  const QString code = barcode->trimmed().toLower();
  if (code.isEmpty()) return;
  if (drift_barcode::findProductWithBarcode(database_, code, exceptProductLocalId)) {
    fail("Barcode already exists for another product.");
  }
}

std::optional<LocalProduct> DriftInventoryWriteRepository::loadProduct(const QString& localId) {
  // Stays empty when no row matches, which callers take as product not found; LIMIT 1 means the
  // callback runs at most once.
  std::optional<LocalProduct> product;
  database_.query(productSql, {localId}, [&](const SQLite::Statement& row) {
    product = drift_mapping::fromRow(Table<DriftProduct>::readRow(row));
  });
  return product;
}

std::optional<QString> DriftInventoryWriteRepository::pendingQueueOperation(const QString& productLocalId) {
  std::optional<QString> operation;
  // Rebuilds the queue row's id from the product's. The result is read from column 1, the
  // operation type, so the order of columns in the query matters.
  database_.query(pendingQueueItemSql, {QStringLiteral("sync-") + productLocalId},
                  [&](const SQLite::Statement& row) { operation = readSqlText(row.getColumn(1)); });
  return operation;
}

void DriftInventoryWriteRepository::upsertProduct(const LocalProduct& product) {
  database_.posProducts().insertOrUpdate(drift_mapping::valueSet(product));
}

// A plain insert, since ledger entries are only added here and never rewritten.
void DriftInventoryWriteRepository::insertStockLedgerEntry(const LocalStockLedgerEntry& entry) {
  database_.posStockLedger().insert(drift_mapping::valueSet(entry));
}

// For rows under an id just checked as free. Edits of a product go through upsertQueueItem, as
// their row may exist already.
void DriftInventoryWriteRepository::insertQueueItem(const LocalSyncQueueItem& item) {
  drift_sync_queue::insert(database_, item);
}

void DriftInventoryWriteRepository::upsertQueueItem(const LocalSyncQueueItem& item) {
  drift_sync_queue::upsert(database_, item);
}

qint64 DriftInventoryWriteRepository::pendingCount() { return drift_sync_queue::pendingCount(database_); }
