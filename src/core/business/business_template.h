#pragma once

#include <QList>
#include <QString>

#include "core/values/enum_names.h"

// The kind of business chosen at onboarding.
enum class BusinessType { retail, wholesale, distributor, service, manufacturing, other };

// The business template: decides labels, product fields, the catalogue kind and alerts.
enum class BusinessTemplate {
  generalRetail,
  groceryKirana,
  medicalExpiry,
  garmentSizeColor,
  electronicsSerialWarranty,
  wholesaleDistributor,
  service,
  manufacturing,
  customOther,
};

template <>
struct EnumNames<BusinessType> {
  static constexpr const char* typeName = "BusinessType";
  static constexpr std::array<const char*, 6> names{"retail",  "wholesale",     "distributor",
                                                    "service", "manufacturing", "other"};
};

template <>
struct EnumNames<BusinessTemplate> {
  static constexpr const char* typeName = "BusinessTemplate";
  static constexpr std::array<const char*, 9> names{"generalRetail",
                                                    "groceryKirana",
                                                    "medicalExpiry",
                                                    "garmentSizeColor",
                                                    "electronicsSerialWarranty",
                                                    "wholesaleDistributor",
                                                    "service",
                                                    "manufacturing",
                                                    "customOther"};
};

// Exact, case-sensitive member names; anything else gives `other`.
BusinessType businessTypeFromName(const QString& name);
// Exact, case-sensitive member names; anything else gives `customOther`.
BusinessTemplate businessTemplateFromName(const QString& name);

namespace BusinessTemplateDetails {

// The label screens show for a template ("Grocery / Kirana").
QString label(BusinessTemplate businessTemplate);
// The field labels a template brings, in order; a new list on every call.
QList<QString> visibleFields(BusinessTemplate businessTemplate);

}  // namespace BusinessTemplateDetails
