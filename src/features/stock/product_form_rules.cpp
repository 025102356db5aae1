/*
 * Holds the rules behind the product form: the choice lists, the extra fields of a business
 * template, the conversion between text and numbers, and the form's state. ProductFormState starts
 * from defaults or a stored product and keeps prices and quantities as text while they are edited.
 * validate() is meant to pass before addInput() or updateInput() is called, because these convert
 * without checking and readNumber turns unreadable text into 0. Template fields are fixed at
 * construction and drive loading, validation and output alike.
 */
#include "features/stock/product_form_rules.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/support/format_routines.h"

namespace product_form {

// The first entry is the default category of a new product, so the list must not be empty and its
// order matters. The same holds for units().
QStringList categories() {
  return {"Grocery",  "Electronics", "Clothing",        "Medicine",
          "Hardware", "Stationery",  "Food & Beverage", "Other"};
}

QStringList units() { return {"piece", "kg", "litre", "box", "metre", "dozen"}; }

QList<double> gstRates() { return {0, 5, 12, 18, 28}; }

QString gstRateLabel(double rate) { return numberText(rate) + QLatin1Char('%'); }

// Entries give key, label, helper text, numeric flag and line count. The key is what a product's
// values are stored under, so renaming one would stop stored values from showing. Templates that
// share a key, such as "mrp", show the same stored value.
QList<ProductTemplateField> productTemplateFields(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::garmentSizeColor:
      return {{"size", "Size"}, {"color", "Color"}, {"brand", "Brand"}, {"design", "Design"}};
    case BusinessTemplate::medicalExpiry:
      return {{"batchNumber", "Batch number"},
              {"expiryDate", "Expiry date", "Use YYYY-MM-DD for expiry alerts."},
              {"manufacturer", "Manufacturer"},
              {"mrp", "MRP", "", true},
              {"composition", "Composition", "", false, 2}};
    case BusinessTemplate::electronicsSerialWarranty:
      return {{"brand", "Brand"},
              {"model", "Model"},
              {"serialNumber", "Serial / IMEI"},
              {"warrantyMonths", "Warranty months", "", true}};
    case BusinessTemplate::wholesaleDistributor:
      return {{"cartonQuantity", "Carton quantity", "", true},
              {"bulkUnit", "Bulk unit"},
              {"customerPrice", "Customer price", "", true},
              {"packSize", "Pack size"}};
    case BusinessTemplate::manufacturing:
      return {{"rawMaterial", "Raw material"},
              {"finishedGood", "Finished good"},
              {"productionBatch", "Production batch"}};
    case BusinessTemplate::groceryKirana:
      return {{"packSize", "Pack size"},
              {"mrp", "MRP", "", true},
              {"expiryDate", "Expiry date", "Optional for packaged food."}};
    case BusinessTemplate::generalRetail:
    case BusinessTemplate::customOther:
    case BusinessTemplate::service: break;
  }
  return {};
}

// Has to be kept in step with productTemplateFields: the templates without a title here are the
// ones without fields there.
QString templateSectionTitle(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::garmentSizeColor: return QStringLiteral("Garment details");
    case BusinessTemplate::medicalExpiry: return QStringLiteral("Medicine details");
    case BusinessTemplate::electronicsSerialWarranty: return QStringLiteral("Electronics details");
    case BusinessTemplate::wholesaleDistributor: return QStringLiteral("Wholesale details");
    case BusinessTemplate::manufacturing: return QStringLiteral("Manufacturing details");
    case BusinessTemplate::groceryKirana: return QStringLiteral("Grocery details");
    case BusinessTemplate::generalRetail:
    case BusinessTemplate::customOther:
    case BusinessTemplate::service: break;
  }
  return {};
}

// Reads trimmed text as a number and falls back to 0 for anything else: " 12.5 " gives 12.5, while
// "", "1,200", "nan" and "inf" give 0.
double readNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

// Writes the shortest digits that read back as the same value, without an exponent: 12.5 gives
// "12.5". The zero test also turns negative zero into "0".
QString numberText(double value) {
  if (value == 0) return QStringLiteral("0");
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Joins up to four letters or digits of the name to the time in base 36: "tv 42" at 1000 ms gives
// "TV42-RS". Upper-casing comes first because the pattern removes lower-case letters. A name
// without A-Z or 0-9 gets the prefix "SKU". Uniqueness is not checked here.
QString generateSku(const QString& name, qint64 millisecondsSinceEpoch) {
  static const QRegularExpression notAlphanumeric(QStringLiteral("[^A-Z0-9]+"));
  const QString letters = name.trimmed().toUpper().remove(notAlphanumeric);
  const QString prefix = letters.isEmpty() ? QStringLiteral("SKU") : letters.left(4);
  return prefix + QLatin1Char('-') + QString::number(millisecondsSinceEpoch, 36).toUpper();
}

// The percentage is relative to the purchase price: buying at 80 and selling at 100 gives 25.0%. A
// selling price equal to the purchase price already warns. A warning implies that both prices are
// above zero, so it never appears with the hint text.
MarginBanner marginBanner(const QString& purchaseText, const QString& saleText) {
  const double purchase = readNumber(purchaseText);
  const double sale = readNumber(saleText);
  const double percent = purchase > 0 ? (sale - purchase) / purchase * 100 : 0;
  MarginBanner banner;
  banner.text = purchase > 0 && sale > 0
                    ? QStringLiteral("Estimated margin: ") + money(sale - purchase) + QStringLiteral(" (") +
                          QString::number(percent, 'f', 1) + QStringLiteral("%)")
                    : QStringLiteral("Margin will appear after price entry");
  banner.warning = sale > 0 && sale <= purchase;
  return banner;
}

}  // namespace product_form

