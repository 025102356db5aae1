/*
 * Proves the dashboard figures in two ways: against sums worked out by hand from a small set of
 * stored rows, and against a second computation that has nothing kept from earlier reports. Tests
 * that rewrite state call save() before report(); others change single rows through sell(), run()
 * or plain SQL between two reports. Step order matters within a test, because later expectations
 * build on rows that earlier steps changed and on figures an earlier report kept. The table tests
 * near the end use amounts whose sum depends on the order of adding, so they check that order too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/support/text_routines.h"
#include "core/values/state_error.h"
#include "report_business.h"

namespace {

using Severity = InventoryAlertSeverity;

// The clock stands at 1 April 2025 12:00; the range is March plus 1 April.
class DashboardReportTest : public ::testing::Test, protected ReportBusiness {};

TEST_F(DashboardReportTest, EveryFigureOfARangeMatchesTheHandComputation) {
  const DashboardReport r = report(start, end);
  EXPECT_DOUBLE_EQ(r.totalSales, 350);  // 100 + 200 + 50 (the voided invoice counts)
  EXPECT_DOUBLE_EQ(r.todaySales, 50);
  EXPECT_DOUBLE_EQ(r.creditSales, 200);
  EXPECT_DOUBLE_EQ(r.collected, 175);    // 100 + 25 + 50
  EXPECT_DOUBLE_EQ(r.expenses, 1300);    // 1000 + 250.5 + 49.5
  EXPECT_DOUBLE_EQ(r.costOfGoods, 150);  // Bread 6 x 20 + Apple 3 x 10 + Repair 0
  EXPECT_DOUBLE_EQ(r.totalOutstanding, 350.5);
  EXPECT_EQ(r.invoiceCount, 3);
  EXPECT_EQ(r.productCount, 2);
  EXPECT_EQ(r.lowStockCount, 1);
  // Profit starts from what was sold, not from what was collected: 350 - 150 cost of goods - 1300
  // expenses = -1100. Starting from the 175 collected would give -1275.
  EXPECT_DOUBLE_EQ(r.netProfit(), -1100);
  EXPECT_NEAR(r.profitMarginPercent(), -1100.0 / 350 * 100, 1e-9);
  // Rows are ordered by amount, highest first, and the three amounts add up to the sales total:
  // 190 + 110 + 50 = 350.
  EXPECT_EQ(r.topItems, (QList<TopItemRow>{{"Bread", 6, 190}, {"Apple", 3, 110}, {"Repair", 1, 50}}));
  EXPECT_EQ(r.dailySales,
            (QList<DailySalesRow>{{"01-03-2025", 100}, {"15-03-2025", 200}, {"01-04-2025", 50}}));
  // The newest invoice comes first here, while the daily sales above run oldest first. The two
  // lists must not share one sort direction.
  EXPECT_EQ(r.recentInvoices, (QList<ReportInvoiceRow>{{"INV-inv-c", "Bina", 50, at(4, 1, 9)},
                                                       {"INV-inv-b", "Bina", 200, at(3, 15, 10)},
                                                       {"INV-inv-a", "Anil", 100, start}}));
  ASSERT_EQ(r.expenseRows.size(), 3);
  // This expense is stamped 23:59:59 on 1 April, almost twelve hours after the clock, and still
  // counts: the upper limit is the end of the range and not the present moment.
  EXPECT_EQ(r.expenseRows[0], (ExpenseRow{"exp-3", "Rent", 49.5, std::nullopt, std::nullopt,
                                          LocalPaymentMethod::cash, at(4, 1, 23, 59, 59)}));
  EXPECT_EQ(r.expenseRows[2].expenseId, "exp-1");
  EXPECT_EQ(r.inventoryAlerts,
            (QList<InventoryAlertRow>{{"Low stock", "Apple: 2 piece left, minimum 5", Severity::warning}}));
}

TEST_F(DashboardReportTest, OpenBoundsAndEmptyRanges) {
  const DashboardReport all = report(std::nullopt, std::nullopt);
  // The range holds 350, an earlier sale adds 777 and a later one 999: 350 + 777 + 999 = 2126. The
  // half-open ranges below follow from the same parts, 350 + 999 = 1349 from the start and 350 +
  // 777 = 1127 up to the end.
  EXPECT_DOUBLE_EQ(all.totalSales, 2126);
  EXPECT_EQ(all.invoiceCount, 5);
  EXPECT_DOUBLE_EQ(all.collected, 1951);
  EXPECT_DOUBLE_EQ(all.expenses, 9300);
  EXPECT_DOUBLE_EQ(all.costOfGoods, 15 * 20 + 10 * 10);
  // Bread gains the 999 sale that lies outside the March range: 190 + 999 = 1189, and its quantity
  // grows from 6 to 15.
  EXPECT_EQ(all.topItems.first(), (TopItemRow{"Bread", 15, 1189}));

  const DashboardReport fromStart = report(start, std::nullopt);
  EXPECT_DOUBLE_EQ(fromStart.totalSales, 1349);
  EXPECT_DOUBLE_EQ(fromStart.todaySales, 1049);  // not before today 00:00, so tomorrow's sale too
  const DashboardReport untilEnd = report(std::nullopt, end);
  EXPECT_DOUBLE_EQ(untilEnd.totalSales, 1127);
  EXPECT_EQ(untilEnd.dailySales.first(), (DailySalesRow{"28-02-2025", 777}));

  // A range that ended before today has no sales today.
  EXPECT_DOUBLE_EQ(report(start, at(3, 31)).todaySales, 0);

  // Nothing was sold or spent in May, so sums are zero and lists are empty. The margin must come
  // out as 0 as well, although its formula divides by total sales.
  const DashboardReport empty = report(at(5, 1), at(6, 1));
  EXPECT_EQ(empty.totalSales, 0);
  EXPECT_EQ(empty.costOfGoods, 0);
  EXPECT_EQ(empty.invoiceCount, 0);
  EXPECT_EQ(empty.profitMarginPercent(), 0);
  EXPECT_TRUE(empty.topItems.isEmpty());
  EXPECT_TRUE(empty.dailySales.isEmpty());
  EXPECT_TRUE(empty.recentInvoices.isEmpty());
  EXPECT_TRUE(empty.expenseRows.isEmpty());
  // Range-free figures stay.
  EXPECT_DOUBLE_EQ(empty.totalOutstanding, 350.5);
  EXPECT_EQ(empty.productCount, 2);
}

TEST_F(DashboardReportTest, ExpenseFigureCountsTheWholeRangeWhileTheListKeepsTheNewest200) {
  // The amounts run from 1 to 250, one second apart, so a higher number is also a newer expense.
  // The padded ids, exp-000 to exp-249, make the cut between listed and unlisted rows easy to
  // read.
  state.expenses.clear();
  for (int i = 0; i < 250; ++i)
    state.expenses.append(
        expenseOf(QString("exp-%1").arg(i, 3, 10, QChar('0')), i + 1, at(3, 2).addSeconds(i)));
  save();
  const DashboardReport r = report(start, end);
  // 1 + 2 + ... + 250 = 31375. A sum over just the 200 listed rows would be 51 + ... + 250 =
  // 30100, so this catches a total taken from the shortened list.
  EXPECT_DOUBLE_EQ(r.expenses, 250 * 251 / 2);
  ASSERT_EQ(r.expenseRows.size(), 200);
  EXPECT_EQ(r.expenseRows.first().expenseId, "exp-249");
  EXPECT_EQ(r.expenseRows.last().expenseId, "exp-050");
}

TEST_F(DashboardReportTest, DailySalesAreTheNewest14DaysOldestFirst) {
  // Lines and payments refer to invoices by id, so they are cleared together with them; otherwise
  // rows of the removed sales would stay behind in state.
  state.invoices.clear();
  state.invoiceItems.clear();
  state.payments.clear();
  // Sales every third day from 1 January (sparse, so the newest 14 sale days span 40 days),
  // two on each day.
  for (int d = 0; d < 30; ++d) {
    // The last sale day is d = 29, which is 87 days after 1 January, so 29 March. It lies before
    // the clock's 1 April.
    const DateTime day = at(1, 1).addDays(3 * d);
    state.invoices.append(
        invoiceOf(QString("inv-%1-a").arg(d), "cust-1", d + 1, LocalPaymentMethod::cash, day.addSeconds(60)));
    // 86'399 seconds after midnight is 23:59:59, the last second of the day. Together with the
    // sale at 00:01 it shows that both ends of a calendar day fall into one row, with a total of
    // (d + 1) + 1000.
    state.invoices.append(invoiceOf(QString("inv-%1-b").arg(d), "cust-2", 1000, LocalPaymentMethod::cash,
                                    day.addSeconds(86'399)));
  }
  save();
  const auto labelsOf = [](const QList<DailySalesRow>& rows) {
    QStringList labels;
    for (const DailySalesRow& row : rows) labels.append(row.dayLabel);
    return labels;
  };
  QStringList newest;
  // Thirty sale days less the newest 14 leaves 16, so the kept days are d = 16 to 29. Their totals
  // run from 17 + 1000 = 1017 to 30 + 1000 = 1030.
  for (int d = 16; d < 30; ++d) newest.append(dateLabel(at(1, 1).addDays(3 * d)));
  const DashboardReport all = report(std::nullopt, std::nullopt);
  EXPECT_EQ(labelsOf(all.dailySales), newest);
  EXPECT_EQ(all.dailySales.first().total, 1017);
  EXPECT_EQ(all.dailySales.last().total, 1030);

  // A start inside the history keeps only the days it covers.
  const DashboardReport recent = report(at(1, 1).addDays(3 * 25), std::nullopt);
  // Index 0 of newest is d = 16, so index 9 is d = 25, the day the range starts on. Five days
  // remain, and the list is not filled up to 14 from before the start.
  EXPECT_EQ(labelsOf(recent.dailySales), newest.mid(9));
}

TEST_F(DashboardReportTest, RecentInvoicesAreTheNewestEightWithTiesByIdAndWalkIns) {
  // Ten invoices in the same second leave the id as the only thing to order them by. They are
  // newer than the March invoices of the fixture but older than the sales of 1 April.
  for (int i = 0; i < 10; ++i) {
    state.invoices.append(
        invoiceOf(QString("inv-t%1").arg(i), "cust-1", 1, LocalPaymentMethod::cash, at(3, 30, 8)));
  }
  save();
  // A sale whose customer is unknown to the table shows as a walk-in.
  world.database.execute("PRAGMA foreign_keys = OFF");
  world.database.executeUpdate(
      "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, total_amount, "
      "payment_method, payment_status, created_at) VALUES ('inv-w', 'INV-W', 'cust-gone', 5, 5, 'cash', "
      "'paid', ?)",
      {at(4, 1, 11).secondsSinceEpoch()});
  world.database.execute("PRAGMA foreign_keys = ON");
  const DashboardReport r = report(start, end);
  // Eight places hold INV-W at 11:00, inv-c at 09:00 and then six of the ten tied invoices. Ties
  // go by descending id, so t9 to t4 are shown and t3 to t0 drop out together with inv-b and
  // inv-a.
  ASSERT_EQ(r.recentInvoices.size(), 8);
  EXPECT_EQ(r.recentInvoices[0], (ReportInvoiceRow{"INV-W", "Walk-in", 5, at(4, 1, 11)}));
  EXPECT_EQ(r.recentInvoices[1].invoiceNumber, "INV-inv-c");
  EXPECT_EQ(r.recentInvoices[2].invoiceNumber, "INV-inv-t9");
  EXPECT_EQ(r.recentInvoices[7].invoiceNumber, "INV-inv-t4");
}

TEST_F(DashboardReportTest, TopItemsKeepNamesApartAndCoverManyInvoices) {
  state.invoices.clear();
  state.invoiceItems.clear();
  state.payments.clear();
  // More invoices than one statement could bind parameters for.
  for (int i = 0; i < 33'000; ++i) {
    const QString id = QString("inv-%1").arg(i);
    state.invoices.append(invoiceOf(id, "cust-1", 2, LocalPaymentMethod::cash, start.addSeconds(i)));
    // Even numbers carry the old name and odd ones the new name, all for prod-1. Each name
    // therefore gets 16'500 sales of 2, which is 33'000, and both must keep their own row although
    // the product is the same.
    state.invoiceItems.append(lineOf("item-" + id, id, "prod-1", i % 2 ? "Apple" : "Apple (old name)", 1, 2));
  }
  for (int i = 0; i < 9; ++i) {
    const QString id = QString("inv-x%1").arg(i);
    state.invoices.append(invoiceOf(id, "cust-1", 1, LocalPaymentMethod::cash, start));
    // The line totals differ by a thousandth, from 1 to 1.008, while each of these invoices totals
    // 1. The ranking can thus come only from the lines, not from the invoice totals.
    state.invoiceItems.append(
        lineOf("item-" + id, id, QString("svc-%1").arg(i), QString("Service %1").arg(i), 1, 1 + i * 0.001));
  }
  save();
  const DashboardReport r = report(start, end);
  EXPECT_EQ(r.invoiceCount, 33'009);
  ASSERT_EQ(r.topItems.size(), 8);
  // Both names reach 33'000, and the earliest sale carries the old name, yet Apple is listed
  // first. The tie is therefore not settled by which name was sold first.
  EXPECT_EQ(r.topItems[0], (TopItemRow{"Apple", 16'500, 33'000}));
  EXPECT_EQ(r.topItems[1], (TopItemRow{"Apple (old name)", 16'500, 33'000}));
  // Eleven names compete for eight places. After the two Apple rows, six services fit, starting
  // with the dearest, Service 8 at 1.008.
  EXPECT_EQ(r.topItems[2].itemName, "Service 8");
  // Cost goes by product and not by name: both Apple names cost the 10 of prod-1, and the
  // services, which have no product row, add nothing.
  EXPECT_DOUBLE_EQ(r.costOfGoods, 33'000 * 10);
}

TEST_F(DashboardReportTest, AlertsComeFromTheTablesAndStopAtEight) {
  state.businessProfile.businessTemplate = BusinessTemplate::medicalExpiry;
  state.products.clear();
  for (int i = 0; i < 6; ++i) {
    // Stock equals the index and the minimum is 3, so Med 0 to Med 3 are low. Med 3 sits exactly
    // at its minimum, which counts as low and makes the count 4.
    state.products.append({.localId = QString("prod-%1").arg(i),
                           .name = QString("Med %1").arg(i),
                           .unit = "strip",
                           .currentStock = double(i),
                           .minimumStock = 3});
  }
  state.products[5].templateFields = {{"expiryDate", "2025-04-11"}};
  state.productBatches = {{"b1", "prod-5", "B-1", at(3, 1), 5, LocalSyncStatus::pending}};
  state.invoices.clear();
  state.invoiceItems.clear();
  state.payments.clear();
  save();
  const DashboardReport r = report(std::nullopt, std::nullopt);
  EXPECT_EQ(r.lowStockCount, 4);
  // Four stock alerts come first, then missing expiry dates for Med 0 to Med 3 fill the places up
  // to eight. Med 4's missing date, Med 5's near expiry and the expired batch no longer fit.
  ASSERT_EQ(r.inventoryAlerts.size(), 8);
  EXPECT_EQ(r.inventoryAlerts[0],
            (InventoryAlertRow{"Out of stock", "Med 0: 0 strip left, minimum 3", Severity::danger}));
  EXPECT_EQ(r.inventoryAlerts[3].title, "Low stock");
  EXPECT_EQ(r.inventoryAlerts[4].message, "Med 0: add expiry for medicine stock.");
  EXPECT_EQ(r.inventoryAlerts[7].message, "Med 3: add expiry for medicine stock.");

  // With one product left the limit is out of reach, so the three sources show in their fixed
  // order: stock, product expiry, batch expiry.
  state.products.resize(1);
  // Midnight on 11 April is nine and a half days after the clock's noon on 1 April. Just the full
  // days count, hence "9 days left" below.
  state.products[0].templateFields = {{"expiryDate", "2025-04-11"}};
  state.productBatches = {{"b1", "prod-0", "B-1", at(3, 1), 5, LocalSyncStatus::pending}};
  save();
  EXPECT_EQ(report(std::nullopt, std::nullopt).inventoryAlerts,
            (QList<InventoryAlertRow>{{"Out of stock", "Med 0: 0 strip left, minimum 3", Severity::danger},
                                      {"Expiry near", "Med 0: 9 days left (11-04-2025)", Severity::warning},
                                      {"Expired batch", "Med 0 B-1: expired", Severity::danger}}));
}

// The report keeps sales figures between calls; after every kind of change of the
// invoices, their lines and the payments it must show what a connection that never
// reported before computes (ReportBusiness::expectAsFresh).
class DashboardReportCacheTest : public DashboardReportTest {};

TEST_F(DashboardReportCacheTest, FiguresFollowSalesChangesBetweenReports) {
  // The first report has to come before any change: it fills the kept figures that the later steps
  // could leave out of date.
  expectAsFresh("first report");

  // One credit sale with two lines, 60.25 + 15.25 = 75.5. It touches the sales and credit totals,
  // an item already known and one not sold before.
  sell("inv-n1", 75.5, LocalPaymentMethod::credit, at(3, 20, 10),
       {lineOf("item-n1", "inv-n1", "prod-1", "Apple", 2, 60.25),
        lineOf("item-n2", "inv-n1", "svc-2", "Polish", 1, 15.25)});
  // Known product, new name: the cost goes on under prod-2, but the top items need a separate row.
  sell("inv-n2", 40, LocalPaymentMethod::cash, at(4, 1, 10),
       {lineOf("item-n3", "inv-n2", "prod-2", "Bread (new)", 1, 40)});
  expectAsFresh("sales added");
  // More sales in the second of inv-n1, one with an id sorting before it.
  sell("inv-n1b", 5.5, LocalPaymentMethod::cash, at(3, 20, 10),
       {lineOf("item-n1b", "inv-n1b", "prod-2", "Bread", 1, 5.5)});
  sell("inv-a0", 7.5, LocalPaymentMethod::credit, at(3, 20, 10), {});
  expectAsFresh("sales in one second");
  // Total and payment method change together. The invoice leaves the credit figure, and its old
  // amount must be taken out there while the new one enters total sales.
  run("UPDATE pos_invoices SET total_amount = 9.5, payment_method = 'upi' WHERE local_id = 'inv-a0'");
  expectAsFresh("one of a second's invoices amended");
  // The payment is removed by its own statement and no report runs before the invoice is gone too,
  // so the check sees the finished deletion.
  run("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-a0'");
  run("DELETE FROM pos_invoices WHERE local_id = 'inv-a0'");
  expectAsFresh("one of a second's invoices deleted");

  run("UPDATE pos_invoices SET total_amount = 90.25, payment_method = 'cash' WHERE local_id = 'inv-b'");
  // The payment changes both its amount and its date. On 1 February it lies before March, so the
  // March range must lose it while an open start still counts 30.5.
  run("UPDATE pos_payments SET amount = 30.5, created_at = ? WHERE local_id = 'pay-x'",
      {at(2, 1).secondsSinceEpoch()});
  expectAsFresh("invoice and payment amended");

  // Lines carry no date of their own in these statements; they count at their invoice's time.
  // Moving the invoice therefore has to bring its items and their cost along with its total.
  run("UPDATE pos_invoices SET created_at = ? WHERE local_id = 'inv-before'",
      {at(3, 12).secondsSinceEpoch()});
  expectAsFresh("invoice moved into the range");
  run("UPDATE pos_invoice_items SET quantity = 4, total_price = 120.5 WHERE local_id = 'item-1'");
  expectAsFresh("line changed");
  // Quantity and price stay as they were, so the sums give no hint of this change. Only the name
  // under which the top items are grouped moves.
  run("UPDATE pos_invoice_items SET item_name = 'Loaf' WHERE local_id = 'item-3'");
  expectAsFresh("line renamed");

  // The invoice row is untouched and its total stays, so sales hold still while item sums and cost
  // of goods drop.
  run("DELETE FROM pos_invoice_items WHERE local_id = 'item-4'");
  expectAsFresh("line deleted");
  run("DELETE FROM pos_payments WHERE local_id = 'pay-a'");
  expectAsFresh("payment deleted");
  run("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-c'");
  run("DELETE FROM pos_invoices WHERE local_id = 'inv-c'");  // its lines go with it
  expectAsFresh("invoice deleted");
  sell("inv-n4", 8, LocalPaymentMethod::cash, at(3, 22), {});
  expectAsFresh("sale without lines");
  // With no lines to delete, nothing in the line table changes here. The kept figures must notice
  // the loss from the invoice and payment tables alone.
  run("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-n4'");
  run("DELETE FROM pos_invoices WHERE local_id = 'inv-n4'");
  expectAsFresh("invoice without lines deleted");
  // In SQLite a table without AUTOINCREMENT may give a new row the rowid of a deleted last row. A
  // sale right after a delete checks that the kept figures do not take it for the old one.
  sell("inv-n3", 12.5, LocalPaymentMethod::upi, at(3, 21),
       {lineOf("item-n4", "inv-n3", "prod-1", "Apple", 1, 12.5)});
  expectAsFresh("sale after a delete");
}

// The cost of goods prices every item at its product's purchase price of today: each
// change of the products between two reports must show in the kept report too.
TEST_F(DashboardReportCacheTest, CostOfGoodsFollowsProductChangesBetweenReports) {
  expectAsFresh("first report");
  const double firstCost = report(std::nullopt, std::nullopt).costOfGoods;
  EXPECT_DOUBLE_EQ(firstCost, 10 * 10 + 15 * 20);
  // Compares with a fresh connection and gives the all-time cost, which the step moved.
  const auto costAfter = [&](const char* step) {
    expectAsFresh(step);
    const double cost = report(std::nullopt, std::nullopt).costOfGoods;
    // Without this check a step that moved nothing would pass unnoticed, since the kept and the
    // fresh report would agree on the old 400.
    EXPECT_NE(cost, firstCost) << step;
    return cost;
  };

  run("UPDATE pos_products SET purchase_price = 12.5 WHERE local_id = 'prod-1'");
  EXPECT_DOUBLE_EQ(costAfter("product repriced"), 10 * 12.5 + 15 * 20);
  // Neither the name nor the sale price enters the cost, which stays at 10 x 12.5 + 15 x 20 = 425.
  run("UPDATE pos_products SET name = 'Green apple', sale_price = 35 WHERE local_id = 'prod-1'");
  expectAsFresh("product changed but not its price");

  // svc-1 was sold once without having a product row and so cost nothing. Adding the row prices
  // that past sale as well: 425 + 7.5 = 432.5.
  const LocalProduct repairKit{
      .localId = "svc-1", .name = "Repair kit", .unit = "piece", .salePrice = 60, .purchasePrice = 7.5};
  world.database.posProducts().insert(drift_mapping::valueSet(repairKit));
  EXPECT_DOUBLE_EQ(costAfter("product added for a sold service"), 10 * 12.5 + 15 * 20 + 1 * 7.5);

  // Sold lines outlive their product. The 15 Bread no longer find a price and fall to 0, leaving
  // 125 + 7.5 = 132.5.
  run("DELETE FROM pos_products WHERE local_id = 'prod-2'");
  EXPECT_DOUBLE_EQ(costAfter("product deleted"), 10 * 12.5 + 7.5);
  // The delete above freed the id prod-2. The product priced at 12.5 now covers the 15 Bread,
  // while the 10 Apple lines still name prod-1 and lose their price: 187.5 + 7.5 = 195.
  run("UPDATE pos_products SET local_id = 'prod-2' WHERE local_id = 'prod-1'");
  EXPECT_DOUBLE_EQ(costAfter("product re-keyed onto another sold item"), 15 * 12.5 + 7.5);

  sell("inv-n1", 30, LocalPaymentMethod::cash, at(3, 20, 10),
       {lineOf("item-n1", "inv-n1", "prod-2", "Loaf", 2, 30)});
  EXPECT_DOUBLE_EQ(costAfter("new item of a repriced product"), 17 * 12.5 + 7.5);

  // The report inside the transaction must see the uncommitted price, 17 x 1000 + 7.5 = 17007.5.
  // The exception then rolls the price back, and nothing worked out from it may survive in the
  // kept figures.
  EXPECT_THROW(world.database.transaction([&] {
    run("UPDATE pos_products SET purchase_price = 1000 WHERE local_id = 'prod-2'");
    EXPECT_DOUBLE_EQ(report(std::nullopt, std::nullopt).costOfGoods, 17 * 1000 + 7.5);
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  EXPECT_DOUBLE_EQ(costAfter("repricing rolled back"), 17 * 12.5 + 7.5);
}

TEST_F(DashboardReportCacheTest, RolledBackChangesAndOtherConnectionsCommits) {
  expectAsFresh("first report");
  EXPECT_THROW(world.database.transaction([&] {
    sell("inv-r", 500, LocalPaymentMethod::credit, at(3, 25),
         {lineOf("item-r", "inv-r", "svc-9", "Gift", 1, 500)});
    run("UPDATE pos_invoices SET total_amount = 1 WHERE local_id = 'inv-a'");
    run("DELETE FROM pos_payments WHERE local_id = 'pay-c'");
    const DashboardReport inside = report(start, end);
    // inv-a drops from 100 to 1 and the new sale adds 500: 350 - 100 + 1 + 500 = 751.
    EXPECT_DOUBLE_EQ(inside.totalSales, 350 - 100 + 1 + 500);
    EXPECT_EQ(inside.topItems.first(), (TopItemRow{"Gift", 1, 500}));
    // sell() also brings in 500 of collected money although the method is credit, and deleting
    // pay-c takes away 50: 1951 + 500 - 50 = 2401.
    EXPECT_DOUBLE_EQ(report(std::nullopt, std::nullopt).collected, 1951 + 500 - 50);
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  expectAsFresh("rolled back");
  EXPECT_DOUBLE_EQ(report(start, end).totalSales, 350);

  {
    // These updates bypass the reporting connection, so it has to discover from the database that
    // its figures are old. The block closes the second connection before the next report.
    SQLite::Database other(StorvellaDatabase::pathIn(world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE pos_invoices SET total_amount = 125 WHERE local_id = 'inv-a'");
    other.exec("UPDATE pos_invoice_items SET total_price = 10 WHERE local_id = 'item-2'");
    other.exec("UPDATE pos_payments SET amount = 1 WHERE local_id = 'pay-a'");
  }
  const DashboardReport r = report(start, end);
  // inv-a rises from 100 to 125, so sales go from 350 to 375. pay-a falls from 100 to 1, so the
  // collected sum goes from 175 to 76.
  EXPECT_DOUBLE_EQ(r.totalSales, 375);
  EXPECT_DOUBLE_EQ(r.collected, 76);
  EXPECT_EQ(r.topItems[1], (TopItemRow{"Apple", 3, 110}));
  EXPECT_EQ(r.topItems[2], (TopItemRow{"Repair", 1, 50}));
  // item-2 is a Bread line whose price fell by 30, so Bread goes from 190 to 160. Its quantity
  // stays 6, and it still leads the list.
  EXPECT_EQ(r.topItems[0], (TopItemRow{"Bread", 6, 160}));
  expectAsFresh("committed elsewhere");
}

TEST(DashboardReportFacade, NeedsAStoredBusiness) {
  OfflineWorld world;
  // A try block is used because the message is checked as well as the type. FAIL() reports the
  // case where the call returns without throwing.
  try {
    world.repository.loadDashboardReport();
    FAIL() << "no error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "Offline database is not initialized.");
  }
}

}  // namespace

// The all-time figures go on from the last report's pass when only later seconds gained
// sales; a change at or before the last second walked, or a new day, starts a new pass.
// Every step must still match a connection that never reported.
TEST_F(DashboardReportCacheTest, AllTimePassGoesOnOnlyPastWhatItWalked) {
  expectAsFresh("first report");
  // The steps run in this order on one database and lean on each other: the line, the amendment
  // and the deletion all need inv-l1 from the first step. inv-a1 shares its second, 13:00, but
  // sorts before it by id, so it cannot simply be added after what was walked.
  const struct {
    const char* step;
    std::function<void()> change;
  } steps[] = {
      {"sale after every second walked",
       [&] { sell("inv-l1", 0.1, LocalPaymentMethod::credit, at(4, 1, 13), {}); }},
      {"sale in the last second walked, sorting first",
       [&] { sell("inv-a1", 0.2, LocalPaymentMethod::cash, at(4, 1, 13), {}); }},
      {"line added to the last invoice walked",
       [&] {
         // The line is inserted directly because its invoice already exists. No invoice row
         // changes, so the line table alone must show that the last second is no longer as it was
         // walked.
         world.database.posInvoiceItems().insert(
             drift_mapping::valueSet(lineOf("item-l1", "inv-l1", "prod-1", "Apple", 1, 0.1)));
       }},
      {"sale in an earlier second", [&] { sell("inv-e1", 0.3, LocalPaymentMethod::upi, at(2, 1), {}); }},
      {"last invoice amended",
       [&] { run("UPDATE pos_invoices SET total_amount = 0.7 WHERE local_id = 'inv-l1'"); }},
      {"last invoice deleted",
       [&] {
         run("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-l1'");
         run("DELETE FROM pos_invoices WHERE local_id = 'inv-l1'");
       }},
      {"sale in the next day, seen the next day",
       [&] {
         // The sale is stored before the clock moves, so the next report meets a new sale and a
         // new day at once. Today's sales must then count from 2 April.
         sell("inv-l2", 0.4, LocalPaymentMethod::cash, at(4, 2, 9), {});
         world.clock.set(at(4, 2, 10));
       }},
  };
  for (const auto& step : steps) {
    step.change();
    expectAsFresh(step.step);
  }
  // A report inside a transaction that is then rolled back leaves nothing behind.
  const double before = report(std::nullopt, std::nullopt).totalSales;
  EXPECT_THROW(world.database.transaction([&] {
    sell("inv-r1", 1000, LocalPaymentMethod::cash, at(4, 2, 11), {});
    EXPECT_DOUBLE_EQ(report(std::nullopt, std::nullopt).totalSales, before + 1000);
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  expectAsFresh("sale rolled back");
  // This sale falls in the same second as the one rolled back. If the pass had kept its place from
  // inside the transaction, that second would count as walked or still hold the 1000.
  sell("inv-l3", 0.5, LocalPaymentMethod::cash, at(4, 2, 11), {});
  expectAsFresh("another sale after the rollback");
}

namespace {

// Figures read straight from the tables (a short range through the creation-time indexes,
// every sale in parts on several readers, or in one pass inside a write transaction) sum
// in the cache's order: invoices and payments by (creation time, id), lines by (their
// invoice's time, rowid), items in the order first met. The amounts here are not exact in
// binary, many rows share a second and rows are stored out of time order, so any other
// order shows in the last digits.
TEST(DashboardReportTablesTest, GiveTheCacheFiguresToTheLastDigit) {
  ReportBusiness b;
  // The fixed seed makes runs of one build repeat the same data. Some calls draw several numbers
  // within one argument list, whose order C++ leaves open, so other compilers may build different
  // rows; the test compares computed reports and no written-down figures.
  std::mt19937 random(7);
  // Gives 0 to n - 1; n must be above zero, as it is the divisor.
  const auto below = [&](int n) { return int(random() % unsigned(n)); };
  b.state.invoices.clear();
  b.state.invoiceItems.clear();
  b.state.payments.clear();
  const QStringList items = {"prod-1", "prod-2", "svc-1", "prod-9"};
  const QStringList names = {"Apple", "Bread", "Repair", "Apple (new)"};
  double rowidOrderTotal = 0;
  for (int i = 0; i < 1500; ++i) {
    // About 300 seconds from 20 February to 1 April 10:55, so many invoices share one.
    const DateTime createdAt = at(2, 20).addSeconds(qint64(below(300)) * 11'690);
    // The random number in front makes id order differ from the order of storing, which matters
    // for invoices sharing a second. The running number at the end keeps ids unique.
    const QString id = QString("inv-%1-%2").arg(below(900) + 100).arg(i);
    const double total = below(100'000) / 100.0 + 0.1;
    rowidOrderTotal += total;
    b.state.invoices.append(invoiceOf(id, below(2) ? "cust-1" : "cust-2", total,
                                      below(4) == 0 ? LocalPaymentMethod::credit : LocalPaymentMethod::cash,
                                      createdAt));
    // Between none and three lines, so invoices without lines occur too.
    for (int line = below(4); line > 0; --line) {
      // An item takes its own name or the next one, so prod-1 is sold as Apple or Bread, and Bread
      // also occurs under prod-2. Neither id nor name alone identifies a row of the top items.
      const int item = below(4);
      b.state.invoiceItems.append(lineOf(QString("item-%1-%2").arg(i).arg(line), id, items[item],
                                         names[(item + below(2)) % 4], (below(7) + 1) / 3.0,
                                         below(5000) / 7.0));
    }
    b.state.payments.append(
        {"pay-" + id, id, total * 0.37, LocalPaymentMethod::cash, LocalSyncStatus::pending, createdAt});
  }
  // Collections before the first invoice and after the last.
  const QString firstId = b.state.invoices[0].localId;
  b.state.payments.append(
      {"pay-early", firstId, 12.3, LocalPaymentMethod::cash, LocalSyncStatus::pending, at(2, 1)});
  b.state.payments.append(
      {"pay-late", firstId, 45.6, LocalPaymentMethod::upi, LocalSyncStatus::pending, at(4, 1, 11, 30)});
  b.save();
  // Gaps in the rowids, as deletes leave them.
  b.run("DELETE FROM pos_payments WHERE rowid % 97 = 0");
  b.run("DELETE FROM pos_invoice_items WHERE rowid % 89 = 0");

  // The list mixes open and closed ends, a span wider than the data, single days or hours, and
  // June, where nothing was stored. The final range stops at 11:00, after the last possible
  // invoice at 10:55:10 but before pay-late at 11:30, and starts after pay-early.
  const QList<std::pair<std::optional<DateTime>, std::optional<DateTime>>> ranges = {
      {std::nullopt, std::nullopt},
      {at(3, 1), at(4, 2)},
      {at(3, 10), std::nullopt},
      {std::nullopt, at(3, 16)},
      {at(1, 1), at(5, 1)},
      {at(4, 1), at(4, 2)},
      {at(6, 1), at(7, 1)},
      {at(3, 5), at(3, 5, 6)},
      // Every invoice, but not every payment.
      {at(2, 20), at(4, 1, 11)}};
  using Source = DriftReportsReadRepository::Source;
  // Two connections to one file keep the two ways of reading apart. They are declared before the
  // repositories that use them and so are destroyed after them.
  StorvellaDatabase cacheConnection(StorvellaDatabase::pathIn(b.world.dir.path()));
  StorvellaDatabase tablesConnection(StorvellaDatabase::pathIn(b.world.dir.path()));
  DriftReportsReadRepository cached(cacheConnection, b.world.clock);
  DriftReportsReadRepository tables(tablesConnection, b.world.clock);
  for (const auto& [from, to] : ranges) {
    SCOPED_TRACE("range " + (from ? from->toIso8601().toStdString() : "open") + " to " +
                 (to ? to->toIso8601().toStdString() : "open"));
    const DashboardReport expected = cached.loadDashboardReport(b.state, from, to, Source::cache);
    // The whole reports are compared with EXPECT_EQ. EXPECT_DOUBLE_EQ accepts a gap of up to four
    // units in the last place and could hide a changed order of adding.
    EXPECT_EQ(tables.loadDashboardReport(b.state, from, to, Source::tables), expected);
    EXPECT_EQ(b.report(from, to), expected);
  }
  // The amounts do tell orders apart: summed in rowid order the total differs.
  const DashboardReport all = cached.loadDashboardReport(b.state, std::nullopt, std::nullopt, Source::cache);
  // This guards the test itself: if the amounts added up the same in any order, the comparisons
  // above would prove nothing about order.
  EXPECT_NE(all.totalSales, rowidOrderTotal);
  // There are four ids and four names, so grouping by one of them alone could give at most four
  // rows. More than four shows that both count.
  EXPECT_GT(all.topItems.size(), 4);

  // Inside a write transaction the readers would not see its rows: one pass on this connection.
  b.world.database.transaction([&] {
    // 3 March lies among the stored invoices, so the new amounts belong in the middle of the sum
    // and not at its end.
    b.sell("inv-w1", 0.7, LocalPaymentMethod::credit, at(3, 3),
           {lineOf("item-w1", "inv-w1", "prod-2", "Bread", 1, 0.3)});
    DriftReportsReadRepository inside(b.world.database, b.world.clock);
    for (const auto& [from, to] : ranges) {
      EXPECT_EQ(inside.loadDashboardReport(b.state, from, to, Source::tables),
                inside.loadDashboardReport(b.state, from, to, Source::cache));
    }
  });
}

}  // namespace
