/*
 * Turns stock items, products and batches into alert rows, all appended to one list, so the order
 * of the calls is the order of the result. The business template given to the constructor decides
 * what follows the low-stock rows: for medicalExpiry, dates are compared with one fixed now; for a
 * template with a missing-field rule, blank fields are reported; for the rest nothing is added.
 * buildInventoryAlerts runs the loops and asks wantsProducts and wantsBatches when to stop.
 * addProduct and addBatch ask again, so a surplus call adds nothing.
 */
#include "core/offline/usecases/inventory_alerts.h"

#include <QHash>

#include <algorithm>

#include <cmath>

#include "core/support/format_routines.h"
#include "core/support/text_routines.h"

namespace {

// A fixed 24-hour day, so day counts measure elapsed time and not calendar dates.
constexpr qint64 microsecondsPerDay = 86'400'000'000LL;

InventoryAlertRow lowStockAlert(const StockListItem& item) {
  // The minimum is not compared here, so the caller must pass items that are already known to be
  // low. Zero and negative stock both count as out of stock.
  const bool outOfStock = item.currentStock <= 0;
  // The multi-argument arg fills all places in one pass, so a name that itself contains "%2" stays
  // as it is.
  return {outOfStock ? QStringLiteral("Out of stock") : QStringLiteral("Low stock"),
          QStringLiteral("%1: %2 %3 left, minimum %4")
              .arg(item.name, quantityText(item.currentStock), item.unit, quantityText(item.minimumStock)),
          outOfStock ? InventoryAlertSeverity::danger : InventoryAlertSeverity::warning};
}

struct MissingFieldRule {
  QList<QString> keys;
  QString title;
};

// The template fields each kind of business should fill; none for the others.
std::optional<MissingFieldRule> missingFieldRuleOf(BusinessTemplate businessTemplate) {
  switch (businessTemplate) {
    case BusinessTemplate::garmentSizeColor:
      return MissingFieldRule{{"size", "color"}, "Variant details missing"};
    case BusinessTemplate::electronicsSerialWarranty:
      return MissingFieldRule{{"serialNumber", "warrantyMonths"}, "Serial/warranty missing"};
    case BusinessTemplate::wholesaleDistributor:
      return MissingFieldRule{{"cartonQuantity", "bulkUnit"}, "Bulk details missing"};
    case BusinessTemplate::groceryKirana: return MissingFieldRule{{"packSize"}, "Pack size missing"};
    case BusinessTemplate::manufacturing:
      return MissingFieldRule{{"productionBatch"}, "Production batch missing"};
    // medicalExpiry lands here too; addProduct checks its expiry date instead of a field list.
    default: return std::nullopt;
  }
}

// One blank value is enough, even if it holds spaces; with no keys the answer is false.
bool missesAny(const StringMap& fields, const QList<QString>& keys) {
  return std::any_of(keys.cbegin(), keys.cend(),
                     [&](const QString& key) { return fields.value(key).trimmed().isEmpty(); });
}

}  // namespace

qint64 daysLeftUntil(const DateTime& expiry, const DateTime& now) {
  // Integer division gives 1 for an expiry 30 hours ahead, 0 for one 20 hours ago and -1 for one
  // 30 hours ago, so the result turns negative a full 24 hours after the expiry time.
  return (expiry.microsecondsSinceEpoch() - now.microsecondsSinceEpoch()) / microsecondsPerDay;
}

InventoryAlertCollector::InventoryAlertCollector(BusinessTemplate businessTemplate, DateTime now,
                                                 qsizetype limit)
    : template_(businessTemplate), now_(now), limit_(limit) {
  // Without a rule requiredFields_ stays empty, which is how wantsProducts knows there is nothing
  // to check.
  if (const std::optional<MissingFieldRule> rule = missingFieldRuleOf(businessTemplate)) {
    requiredFields_ = rule->keys;
    missingFieldTitle_ = rule->title;
  }
}

void InventoryAlertCollector::add(InventoryAlertRow alert) {
  if (!full()) alerts_.append(std::move(alert));
}

