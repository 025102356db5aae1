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

  // The stored product of the first match that names one.
  const StockListItem* existingProduct() const {
    for (const InventoryDuplicateMatch& match : duplicates) {
      if (match.existingProduct) return &*match.existingProduct;
    }
    return nullptr;
  }
  // The error is kept as planned, not checked again.
  InventoryImportItem withAction(InventoryImportAction newAction) const {
    InventoryImportItem copy = *this;
    copy.action = newAction;
    return copy;
  }
  // A category chosen by hand counts as matched.
  InventoryImportItem withCategory(const QString& category) const {
    InventoryImportItem copy = *this;
    copy.draft.category = category;
    copy.draft.categoryMatched = true;
    return copy;
  }
};

// Rows in file order, with the figures the preview shows.
struct InventoryImportPlan {
  static constexpr qsizetype kPreviewLimit = 100;
  static constexpr qsizetype kMaxRows = 5000;

  QList<InventoryImportItem> items;
  QString fileName;

  qsizetype createRows() const {
    return countIf([](const InventoryImportItem& item) {
      return !item.error && item.action == InventoryImportAction::createNew;
    });
  }
  qsizetype updateRows() const {
    return countIf([](const InventoryImportItem& item) {
      return !item.error && item.action == InventoryImportAction::updateExisting &&
             item.existingProduct() != nullptr;
    });
  }
  qsizetype duplicateRows() const {
    return countIf([](const InventoryImportItem& item) { return !item.duplicates.isEmpty(); });
  }
  qsizetype errorRows() const {
    return countIf([](const InventoryImportItem& item) { return item.error.has_value(); });
  }
  // One row in error blocks the whole plan; so does a plan that would skip everything.
  bool canApply() const {
    return errorRows() == 0 && countIf([](const InventoryImportItem& item) {
                                 return item.action != InventoryImportAction::skip;
                               }) > 0;
  }
  QList<InventoryImportItem> previewItems() const { return items.mid(0, kPreviewLimit); }
  InventoryImportPlan withItems(QList<InventoryImportItem> newItems) const {
    return {std::move(newItems), fileName};
  }

 private:
  template <typename Predicate>
  qsizetype countIf(Predicate predicate) const {
    qsizetype count = 0;
    for (const InventoryImportItem& item : items) count += predicate(item) ? 1 : 0;
    return count;
  }
};
