/*
 * Turns a stock row and the shop's business template into the texts, statuses and action choices
 * that stock screens display, and a typed adjustment into a signed quantity with one reason
 * string. The functions work from their arguments and share no state beyond a constant label
 * table. Reasons make a round trip: reasonWithNotes() joins a code and its notes with a colon, and
 * reasonLabel() splits such a string again for display. The functions that depend on the template
 * switch over it and fall back to SKU wording for templates without details of their own.
 */
#include "features/stock/stock_rules.h"

#include <QHash>

#include <cmath>

#include "core/support/format_routines.h"
#include "features/stock/product_form_rules.h"

namespace stock_rules {

bool isLow(const StockListItem& item) { return item.currentStock <= item.minimumStock; }
bool isOut(const StockListItem& item) { return item.currentStock <= 0; }

// Out is tested first because an item can meet both tests: stock 0 with minimum 5 is out, stock 5
// with minimum 5 is low, and stock 6 is in stock.
StockStatus statusOf(const StockListItem& item) {
  if (isOut(item)) return StockStatus::out;
  if (isLow(item)) return StockStatus::low;
  return StockStatus::inStock;
}

// The switch has no default, so a compiler that checks enum switches can point at a status added
// later without a text.
QString statusText(StockStatus status) {
  switch (status) {
    case StockStatus::out: return QStringLiteral("Out of stock");
    case StockStatus::low: return QStringLiteral("Low stock");
    case StockStatus::inStock: break;
  }
  return QStringLiteral("In stock");
}

QList<StockAction> actions() {
  return {StockAction::add, StockAction::reduce, StockAction::history, StockAction::edit};
}

QString actionLabel(StockAction action) {
  switch (action) {
    case StockAction::add: return QStringLiteral("Add stock");
    case StockAction::reduce: return QStringLiteral("Reduce stock");
    case StockAction::history: return QStringLiteral("History");
    case StockAction::edit: break;
  }
  return QStringLiteral("Edit product");
}

QString actionIcon(StockAction action) {
  switch (action) {
    case StockAction::add: return QStringLiteral("add_circle_outline");
    case StockAction::reduce: return QStringLiteral("remove_circle_outline");
    case StockAction::history: return QStringLiteral("history");
    case StockAction::edit: break;
  }
  return QStringLiteral("edit");
}

namespace {

struct SummaryPart {
  QString key;
  QString prefix;
  QString suffix;
};

// Lists the templateFields keys to show, in display order, with the text set around each value. An
// empty list makes templateSummary() use the SKU.
QList<SummaryPart> summaryParts(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::garmentSizeColor: return {{"size", "", ""}, {"color", "", ""}, {"brand", "", ""}};
    case BusinessTemplate::medicalExpiry:
      return {{"batchNumber", "", ""}, {"expiryDate", "Exp ", ""}, {"mrp", "MRP ", ""}};
    case BusinessTemplate::electronicsSerialWarranty:
      return {{"brand", "", ""}, {"model", "", ""}, {"warrantyMonths", "", "m warranty"}};
    case BusinessTemplate::wholesaleDistributor:
      return {{"cartonQuantity", "", " per carton"}, {"bulkUnit", "", ""}, {"customerPrice", "CP ", ""}};
    case BusinessTemplate::manufacturing: return {{"productionBatch", "", ""}, {"rawMaterial", "", ""}};
    case BusinessTemplate::groceryKirana:
      return {{"packSize", "", ""}, {"mrp", "MRP ", ""}, {"expiryDate", "Exp ", ""}};
    case BusinessTemplate::service:
    case BusinessTemplate::generalRetail:
    case BusinessTemplate::customOther: break;
  }
  return {};
}

}  // namespace

// Separate from summaryParts(), so a template that gains details of its own needs a case in both
// switches.
QString templateColumnTitle(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::garmentSizeColor: return QStringLiteral("Size / color");
    case BusinessTemplate::medicalExpiry: return QStringLiteral("Batch / expiry");
    case BusinessTemplate::electronicsSerialWarranty: return QStringLiteral("Serial / warranty");
    case BusinessTemplate::wholesaleDistributor: return QStringLiteral("Bulk details");
    case BusinessTemplate::manufacturing: return QStringLiteral("Batch");
    case BusinessTemplate::groceryKirana: return QStringLiteral("Pack / expiry");
    case BusinessTemplate::service:
    case BusinessTemplate::generalRetail:
    case BusinessTemplate::customOther: break;
  }
  return QStringLiteral("SKU / details");
}