void InventoryAlertCollector::addLowStock(const QList<StockListItem>& lowStockItems) {
  for (qsizetype i = 0; i < std::min(lowStockItems.size(), lowStockLimit); ++i)
    add(lowStockAlert(lowStockItems[i]));
}

bool InventoryAlertCollector::wantsProducts() const {
  if (full()) return false;
  // Must come before the requiredFields_ test: medicalExpiry has no rule, so its empty list would
  // otherwise end the product loop at once. The limit of 4 does not apply to it.
  if (template_ == BusinessTemplate::medicalExpiry) return true;
  return !requiredFields_.isEmpty() && missingFieldAlerts_ < missingFieldLimit;
}

void InventoryAlertCollector::addProduct(const QString& name, const StringMap& templateFields) {
  if (!wantsProducts()) return;
  if (template_ != BusinessTemplate::medicalExpiry) {
    if (!missesAny(templateFields, requiredFields_)) return;
    // wantsProducts has just shown that there is room, so the row below is really added and the
    // count matches the rows. A product missing both its fields counts once.
    ++missingFieldAlerts_;
    add({missingFieldTitle_, name + QStringLiteral(": complete category-specific stock fields."),
         InventoryAlertSeverity::info});
    return;
  }
  const std::optional<DateTime> expiry =
      DateTime::parseIso8601(templateFields.value(QStringLiteral("expiryDate")));
  if (!expiry) {
    add({QStringLiteral("Expiry date missing"), name + QStringLiteral(": add expiry for medicine stock."),
         InventoryAlertSeverity::warning});
    return;
  }
  const qint64 days = daysLeftUntil(*expiry, now_);
  // With the fraction dropped, 90 days and 23 hours still gives an alert, while 91 days gives
  // none.
  if (days > expiryAlertDays) return;
  if (days >= 0) {
    add({QStringLiteral("Expiry near"),
         QStringLiteral("%1: %2 days left (%3)").arg(name, QString::number(days), dateLabel(*expiry)),
         InventoryAlertSeverity::warning});
  } else {
    add({QStringLiteral("Expired medicine"), QStringLiteral("%1: expired (%2)").arg(name, dateLabel(*expiry)),
         InventoryAlertSeverity::danger});
  }
}

bool InventoryAlertCollector::wantsBatches() const {
  return template_ == BusinessTemplate::medicalExpiry && !full();
}

void InventoryAlertCollector::addBatch(const QString& productName, const QString& batchNumber,
                                       const std::optional<DateTime>& expiryDate) {
  if (!wantsBatches() || !expiryDate) return;
  const qint64 days = daysLeftUntil(*expiryDate, now_);
  if (days > expiryAlertDays) return;
  if (days >= 0) {
    add({QStringLiteral("Batch expiry near"),
         QStringLiteral("%1 %2: %3 days left").arg(productName, batchNumber, QString::number(days)),
         InventoryAlertSeverity::warning});
  } else {
    add({QStringLiteral("Expired batch"), QStringLiteral("%1 %2: expired").arg(productName, batchNumber),
         InventoryAlertSeverity::danger});
  }
}

QList<InventoryAlertRow> buildInventoryAlerts(const OfflineDatabaseState& reportState,
                                              const QList<StockListItem>& lowStockItems,
                                              const DateTime& now) {
  InventoryAlertCollector collector(reportState.businessProfile.businessTemplate, now);
  collector.addLowStock(lowStockItems);
  for (const LocalProduct& product : reportState.products) {
    if (!collector.wantsProducts()) break;
    collector.addProduct(product.name, product.templateFields);
  }
  // Other templates leave here, before the name table is built.
  if (!collector.wantsBatches()) return collector.alerts();
  QHash<QString, QString> namesById;
  for (const LocalProduct& product : reportState.products) namesById.insert(product.localId, product.name);
  for (const LocalProductBatch& batch : reportState.productBatches) {
    const auto name = namesById.constFind(batch.productLocalId);
    if (name != namesById.constEnd()) collector.addBatch(*name, batch.batchNumber, batch.expiryDate);
  }
  return collector.alerts();
}
