#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/offline/stock_list_item.h"
#include "core/values/date_time.h"
#include "core/values/string_map.h"

// The stock screens' requests and results, the stock history row and the planned
// import that the inventory file service hands to the data core.

struct AdjustStockInput {
  QString productLocalId;
  double quantityChange = 0;  // negative lowers the stock
  QString reason;             // may be empty
};

struct AdjustStockResult {
  double currentStock = 0;
  qint64 pendingSyncCount = 0;

  friend bool operator==(const AdjustStockResult&, const AdjustStockResult&) = default;
};

struct UpdateProductResult {
  qint64 pendingSyncCount = 0;

  friend bool operator==(const UpdateProductResult&, const UpdateProductResult&) = default;
};

struct InventoryImportApplyResult {
  qint64 created = 0;
  qint64 updated = 0;
  qint64 skipped = 0;
  qint64 pendingSyncCount = 0;

  friend bool operator==(const InventoryImportApplyResult&, const InventoryImportApplyResult&) = default;
};

// One movement of a product's stock history.
struct StockLedgerRow {
  QString reason;  // the ledger entry's change type
  double quantity = 0;
  DateTime date;

  friend bool operator==(const StockLedgerRow&, const StockLedgerRow&) = default;
};

// The product values of one import row.
struct InventoryProductDraft {
  QString name;
  QString category;      // a catalogue category, or "Other"
  QString categoryText;  // as read from the file
  bool categoryMatched = false;
  QString hsnCode;
  QString description;
  QString sku;
  QString barcode;
  QString unit = QStringLiteral("piece");
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  double openingStock = 0;
  double minimumStock = 0;
  StringMap templateFields;
};

enum class InventoryDuplicateType { barcode, sku, productName, importBarcode, importSku, importProductName };

struct InventoryDuplicateMatch {
  InventoryDuplicateType type = InventoryDuplicateType::barcode;
  std::optional<StockListItem> existingProduct;  // a stored product
  std::optional<qint64> rowNumber;               // an earlier row of the same file
};

enum class InventoryImportAction { updateExisting, skip, createNew };

struct InventoryImportItem {
  qint64 rowNumber = 0;
  InventoryProductDraft draft;
  QList<InventoryDuplicateMatch> duplicates;
  InventoryImportAction action = InventoryImportAction::createNew;
  std::optional<QString> error;  // the row failed the plan's checks
};

// Rows in file order.
struct InventoryImportPlan {
  QList<InventoryImportItem> items;
};
