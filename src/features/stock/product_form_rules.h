#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include "core/business/business_template.h"
#include "core/offline/stock_list_item.h"
#include "core/offline/usecases/product_rules.h"

// One extra field a business template adds to the product dialog.
struct ProductTemplateField {
  QString key;  // under this key in the product's template fields
  QString label;
  QString helper;
  bool numeric = false;
  int lines = 1;
};

// The margin line under the prices: its text, and whether it warns (red) or not (green).
struct MarginBanner {
  QString text;
  bool warning = false;

  friend bool operator==(const MarginBanner&, const MarginBanner&) = default;
};

namespace product_form {

QStringList categories();
QStringList units();
QList<double> gstRates();
// "5%": the rate without needless decimals.
QString gstRateLabel(double rate);

QList<ProductTemplateField> productTemplateFields(BusinessTemplate businessTemplate);
QString templateSectionTitle(BusinessTemplate businessTemplate);

// The text trimmed and read as a decimal number; 0 when empty or not a number.
double readNumber(const QString& text);
// A stored number as the field shows it: every digit it holds, nothing rounded
// (12.75 shows "12.75", 13 shows "13").
QString numberText(double value);

// The name's first four capitals and digits (or "SKU"), "-" and the milliseconds in
// capital base 36.
QString generateSku(const QString& name, qint64 millisecondsSinceEpoch);

MarginBanner marginBanner(const QString& purchaseText, const QString& saleText);

}  // namespace product_form

// The product dialog's values and rules, without widgets. Editing starts from the
// product's stored values exactly, so a save that changes one field changes nothing else.
class ProductFormState {
 public:
  ProductFormState(BusinessTemplate businessTemplate, std::optional<StockListItem> product);

  bool isEdit() const { return product_.has_value(); }
  const std::optional<StockListItem>& product() const { return product_; }
  BusinessTemplate businessTemplate() const { return template_; }
  const QList<ProductTemplateField>& templateFields() const { return fields_; }

  // The fixed lists, with a stored value outside them offered as one more choice.
  QStringList categoryChoices() const;
  QStringList unitChoices() const;
  QList<double> gstRateChoices() const;

  QString name, category, hsnCode, description, sku, barcode, unit;
  QString salePrice, purchasePrice, openingStock, minimumStock;
  double gstRate = 0;
  std::optional<QString> imagePath;
  // By key, as typed. A std::map: the dialog's fields write through references to its
  // values, which no copy-on-write may move.
  std::map<QString, QString> templateValues;
  QString templateValue(const QString& key) const;
  std::optional<QString> errorText;

  // The first rule the input breaks, as its message; none when it passes.
  std::optional<QString> validate() const;
  // What a save hands back (call validate first).
  AddProductInput addInput() const;
  UpdateProductInput updateInput() const;
  // The template fields map: the template's fields that hold text, in its order, and
  // (when editing) the stored keys this template does not show, kept as stored.
  StringMap templateFieldsMap() const;

 private:
  BusinessTemplate template_;
  std::optional<StockListItem> product_;
  QList<ProductTemplateField> fields_;
};
