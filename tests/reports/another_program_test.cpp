#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <thread>

#include "core/offline/drift/drift_cache_warmup.h"
#include "core/offline/drift/drift_customer_read_repository.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/work_slice.h"
#include "report_business.h"
#include "support/run_task.h"

namespace {

// A second copy of the program on the same file (another counter of the shop): its own
// connection, whose commits this connection's caches must follow.
struct TwoPrograms : ReportBusiness {
  StorvellaDatabase other{StorvellaDatabase::pathIn(world.dir.path())};

  // The report of every range and the credit list against a connection that never read them.
  void expectAsFresh(const char* step) {
    ReportBusiness::expectAsFresh(step);
    StorvellaDatabase fresh(StorvellaDatabase::pathIn(world.dir.path()));
    DriftCustomerReadRepository freshReads(fresh, world.clock);
    EXPECT_EQ(world.repository.searchCustomerCredits(), freshReads.searchCustomerCredits()) << step;
  }

  // One sale committed by the other program, to `customer`.
  void sellElsewhere(const QString& id, double total, LocalPaymentMethod method, const DateTime& createdAt,
                     const QList<LocalInvoiceItem>& lines, const QString& customer = "cust-2") {
    other.transaction([&] {
      other.posInvoices().insert(drift_mapping::valueSet(invoiceOf(id, customer, total, method, createdAt)));
      for (const LocalInvoiceItem& line : lines)
        other.posInvoiceItems().insert(drift_mapping::valueSet(line));
      other.posPayments().insert(drift_mapping::valueSet(
          LocalPayment{"pay-" + id, id, total, method, LocalSyncStatus::pending, createdAt}));
    });
  }
  void runElsewhere(const char* sql, const SqlParams& params = {}) {
    other.transaction([&] { other.executeUpdate(sql, params); });
  }
};

TEST(AnotherProgramTest, ItsSalesAddToTheKeptFiguresAsAFreshReadSumsThem) {
  TwoPrograms b;
  b.expectAsFresh("first read");

  b.sellElsewhere("inv-o1", 75.5, LocalPaymentMethod::credit, at(3, 20, 10),
                  {lineOf("item-o1", "inv-o1", "prod-1", "Apple", 2, 60.25),
                   lineOf("item-o2", "inv-o1", "svc-o", "Polish", 1, 15.25)});
  b.expectAsFresh("a sale elsewhere, with a new item");

  // In the same second, one sorting before it; then a sale here before any read, and
  // the other's again: each program's lines follow the other's in rowid order.
  b.sellElsewhere("inv-o0", 5.5, LocalPaymentMethod::cash, at(3, 20, 10),
                  {lineOf("item-o3", "inv-o0", "prod-2", "Bread", 1, 5.5)});
  // A user action here is a transaction, which first applies what the other added...
  b.world.database.transaction([&] {
    b.sell("inv-n1", 40.25, LocalPaymentMethod::cash, at(3, 20, 10),
           {lineOf("item-n1", "inv-n1", "prod-2", "Bread", 1, 40.25),
            lineOf("item-n2", "inv-n1", "svc-o", "Polish", 3, 0.75)});
  });
  b.sellElsewhere("inv-o2", 12.5, LocalPaymentMethod::upi, at(4, 1, 11),
                  {lineOf("item-o4", "inv-o2", "svc-o", "Polish", 1, 12.5)}, "cust-1");
  // ...and a single statement outside one finds the other's rows before its own.
  b.sell("inv-n2", 3, LocalPaymentMethod::credit, at(4, 1, 11),
         {lineOf("item-n3", "inv-n2", "svc-o", "Polish", 1, 3)});
  b.expectAsFresh("sales of both programs in turn");

  b.sellElsewhere("inv-o3", 8, LocalPaymentMethod::cash, at(3, 2), {});
  b.expectAsFresh("a sale elsewhere without lines, to an earlier day");
}

// What another program changes or removes cannot be applied row by row: the caches are
// built again, and a sale of either program after it changes nothing of that.
TEST(AnotherProgramTest, ItsEditsAndDeletesAreShown) {
  const struct {
    const char* name;
    const char* sql;
  } changes[] = {
      {"invoice amended",
       "UPDATE pos_invoices SET total_amount = 90.25, payment_method = 'cash' WHERE local_id = "
       "'inv-b'"},
      {"invoice moved into the range",
       "UPDATE pos_invoices SET created_at = created_at + 86400 WHERE local_id = "
       "'inv-before'"},
      {"invoice given to another customer",
       "UPDATE pos_invoices SET customer_local_id = 'cust-1' WHERE local_id = 'inv-b'"},
      {"line changed",
       "UPDATE pos_invoice_items SET quantity = 4, total_price = 120.5 WHERE local_id = 'item-1'"},
      {"line renamed", "UPDATE pos_invoice_items SET item_name = 'Loaf' WHERE local_id = 'item-3'"},
      {"line deleted", "DELETE FROM pos_invoice_items WHERE local_id = 'item-4'"},
      {"payment amended", "UPDATE pos_payments SET amount = 30.5 WHERE local_id = 'pay-x'"},
      {"payment deleted", "DELETE FROM pos_payments WHERE local_id = 'pay-a'"},
      {"invoice deleted with its lines", "DELETE FROM pos_invoices WHERE local_id = 'inv-end'"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    TwoPrograms b;
    b.expectAsFresh("first read");
    if (QByteArray(change.name).startsWith("invoice deleted"))
      b.runElsewhere("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-end'");
    b.runElsewhere(change.sql);
    b.expectAsFresh(change.name);
    b.runElsewhere(change.sql);  // once more, now that the caches were built again
    b.sell("inv-n1", 12.5, LocalPaymentMethod::credit, at(3, 21),
           {lineOf("item-n1", "inv-n1", "prod-1", "Apple", 1, 12.5)});
    b.expectAsFresh("and a sale here before the next read");
    b.sellElsewhere("inv-o1", 7.5, LocalPaymentMethod::cash, at(3, 22),
                    {lineOf("item-o1", "inv-o1", "prod-2", "Bread", 1, 7.5)});
    b.expectAsFresh("and a sale elsewhere");
  }
}

// The cost of goods prices every item at today's purchase price, whichever program set it.
TEST(AnotherProgramTest, ItsProductChangesReachTheCostOfGoods) {
  TwoPrograms b;
  b.expectAsFresh("first read");
  const auto allTimeCost = [&] { return b.report(std::nullopt, std::nullopt).costOfGoods; };
  EXPECT_DOUBLE_EQ(allTimeCost(), 10 * 10 + 15 * 20);

  b.runElsewhere("UPDATE pos_products SET purchase_price = 12.5 WHERE local_id = 'prod-1'");
  EXPECT_DOUBLE_EQ(allTimeCost(), 10 * 12.5 + 15 * 20);
  b.other.transaction([&] {
    b.other.posProducts().insert(drift_mapping::valueSet(
        LocalProduct{.localId = "svc-1", .name = "Repair kit", .unit = "piece", .purchasePrice = 7.5}));
  });
  EXPECT_DOUBLE_EQ(allTimeCost(), 10 * 12.5 + 15 * 20 + 7.5);
  b.runElsewhere("DELETE FROM pos_products WHERE local_id = 'prod-2'");
  EXPECT_DOUBLE_EQ(allTimeCost(), 10 * 12.5 + 7.5);
  b.expectAsFresh("products changed elsewhere");

  // Repriced here, then a sale elsewhere: the price this program set stays.
  b.run("UPDATE pos_products SET purchase_price = 2 WHERE local_id = 'prod-1'");
  b.sellElsewhere("inv-o1", 30, LocalPaymentMethod::cash, at(3, 20),
                  {lineOf("item-o1", "inv-o1", "prod-1", "Apple", 1, 30)});
  EXPECT_DOUBLE_EQ(allTimeCost(), 11 * 2 + 7.5);
  b.expectAsFresh("repriced here, sold elsewhere");
}

// Rows another program wrote in an order a row-by-row follower would get wrong: a line
// committed before its invoice, and rows that VACUUM may renumber.
TEST(AnotherProgramTest, LinesBeforeTheirInvoiceAndRenumberedRows) {
  TwoPrograms b;
  b.expectAsFresh("first read");
  SQLite::Database raw(StorvellaDatabase::pathIn(b.world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
  raw.exec(
      "INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, quantity, "
      "unit_price, "
      "total_price) VALUES ('item-late', 'inv-late', 'prod-1', 'Apple', 1, 11.5, 11.5)");
  b.expectAsFresh("a line of an invoice not written yet");
  raw.exec(
      "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, total_amount, "
      "payment_method, payment_status, created_at) VALUES ('inv-late', 'INV-late', 'cust-2', 11.5, 11.5, "
      "'cash', "
      "'paid', " +
      std::to_string(at(3, 5).secondsSinceEpoch()) + ")");
  b.expectAsFresh("its invoice written after it");

  // Rows removed here (the caches follow), then the file compacted elsewhere, which may
  // give the rows after the gap new rowids: a sale elsewhere must not be taken for them.
  b.run("DELETE FROM pos_payments WHERE invoice_local_id IN ('inv-a', 'inv-before')");
  b.run("DELETE FROM pos_invoices WHERE local_id IN ('inv-a', 'inv-before')");
  b.expectAsFresh("sales deleted here");
  raw.exec("VACUUM");
  b.sellElsewhere("inv-o1", 9.5, LocalPaymentMethod::cash, at(3, 9),
                  {lineOf("item-o1", "inv-o1", "prod-2", "Bread", 1, 9.5)});
  b.expectAsFresh("compacted, then a sale elsewhere");
}

// Upserts reach the caches through the update triggers: an invoice written again under
// its id with another total, method, time and customer, and a product written again
// with another purchase price, show as a fresh read shows them.
TEST(AnotherProgramTest, UpsertsOfEitherProgramAreFollowed) {
  TwoPrograms b;
  b.expectAsFresh("first read");
  LocalInvoice amended = invoiceOf("inv-b", "cust-1", 90.25, LocalPaymentMethod::cash, at(3, 16, 9));
  b.world.database.transaction(
      [&] { b.world.database.posInvoices().insertOrUpdate(drift_mapping::valueSet(amended)); });
  LocalProduct apple = b.state.products[0];
  apple.purchasePrice = 11.5;
  b.world.database.transaction(
      [&] { b.world.database.posProducts().insertOrUpdate(drift_mapping::valueSet(apple)); });
  b.expectAsFresh("upserted here");
  amended.totalAmount = 60.5;
  amended.createdAt = at(3, 2);
  b.other.transaction([&] { b.other.posInvoices().insertOrUpdate(drift_mapping::valueSet(amended)); });
  apple.purchasePrice = 4;
  b.other.transaction([&] { b.other.posProducts().insertOrUpdate(drift_mapping::valueSet(apple)); });
  b.expectAsFresh("upserted elsewhere");
}

// A read takes no lock on the file: while another program holds the write lock, the
// report, the credit list, the pending count and the warm-up read (their caches live in
// this connection's temporary database); a write of this connection waits for the lock.
TEST(AnotherProgramTest, ReadsDoNotWaitForAnotherProgramsWriteAndWritesWaitBriefly) {
  TwoPrograms b;
  SQLite::Database raw(StorvellaDatabase::pathIn(b.world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
  raw.exec("BEGIN IMMEDIATE");
  raw.exec("UPDATE pos_customers SET outstanding_balance = 1 WHERE local_id = 'cust-1'");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(b.report(b.start, b.end).totalSales, 350);
  EXPECT_EQ(b.world.repository.searchCustomerCredits().size(), 2);
  EXPECT_EQ(drift_sync_queue::pendingCount(b.world.database), 0);
  WorkSlice slice = WorkSlice::unlimited();
  int steps = 0;
  while (b.world.core.cacheWarmup.step(slice) && ++steps < 20) {
  }
  EXPECT_LT(steps, 20) << "the warm-up ends while the other program holds the write lock";
  // Far below the busy timeout: none of them waited for the lock.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(DriftConnection::busyTimeoutMs / 2));

  std::thread committer([&raw] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    raw.exec("COMMIT");
  });
  b.sell("inv-n1", 12.5, LocalPaymentMethod::cash, at(3, 21), {});
  committer.join();
  b.expectAsFresh("after both wrote");
}

}  // namespace

namespace {

// A first report before the warm-up ended is computed away from the UI thread on a
// read-only connection of its own: the same figures, while this connection's cache is
// left to its warm-up; once that cache is ready the report is read here.
TEST(DashboardReportApartTest, GivesTheSameFiguresWithoutBuildingOnThisConnection) {
  TwoPrograms b;
  b.sellElsewhere("inv-o1", 75.5, LocalPaymentMethod::credit, at(3, 20, 10),
                  {lineOf("item-o1", "inv-o1", "prod-1", "Apple", 2, 60.25)});
  QList<DashboardReport> apart;
  for (const auto& [from, to] : b.ranges) {
    apart.append(runTask(b.world.repository.loadDashboardReportApart(from, to)));
  }
  EXPECT_EQ(b.world.database.queryValue("SELECT stale FROM temp.sv_report_state"), SqlValue(qint64{1}));
  for (qsizetype i = 0; i < b.ranges.size(); ++i) {
    EXPECT_EQ(apart[i], b.report(b.ranges[i].first, b.ranges[i].second)) << "range " << i;
  }
  // Built here now, and another program's sale followed here too.
  b.sellElsewhere("inv-o2", 5.5, LocalPaymentMethod::cash, at(3, 21), {});
  EXPECT_EQ(runTask(b.world.repository.loadDashboardReportApart(b.start, b.end)), b.report(b.start, b.end));
}

TEST(DashboardReportApartTest, ErrorsReachTheAwaitingCaller) {
  OfflineWorld world;
  try {
    runTask(world.repository.loadDashboardReportApart());
    FAIL() << "no error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "Offline database is not initialized.");
  }
}

}  // namespace
