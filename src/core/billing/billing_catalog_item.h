#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_records.h"
#include "core/values/enum_names.h"
#include "core/values/string_map.h"

// What a cart line sells.
enum class BillingItemType { product, service };

template <>
struct EnumNames<BillingItemType> {
  static constexpr const char* typeName = "BillingItemType";
  static constexpr std::array<const char*, 2> names{"product", "service"};
};

// One billable item of the catalogue as the billing cart takes it.
struct BillingCatalogItem {
  QString id;
  QString name;
  QString category;
  std::optional<QString> hsnCode;
  QString unit;
  double price = 0;             // sale price or service rate, rupees per unit before tax
  double gstRate = 0;           // percent
  std::optional<double> stock;  // none: stock is not tracked (services)
  BillingItemType itemType = BillingItemType::product;
  StringMap templateFields;

  // A service bills at its rate, without tax, HSN code or stock.
  static BillingCatalogItem fromService(const LocalServiceItem& service) {
    return {service.localId,
            service.name,
            service.category,
            std::nullopt,
            QStringLiteral("service"),
            service.rate,
            0,
            std::nullopt,
            BillingItemType::service,
            {}};
  }

  friend bool operator==(const BillingCatalogItem&, const BillingCatalogItem&) = default;
};
