/*
 * Checks and trims the values of a product and describes it for the sync queue.
 * validateProductValues trims the texts and tests them, then the numbers, then the price rules of
 * the mode, and throws at the first failure, so a returned result means that all of them passed.
 * cleanTemplateFields and productPayload stand apart from it and refuse nothing: the first drops
 * or shortens entries silently, the second writes the product as it finds it.
 */
#include "core/offline/usecases/product_rules.h"

#include <cmath>
#include <utility>

#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

constexpr qsizetype maxTemplateKeyLength = 40;
constexpr qsizetype maxTemplateValueLength = 120;

std::optional<QString> presentOrNone(const QString& trimmed) {
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Not a number passes every comparison below and an infinite or absurdly large price or
// stock would be stored as it is, so each value must first be a number a shop can hold.
void checkFinite(const ProductValues& v) {
  // The order here decides whose message comes first when several values are bad. An absent
  // opening stock is tested as 0.
  const std::pair<double, const char*> fields[] = {
      {v.salePrice, "Enter a valid selling price."},
      {v.purchasePrice, "Enter a valid purchase price."},
      {v.gstRate, "Enter a valid GST rate."},
      {v.openingStock.value_or(0), "Enter a valid opening stock."},
      {v.minimumStock, "Enter a valid minimum stock."},
  };
  for (const auto& [value, message] : fields) {
    if (!isShopValue(value)) throw StateError(QString::fromUtf8(message));
  }
}

void checkCreatePrices(const ProductValues& v) {
  const double openingStock = v.openingStock.value_or(0);
  // A selling price of -5 gets this message, while one of 0 passes here and fails the next test
  // with its own.
  if (v.salePrice < 0 || v.purchasePrice < 0 || v.gstRate < 0 || openingStock < 0 || v.minimumStock < 0) {
    throw StateError(QStringLiteral("Price and stock values cannot be negative."));
  }
  if (!(v.salePrice > 0)) throw StateError(QStringLiteral("Selling price must be greater than zero."));
}

// All four rules share one message, and the opening stock is not looked at.
void checkUpdatePrices(const ProductValues& v) {
  if (!(v.salePrice > 0) || v.purchasePrice < 0 || v.gstRate < 0 || v.minimumStock < 0) {
    throw StateError(QStringLiteral("Check price, GST, and minimum stock values."));
  }
}

}  // namespace

ValidatedProductValues validateProductValues(const ProductValues& values, ProductValidationMode mode) {
  const QString name = values.name.trimmed();
  const QString category = values.category.trimmed();
  const QString unit = values.unit.trimmed();
  const QString hsnCode = values.hsnCode.trimmed();
  const QString description = values.description.trimmed();
  const QString sku = values.sku.trimmed();
  const QString barcode = values.barcode.trimmed();

  // Lengths are those of the trimmed texts, so "A " has one character and is refused.
  if (name.size() < 2 || category.isEmpty() || unit.isEmpty()) {
    throw StateError(QStringLiteral("Enter product name, category, and unit."));
  }
  // The limits are inclusive: an HSN code of 8 characters passes, one of 9 fails.
  if (hsnCode.size() > 8 || description.size() > 1000 || sku.size() > 50 || barcode.size() > 50) {
    throw StateError(QStringLiteral("Check HSN, description, SKU, and barcode length."));
  }
  checkFinite(values);
  if (mode == ProductValidationMode::create) {
    checkCreatePrices(values);
  } else {
    checkUpdatePrices(values);
  }
  // Filled by position in the order of the struct's fields; category, name and unit are all plain
  // texts, so swapping them would still compile.
  return {presentOrNone(barcode), category, presentOrNone(description), presentOrNone(hsnCode), name,
          presentOrNone(sku),     unit};
}

StringMap cleanTemplateFields(const StringMap& fields) {
  StringMap cleaned;
  for (const auto& [rawKey, rawValue] : fields) {
    const QString key = rawKey.trimmed();
    const QString value = rawValue.trimmed();
    // An overlong key is dropped whole, since cutting it could make two keys alike; an overlong
    // value is only cut.
    if (key.isEmpty() || value.isEmpty() || key.size() > maxTemplateKeyLength) continue;
    cleaned.insert(key, value.left(maxTemplateValueLength));
  }
  return cleaned;
}

Json productPayload(const LocalProduct& p) {
  // Each key is set even when its optional text is absent, so the set of keys is the same for
  // every product.
  Json payload = Json::object();
  payload["productLocalId"] = json::fromText(p.localId);
  payload["name"] = json::fromText(p.name);
  payload["category"] = json::fromText(p.category);
  payload["hsnCode"] = json::fromOptionalText(p.hsnCode);
  payload["description"] = json::fromOptionalText(p.description);
  payload["sku"] = json::fromOptionalText(p.sku);
  payload["unit"] = json::fromText(p.unit);
  payload["salePrice"] = p.salePrice;
  payload["purchasePrice"] = p.purchasePrice;
  payload["gstRate"] = p.gstRate;
  payload["minimumStock"] = p.minimumStock;
  payload["barcode"] = json::fromOptionalText(p.barcode);
  payload["imagePath"] = json::fromOptionalText(p.imagePath);
  payload["templateFields"] = json::fromStringMap(p.templateFields);
  return payload;
}
