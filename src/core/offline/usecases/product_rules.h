#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_records.h"
#include "core/values/json.h"
#include "core/values/string_map.h"

// The product rules shared by every product write: adding, editing and importing
// products all check values, clean template fields and describe the product to the
// cloud the same way.

struct AddProductInput {
  QString name;
  QString category;
  QString hsnCode;
  QString description;
  QString sku;
  QString barcode;
  QString unit;
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  double openingStock = 0;
  double minimumStock = 0;
  std::optional<QString> imagePath;
  StringMap templateFields;
};

// An edit never changes the stock on hand, so it has no opening stock.
struct UpdateProductInput {
  QString productLocalId;
  QString name;
  QString category;
  QString hsnCode;
  QString description;
  QString sku;
  QString barcode;
  QString unit;
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  double minimumStock = 0;
  std::optional<QString> imagePath;
  StringMap templateFields;
};

struct AddProductResult {
  qint64 pendingSyncCount = 0;

  friend bool operator==(const AddProductResult&, const AddProductResult&) = default;
};

// Create: adding a product or creating one from an import row. Update: editing a
// product or updating one from an import row.
enum class ProductValidationMode { create, update };

// The values a product write checks, as typed or read from a file.
struct ProductValues {
  QString name;
  QString category;
  QString unit;
  QString hsnCode;
  QString description;
  QString sku;
  QString barcode;
  double salePrice = 0;
  double purchasePrice = 0;
  double gstRate = 0;
  std::optional<double> openingStock;  // checked for negatives in create mode only
  double minimumStock = 0;
};

// Trimmed texts; the four optional ones absent when blank.
struct ValidatedProductValues {
  std::optional<QString> barcode;
  QString category;
  std::optional<QString> description;
  std::optional<QString> hsnCode;
  QString name;
  std::optional<QString> sku;
  QString unit;

  friend bool operator==(const ValidatedProductValues&, const ValidatedProductValues&) = default;
};

// Fails with the first broken rule's message as a StateError. Before the price rules,
// each number (the opening stock whenever it is given) must be finite, with a message
// naming the field.
ValidatedProductValues validateProductValues(const ProductValues& values, ProductValidationMode mode);

// Trimmed keys and values; blank entries and keys over 40 dropped, values cut to 120;
// a repeated key takes the later value in the first one's place.
StringMap cleanTemplateFields(const StringMap& fields);

// The product's 14 keys as a queue payload carries them (stock and sync details left out).
Json productPayload(const LocalProduct& product);
