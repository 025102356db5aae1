/*
 * Checks the day labels and the inventory alerts on states built in memory, with no database.
 * Small helpers fill in the fields a case needs, and buildInventoryAlerts() turns the state, a
 * ready list of low items and a fixed time into rows. Most expectations compare whole lists, so
 * the order counts too: stock first, then products, then batches. The last test drives the
 * collector directly, in that same order, to show where it stops.
 */
#include <gtest/gtest.h>

#include "core/offline/usecases/inventory_alerts.h"
#include "core/support/text_routines.h"

namespace {

using Severity = InventoryAlertSeverity;

// Noon rather than midnight, so a date without a time lies half a day off and shows how part days
// are counted.
const DateTime now = DateTime::local(2025, 4, 1, 12, 0, 0);

TEST(DateLabel, PadsDayAndMonthAndWritesTheYearInFull) {
  EXPECT_EQ(dateLabel(DateTime::local(2025, 3, 5, 23, 59, 59)), "05-03-2025");
  EXPECT_EQ(dateLabel(DateTime::local(2024, 12, 31)), "31-12-2024");
  // Day and month are padded to two digits, but a year below 1000 gets no leading zero.
  EXPECT_EQ(dateLabel(DateTime::local(999, 1, 9)), "09-01-999");
  // A UTC value is labelled by its own calendar day: 20:00 UTC is already the next day in India.
  EXPECT_EQ(dateLabel(DateTime::utc(2025, 3, 5, 20, 0, 0)), "05-03-2025");
  // 20:00 UTC is 01:30 on the next day in India. The expected label needs a local time zone at
  // least four hours ahead of UTC.
  EXPECT_EQ(dateLabel(DateTime::utc(2025, 3, 5, 20, 0, 0).toLocal()), "06-03-2025");
}

StockListItem lowItem(const QString& name, double stock, double minimum, const QString& unit = "kg") {
  StockListItem item;
  item.name = name;
  item.currentStock = stock;
  item.minimumStock = minimum;
  item.unit = unit;
  return item;
}

LocalProduct productOf(const QString& id, const QString& name, StringMap fields = {}) {
  LocalProduct product;
  product.localId = id;
  product.name = name;
  product.templateFields = std::move(fields);
  return product;
}

OfflineDatabaseState stateOf(BusinessTemplate businessTemplate, QList<LocalProduct> products,
                             QList<LocalProductBatch> batches = {}) {
  OfflineDatabaseState state;
  state.businessProfile.businessTemplate = businessTemplate;
  state.products = std::move(products);
  state.productBatches = std::move(batches);
  return state;
}

// Five low items go in and four rows come out, so Tea is cut. Stock of zero or less is "Out of
// stock" even with a minimum of 0. Whole numbers print without decimals and others with two, as in
// -1.50.
TEST(InventoryAlerts, LowStockTitlesNumbersAndCap) {
  const QList<StockListItem> low = {lowItem("Oil", -1.5, 2), lowItem("Salt", 0, 0, "pack"),
                                    lowItem("Rice", 2.5, 5), lowItem("Dal", 3, 10.25), lowItem("Tea", 4, 5)};
  // Only Oil exists as a product, yet Salt, Rice and Dal get rows: the stock alerts rely on the
  // low list and do not look the items up in the state.
  const QList<InventoryAlertRow> alerts =
      buildInventoryAlerts(stateOf(BusinessTemplate::generalRetail, {productOf("p1", "Oil")}), low, now);
  const QList<InventoryAlertRow> expected = {
      {"Out of stock", "Oil: -1.50 kg left, minimum 2", Severity::danger},
      {"Out of stock", "Salt: 0 pack left, minimum 0", Severity::danger},
      {"Low stock", "Rice: 2.50 kg left, minimum 5", Severity::warning},
      {"Low stock", "Dal: 3 kg left, minimum 10.25", Severity::warning},
  };
  EXPECT_EQ(alerts, expected);
}

TEST(InventoryAlerts, MissingTemplateFieldsPerBusinessKind) {
  struct Case {
    BusinessTemplate businessTemplate;
    StringMap complete;
    QString title;
  };
  const QList<Case> cases = {
      {BusinessTemplate::garmentSizeColor, {{"size", "M"}, {"color", "Red"}}, "Variant details missing"},
      {BusinessTemplate::electronicsSerialWarranty,
       {{"serialNumber", "S1"}, {"warrantyMonths", "12"}},
       "Serial/warranty missing"},
      {BusinessTemplate::wholesaleDistributor,
       {{"cartonQuantity", "24"}, {"bulkUnit", "box"}},
       "Bulk details missing"},
      {BusinessTemplate::groceryKirana, {{"packSize", "1 kg"}}, "Pack size missing"},
      {BusinessTemplate::manufacturing, {{"productionBatch", "PB-1"}}, "Production batch missing"},
  };
  for (const Case& c : cases) {
    StringMap blankOne = c.complete;
    // insert() replaces the value of an existing key, so one field now holds just spaces. That
    // must count as missing, even where the other required field is filled.
    blankOne.insert(c.complete.keys().last(), "   ");
    QList<LocalProduct> products = {productOf("p0", "Complete", c.complete),
                                    productOf("p1", "Blank", blankOne)};
    // With Blank, six products are incomplete. Four are reported, Blank and Bare 2 to Bare 4,
    // while Complete takes up none of the four places.
    for (int i = 2; i < 7; ++i) products.append(productOf(QString("p%1").arg(i), QString("Bare %1").arg(i)));
    const QList<InventoryAlertRow> alerts =
        buildInventoryAlerts(stateOf(c.businessTemplate, products), {lowItem("Oil", 1, 2)}, now);
    ASSERT_EQ(alerts.size(), 5) << c.title.toStdString();  // one low stock, then at most 4 products
    EXPECT_EQ(alerts[0].title, "Low stock");
    EXPECT_EQ(alerts[1], (InventoryAlertRow{c.title, "Blank: complete category-specific stock fields.",
                                            Severity::info}));
    EXPECT_EQ(alerts[4].message, "Bare 4: complete category-specific stock fields.");
  }
}

// The product has no template fields at all, but these kinds of business require none, so the low
// stock row stands alone.
TEST(InventoryAlerts, PlainBusinessesGetOnlyLowStock) {
  for (BusinessTemplate t :
       {BusinessTemplate::generalRetail, BusinessTemplate::service, BusinessTemplate::customOther}) {
    const auto alerts =
        buildInventoryAlerts(stateOf(t, {productOf("p1", "Bare")}), {lowItem("Oil", 1, 2)}, now);
    EXPECT_EQ(alerts.size(), 1);
  }
}

TEST(InventoryAlerts, MedicineAndBatchExpiry) {
  const auto expiry = [](const QString& text) { return StringMap{{"expiryDate", text}}; };
  const DateTime in90 = now.addDays(90);
  // The cases sit on the limits. "05-03-2025" is not read as a date and counts as missing. Exactly
  // 90 days ahead is near, 91 is not. One hour ago is still 0 days left, while midnight of 31
  // March is more than a full day past and so expired.
  const QList<LocalProduct> products = {
      productOf("p1", "Day first", expiry("05-03-2025")),
      productOf("p2", "No field"),
      productOf("p3", "Ninety", expiry(in90.toIso8601())),
      productOf("p4", "Ninety one", expiry(now.addDays(91).toIso8601())),
      productOf("p5", "Yesterday", expiry("2025-03-31")),
      productOf("p6", "Hours ago", expiry(now.addSeconds(-3600).toIso8601())),
  };
  // B-2 names an unknown product, B-3 has no date and B-5 is 200 days away, so these three give no
  // row.
  const QList<LocalProductBatch> batches = {
      {"b1", "p3", "B-1", now.addDays(1), 5, LocalSyncStatus::pending},
      {"b2", "p-missing", "B-2", now.addDays(-5), 5, LocalSyncStatus::pending},
      {"b3", "p3", "B-3", std::nullopt, 5, LocalSyncStatus::pending},
      {"b4", "p4", "B-4", now.addDays(-2), 5, LocalSyncStatus::pending},
      {"b5", "p4", "B-5", now.addDays(200), 5, LocalSyncStatus::pending},
  };
  // Five product rows appear, so the limit of four products seen for the other kinds of business
  // does not hold for medicine.
  const QList<InventoryAlertRow> expected = {
      {"Expiry date missing", "Day first: add expiry for medicine stock.", Severity::warning},
      {"Expiry date missing", "No field: add expiry for medicine stock.", Severity::warning},
      {"Expiry near", "Ninety: 90 days left (" + dateLabel(in90) + ")", Severity::warning},
      {"Expired medicine", "Yesterday: expired (31-03-2025)", Severity::danger},
      {"Expiry near", "Hours ago: 0 days left (01-04-2025)", Severity::warning},
      {"Batch expiry near", "Ninety B-1: 1 days left", Severity::warning},
      {"Expired batch", "Ninety one B-4: expired", Severity::danger},
  };
  EXPECT_EQ(buildInventoryAlerts(stateOf(BusinessTemplate::medicalExpiry, products, batches), {}, now),
            expected);
}

TEST(InventoryAlerts, CollectorStopsAtItsLimit) {
  // With a limit of 3, two stock rows leave one place, which Syrup takes for its missing expiry
  // date. From then on wantsProducts() and wantsBatches() are false, and adding Tablet anyway
  // changes nothing.
  InventoryAlertCollector collector(BusinessTemplate::medicalExpiry, now, 3);
  collector.addLowStock({lowItem("Oil", 0, 1), lowItem("Rice", 1, 2)});
  EXPECT_TRUE(collector.wantsProducts());
  collector.addProduct("Syrup", {});
  EXPECT_FALSE(collector.wantsProducts());
  EXPECT_FALSE(collector.wantsBatches());
  collector.addProduct("Tablet", {});
  EXPECT_EQ(collector.alerts().size(), 3);
}

}  // namespace