// A grocery item with packSize "1 kg", mrp "50" and no expiryDate gives "1 kg / MRP 50".
QString templateSummary(const StockListItem& item, BusinessTemplate businessTemplate) {
  QStringList shown;
  for (const SummaryPart& part : summaryParts(businessTemplate)) {
    // Skips a missing key before the prefix is added, or a product without that field would show a
    // bare "MRP".
    if (!item.templateFields.contains(part.key)) continue;
    const QString text = (part.prefix + item.templateFields.value(part.key) + part.suffix).trimmed();
    if (!text.isEmpty()) shown << text;
  }
  if (!shown.isEmpty()) return shown.join(QStringLiteral(" / "));
  const QString sku = item.sku.value_or(QString()).trimmed();
  return sku.isEmpty() ? QStringLiteral("-") : sku;
}

QString tileLine(const StockListItem& item, BusinessTemplate businessTemplate) {
  const QStringList parts{item.category, templateSummary(item, businessTemplate),
                          money(item.salePrice) + QStringLiteral(" sell"),
                          QStringLiteral("Min ") + quantityText(item.minimumStock)};
  QStringList shown;
  // Only the category can be empty here, since the summary falls back to "-" and the last two
  // parts carry fixed words. Dropping it avoids a leading " - ".
  for (const QString& part : parts) {
    if (!part.isEmpty()) shown << part;
  }
  return shown.join(QStringLiteral(" - "));
}

// These codes go into the stored reason, so each one needs its entry in the table of
// reasonLabel().
QStringList adjustmentReasons() {
  return {QStringLiteral("purchase"), QStringLiteral("customerReturn"), QStringLiteral("damage"),
          QStringLiteral("countCorrection"), QStringLiteral("other")};
}

QString reasonLabel(const QString& storedReason) {
  static const QHash<QString, QString> labels{
      {"stock_in", "Stock in"},
      {"stock_out", "Stock out"},
      {"purchase", "Purchase"},
      {"customerReturn", "Customer Return"},
      {"damage", "Damage"},
      {"countCorrection", "Count Correction"},
      {"other", "Other"},
      {"return_in", "Customer return"},
      {"return_out", "Supplier return"},
      {"correction", "Correction"},
      {"opening", "Opening stock"},
      {"sale", "Sale"},
  };
  // Splits at the first colon only, so notes may hold colons themselves: "damage: box: torn" gives
  // the code "damage" and the notes "box: torn".
  const qsizetype colon = storedReason.indexOf(QLatin1Char(':'));
  const QString code = (colon < 0 ? storedReason : storedReason.left(colon)).trimmed();
  const QString notes = colon < 0 ? QString() : storedReason.mid(colon + 1).trimmed();
  QString label = labels.value(code);
  // A code outside the table stays readable: "manual_fix" becomes "manual fix".
  if (label.isNull()) label = QString(code).replace(QLatin1Char('_'), QLatin1Char(' '));
  return notes.isEmpty() ? label : label + QStringLiteral(": ") + notes;
}

// Day, month, hour and minute are padded to two digits: 5 March 2024, 9:07 reads "05-03-2024
// 09:07".
QString historyTimeText(const DateTime& time) {
  const DateTime local = time.toLocal();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(local.day(), 2, 10, QLatin1Char('0'))
      .arg(local.month(), 2, 10, QLatin1Char('0'))
      .arg(local.year())
      .arg(local.hour(), 2, 10, QLatin1Char('0'))
      .arg(local.minute(), 2, 10, QLatin1Char('0'));
}

// Zero takes the plus sign too; the minus of a negative quantity comes from quantityText().
QString historyQuantityText(double quantity) {
  return (quantity >= 0 ? QStringLiteral("+") : QString()) + quantityText(quantity);
}

}  // namespace stock_rules

// Notes of blanks alone add nothing, so the reason stays a plain code without a trailing colon.
QString StockAdjustmentDraft::reasonWithNotes() const {
  const QString trimmed = notes.trimmed();
  return trimmed.isEmpty() ? reason : reason + QStringLiteral(": ") + trimmed;
}

// With reduce set, "2.5" becomes -2.5. Notes are kept untrimmed here because reasonWithNotes()
// trims them.
StockAdjustmentDraft StockAdjustmentDraft::fromInput(const QString& quantityText, bool reduce,
                                                     const QString& reason, const QString& notes) {
  const double quantity = product_form::readNumber(quantityText);
  return {reduce ? -quantity : quantity, reason, notes};
}
