/*
 * Looks up business types and templates by name and supplies the texts shown for each template.
 * Both lookups hand over to enumFromName, which works from the name tables in the header, while
 * label and visibleFields are switches over the template. They share no state, so calls may come
 * in any order. A new template needs its enum member, its entry in the names table and a case in
 * both switches.
 */
#include "core/business/business_template.h"

// The second argument is the fallback: "Retail" with a capital gives `other`, and the caller gets
// no sign that the name was unknown.
BusinessType businessTypeFromName(const QString& name) { return enumFromName(name, BusinessType::other); }

// Takes member names, not labels: "generalRetail" is found, but the label text "General Retail"
// gives customOther.
BusinessTemplate businessTemplateFromName(const QString& name) {
  return enumFromName(name, BusinessTemplate::customOther);
}

namespace BusinessTemplateDetails {

QString label(BusinessTemplate businessTemplate) {
  // There is no default case, so a compiler that checks switches can point out a template added
  // without a label.
  switch (businessTemplate) {
    case BusinessTemplate::generalRetail: return QStringLiteral("General Retail");
    case BusinessTemplate::groceryKirana: return QStringLiteral("Grocery / Kirana");
    case BusinessTemplate::medicalExpiry: return QStringLiteral("Medical / Expiry");
    case BusinessTemplate::garmentSizeColor: return QStringLiteral("Garment / Size-Color");
    case BusinessTemplate::electronicsSerialWarranty: return QStringLiteral("Electronics / Serial-Warranty");
    case BusinessTemplate::wholesaleDistributor: return QStringLiteral("Wholesale / Distributor");
    case BusinessTemplate::service: return QStringLiteral("Service");
    case BusinessTemplate::manufacturing: return QStringLiteral("Manufacturing");
    case BusinessTemplate::customOther: return QStringLiteral("Custom / Other");
  }
  // Reached only by a value outside the named members, such as one cast from an integer.
  return QString();
}

QList<QString> visibleFields(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::generalRetail:
    // Shares the general retail list, so a change to that list also changes the custom template.
    case BusinessTemplate::customOther:
      return {QStringLiteral("Product"), QStringLiteral("Price"), QStringLiteral("Stock"),
              QStringLiteral("Barcode"), QStringLiteral("Customer")};
    case BusinessTemplate::groceryKirana:
      return {QStringLiteral("Unit"), QStringLiteral("Pack size"), QStringLiteral("MRP"),
              QStringLiteral("Barcode"), QStringLiteral("Optional expiry")};
    case BusinessTemplate::medicalExpiry:
      return {QStringLiteral("Batch"), QStringLiteral("Expiry"), QStringLiteral("Manufacturer"),
              QStringLiteral("MRP"), QStringLiteral("Composition")};
    case BusinessTemplate::garmentSizeColor:
      return {QStringLiteral("Size"), QStringLiteral("Color"), QStringLiteral("Brand"),
              QStringLiteral("Design"), QStringLiteral("Photo")};
    case BusinessTemplate::electronicsSerialWarranty:
      // Lists differ in length, four entries here and three for manufacturing, so callers must go
      // by the list's size.
      return {QStringLiteral("Brand"), QStringLiteral("Model"), QStringLiteral("Serial/IMEI"),
              QStringLiteral("Warranty")};
    case BusinessTemplate::wholesaleDistributor:
      return {QStringLiteral("Carton"), QStringLiteral("Bulk unit"), QStringLiteral("GST/HSN"),
              QStringLiteral("Customer price"), QStringLiteral("Credit")};
    case BusinessTemplate::service:
      return {QStringLiteral("Service"), QStringLiteral("Client"), QStringLiteral("Quotation"),
              QStringLiteral("Job date"), QStringLiteral("Payment")};
    case BusinessTemplate::manufacturing:
      return {QStringLiteral("Raw material"), QStringLiteral("Finished goods"),
              QStringLiteral("Production batch")};
  }
  return {};
}

}  // namespace BusinessTemplateDetails
