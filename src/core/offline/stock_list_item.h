#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_records.h"
#include "core/values/string_map.h"

// One product as the stock list shows it: the product's values without its cloud
// version, sync status and update time.
struct StockListItem {
  QString id;
  QString name;
  QString category;
  std::optional<QString> hsnCode;
  std::optional<QString> description;
  std::optional<QString> sku;
  QString unit;
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  double currentStock = 0;
  double minimumStock = 0;
  std::optional<QString> barcode;
  std::optional<QString> imagePath;
  StringMap templateFields;

  // The template map is shared with the product, not copied.
  static StockListItem fromProduct(const LocalProduct& product) {
    return {product.localId,       product.name,      product.category,      product.hsnCode,
            product.description,   product.sku,       product.unit,          product.salePrice,
            product.purchasePrice, product.gstRate,   product.currentStock,  product.minimumStock,
            product.barcode,       product.imagePath, product.templateFields};
  }

  friend bool operator==(const StockListItem&, const StockListItem&) = default;
};