ProductFormState::ProductFormState(BusinessTemplate businessTemplate, std::optional<StockListItem> product)
    : template_(businessTemplate),
      product_(std::move(product)),
      fields_(product_form::productTemplateFields(businessTemplate)) {
  category = product_form::categories().constFirst();
  unit = product_form::units().constFirst();
  minimumStock = QStringLiteral("0");
  for (const ProductTemplateField& field : fields_) templateValues[field.key] = QString();
  if (!product_) return;
  // Reads from product_, as the parameter has been moved from. The values below overwrite the
  // defaults set above.
  const StockListItem& item = *product_;
  name = item.name;
  hsnCode = item.hsnCode.value_or(QString());
  description = item.description.value_or(QString());
  sku = item.sku.value_or(QString());
  barcode = item.barcode.value_or(QString());
  // Stored values are shown as they are; a value outside a fixed list is offered as a
  // choice of its own rather than replaced.
  salePrice = product_form::numberText(item.salePrice);
  purchasePrice = product_form::numberText(item.purchasePrice);
  minimumStock = product_form::numberText(item.minimumStock);
  category = item.category;
  unit = item.unit;
  gstRate = item.gstRate;
  imagePath = item.imagePath;
  for (const ProductTemplateField& field : fields_)
    templateValues[field.key] = item.templateFields.value(field.key);
}

// Adds the stored category and not the current selection, so the user can switch away from an
// unlisted one and back again.
QStringList ProductFormState::categoryChoices() const {
  QStringList choices = product_form::categories();
  if (product_ && !choices.contains(product_->category)) choices.append(product_->category);
  return choices;
}

QStringList ProductFormState::unitChoices() const {
  QStringList choices = product_form::units();
  if (product_ && !choices.contains(product_->unit)) choices.append(product_->unit);
  return choices;
}

QList<double> ProductFormState::gstRateChoices() const {
  QList<double> choices = product_form::gstRates();
  if (product_ && !choices.contains(product_->gstRate)) choices.append(product_->gstRate);
  return choices;
}

QString ProductFormState::templateValue(const QString& key) const {
  const auto found = templateValues.find(key);
  return found == templateValues.end() ? QString() : found->second;
}

// Returns the message of the first rule that fails, or nothing when all pass. Lengths are measured
// after trimming, so " A " is too short a name. An empty selling price reads as 0 and is refused,
// while an empty purchase price passes.
std::optional<QString> ProductFormState::validate() const {
  using product_form::readNumber;
  if (name.trimmed().size() < 2) return QStringLiteral("Enter at least 2 characters in product name.");
  if (hsnCode.trimmed().size() > 8) return QStringLiteral("HSN code cannot be more than 8 characters.");
  if (description.trimmed().size() > 1000)
    return QStringLiteral("Description cannot be more than 1000 characters.");
  if (sku.trimmed().size() > 50 || barcode.trimmed().size() > 50)
    return QStringLiteral("SKU and barcode cannot be more than 50 characters.");
  if (readNumber(salePrice) <= 0) return QStringLiteral("Selling price must be greater than zero.");
  const QString negative = QStringLiteral("Price and stock values cannot be negative.");
  if (readNumber(purchasePrice) < 0) return negative;
  if (!isEdit() && readNumber(openingStock) < 0) return negative;
  if (readNumber(minimumStock) < 0) return negative;
  for (const ProductTemplateField& field : fields_) {
    const QString value = templateValue(field.key).trimmed();
    if (value.size() > 120) return field.label + QStringLiteral(" cannot be more than 120 characters.");
    if (field.numeric && !value.isEmpty() && readNumber(value) < 0)
      return field.label + QStringLiteral(" cannot be negative.");
  }
  return std::nullopt;
}

// Blank fields are left out, so clearing a shown field drops its key. If a garment product holds
// size "M" and mrp "50" and the size is cleared, the result is mrp "50" alone: the mrp is carried
// over because that template does not show it.
StringMap ProductFormState::templateFieldsMap() const {
  StringMap map;
  for (const ProductTemplateField& field : fields_) {
    const QString value = templateValue(field.key).trimmed();
    if (!value.isEmpty()) map.insert(field.key, value);
  }
  if (!product_) return map;
  // Keys this template does not show (another template's, the cloud's, an import's)
  // are not the form's to drop.
  for (const auto& [key, value] : product_->templateFields) {
    const bool shown = std::any_of(fields_.cbegin(), fields_.cend(),
                                   [&](const ProductTemplateField& field) { return field.key == key; });
    if (!shown) map.insert(key, value);
  }
  return map;
}

// The values are matched to the struct by position, so their order must follow its declaration.
// Text goes out as typed, apart from the trimmed template values.
AddProductInput ProductFormState::addInput() const {
  using product_form::readNumber;
  return {name,
          category,
          hsnCode,
          description,
          sku,
          barcode,
          unit,
          readNumber(salePrice),
          readNumber(purchasePrice),
          gstRate,
          readNumber(openingStock),
          readNumber(minimumStock),
          imagePath,
          templateFieldsMap()};
}

// Leaves out the opening stock, so an edit cannot change it. Without a product the id is empty.
UpdateProductInput ProductFormState::updateInput() const {
  using product_form::readNumber;
  return {product_ ? product_->id : QString(),
          name,
          category,
          hsnCode,
          description,
          sku,
          barcode,
          unit,
          readNumber(salePrice),
          readNumber(purchasePrice),
          gstRate,
          readNumber(minimumStock),
          imagePath,
          templateFieldsMap()};
}
