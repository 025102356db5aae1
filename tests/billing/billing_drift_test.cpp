/*
 * Runs sales, invoice numbering and searches against a real SQLite database and checks what ends
 * up in the tables. A fixture loads a sample business, has it moved into the tables and sets the
 * clock, from which the ids of a sale are made, so the tests can name those ids in advance. Sales
 * go in through the repository and are read back from the tables; refused ones must leave the row
 * count as it was. Numbering and product and service search are also checked against plain SQL
 * that reaches the answer in a simpler way.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/work_slice.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

class BillingDriftTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  OfflineDatabaseState business = consistentBusiness();

  void SetUp() override {
    world.store.save(business);  // migrated into the tables at the start
    // Saving must come first: initialisation finds the stored state and moves it into the tables,
    // and gives the device the id from which idempotency keys are made.
    runTask(world.repository.ensureInitialized(onboardingOf(business), "device-7"));
    world.clock.set(DateTime::local(2026, 3, 10, 11, 0, 0, 42));
  }
  qint64 micros() const { return world.clock.now().microsecondsSinceEpoch(); }
  // Builds the id a sale gets at the present clock time: the prefix, a dash and the microseconds
  // plus the offset. It reads the clock on each call, so an id needed after the clock moves has to
  // be kept first.
  QString at(const char* prefix, qint64 offset = 0) const {
    return QStringLiteral("%1-%2").arg(prefix).arg(micros() + offset);
  }
  void addInvoices(const QStringList& numbers) {
    for (const QString& number : numbers) {
      // Goes straight to the table, past the numbering and the stock, so a test can plant numbers
      // a sale would not give. The local id is taken from the number, so distinct numbers make
      // distinct rows.
      world.database.posInvoices().insert(drift_mapping::valueSet(
          LocalInvoice{.localId = "inv-" + number, .invoiceNumber = number, .customerLocalId = "cust-1"}));
    }
  }
  QString nextNumber(const DateTime& time) {
    // Reads the stored state anew, whose counter code is A1, and asks for a number without storing
    // an invoice; asking twice therefore gives the same answer.
    return world.billingWrite.nextInvoiceNumber(*world.store.load(), time);
  }
  qint64 count(const char* sql, const SqlParams& params = {}) {
    return std::get<qint64>(world.database.queryValue(sql, params));
  }
  qint64 allRows() {
    qint64 rows = 0;
    // Adds up the rows of the tables a sale could write to. An insert shows in the sum but an
    // update does not, so tests on refused sales check stock or balance besides.
    for (const char* table : {"pos_products", "pos_customers", "pos_invoices", "pos_invoice_items",
                              "pos_payments", "pos_stock_ledger", "pos_credit_ledger", "pos_sync_queue"}) {
      rows += world.count(table);
    }
    return rows;
  }
  QString errorOf(const CreateLocalInvoiceInput& input) {
    // Returns the message so that a table of cases can compare it. An error of another type is not
    // caught and fails the test, and a sale that goes through is really stored.
    try {
      world.repository.createLocalInvoice(input);
    } catch (const StateError& error) {
      return error.message();
    }
    return "<no error>";
  }
  // One unit comes to 55 plus 5 percent, 57.75; the repair below is a flat 300.
  static CreateLocalInvoiceLine rice(double quantity) {
    return {BillingItemType::product, "prod-1", "Rice", QStringLiteral("1006"), quantity, 55, 5};
  }
  static CreateLocalInvoiceLine repair() {
    return {BillingItemType::service, "svc-1", "Repair", std::nullopt, 1, 300, 0};
  }
  LocalProduct product(const QString& id) {
    return drift_mapping::fromRow(world.database.posProducts().selectSingle("local_id = ?", {id}));
  }
  LocalCustomer customer(const QString& id) {
    return drift_mapping::fromRow(world.database.posCustomers().selectSingle("local_id = ?", {id}));
  }
};

TEST_F(BillingDriftTest, CashSaleStoresItsInvoiceLinesStockPaymentAndQueueRow) {
  const LocalProduct phoneBefore = product("prod-2");
  const CreateLocalInvoiceResult result = world.repository.createLocalInvoice(
      {.customerLocalId = "cust-1", .paymentMethod = LocalPaymentMethod::cash, .lines = {rice(2), repair()}});
  // The first number of 2026 for counter A1. The 2 counts the queue row the sample brings and the
  // one this sale adds.
  EXPECT_EQ(result, (CreateLocalInvoiceResult{at("inv"), "INV-26-A1-000001", 2}));

  const LocalInvoice invoice =
      drift_mapping::fromRow(world.database.posInvoices().selectSingle("local_id = ?", {at("inv")}));
  // Rice is 2 × 55 = 110 plus 5.5 GST, and the repair adds 300, so 415.5 in all.
  EXPECT_EQ(invoice.totalAmount, 415.5);
  EXPECT_EQ(invoice.paymentStatus, "paid");
  EXPECT_EQ(count("SELECT count(*) FROM pos_invoice_items WHERE invoice_local_id = ?", {at("inv")}), 2);
  EXPECT_EQ(count("SELECT count(*) FROM pos_payments WHERE local_id = ? AND amount = 415.5", {at("pay")}), 1);
  EXPECT_EQ(world.count("pos_payments"), 2);  // the stored one and this sale's
  EXPECT_EQ(world.count("pos_credit_ledger"), 2);
  // Rice stands second by name (after Phone): its ledger id is µs + 1.
  const LocalStockLedgerEntry entry =
      drift_mapping::fromRow(world.database.posStockLedger().selectSingle("local_id = ?", {at("stock", 1)}));
  EXPECT_EQ(entry.quantityChange, -2);
  EXPECT_EQ(product("prod-1").currentStock, 38);
  EXPECT_EQ(product("prod-1").syncStatus, LocalSyncStatus::pending);
  EXPECT_EQ(product("prod-2"), phoneBefore);
  const LocalSyncQueueItem row =
      drift_mapping::fromRow(world.database.posSyncQueue().selectSingle("local_id = ?", {at("sync")}));
  EXPECT_EQ(row.operationType, "create_invoice");
  // The key joins the device id and the invoice id, so two devices that sell in the same
  // microsecond still get different keys.
  EXPECT_EQ(row.idempotencyKey, "device-7-" + at("inv"));
  EXPECT_EQ(row.payload["lines"][0]["openingStock"], 40.0);
  EXPECT_EQ(row.payload["invoiceNumber"], "INV-26-A1-000001");
  EXPECT_EQ(world.store.load()->deviceProfile.deviceId, "device-7");
}

// Ledger ids are the sale's microseconds plus the product's place by name, so a sale of
// Rice (place 1) and, a microsecond later, of Phone (place 0) reach the same number.
TEST_F(BillingDriftTest, ASaleWhoseStockIdIsTakenUsesTheNextFreeNumber) {
  struct Case {
    const char* name;
    QList<qint64> alsoTaken;  // further ledger numbers, as offsets from the first sale
    // With the first sale at T, Rice has ledger number T + 1, and Phone, sold at T + 1, wants the
    // same. `expected` is the offset from T that Phone must end up with: 2, or 4 when T + 2 and T
    // + 3 are taken as well.
    qint64 expected;
  };
  const Case cases[] = {
      {"the next number is free", {}, 2},
      {"a run of taken numbers is skipped", {2, 3}, 4},
  };
  world.database.executeUpdate("UPDATE pos_products SET current_stock = 5 WHERE local_id = 'prod-2'");
  const DateTime start = world.clock.now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The address difference is the case's index, so the cases lie a minute apart and the numbers
    // of one do not get in the way of the other.
    world.clock.set(start.addSeconds(60 * (&c - cases)));
    // Done before the clock moves, so the planted ids count from T like the offsets in the table.
    // They belong to Rice, so a Phone entry found later cannot be one of them.
    for (qint64 offset : c.alsoTaken) {
      world.database.posStockLedger().insert(drift_mapping::valueSet(LocalStockLedgerEntry{
          at("stock", offset), "prod-1", "adjustment", 1, LocalSyncStatus::pending, world.clock.now()}));
    }
    // Kept now because `at` would count from T + 1 after the clock moves.
    const QString riceEntry = at("stock", 1);
    world.repository.createLocalInvoice(
        {.customerLocalId = "cust-1", .paymentMethod = LocalPaymentMethod::cash, .lines = {rice(1)}});
    world.clock.advanceMicroseconds(1);
    const CreateLocalInvoiceResult second = world.repository.createLocalInvoice(
        {.customerLocalId = "cust-1",
         .paymentMethod = LocalPaymentMethod::cash,
         .lines = {{BillingItemType::product, "prod-2", "Phone", std::nullopt, 1, 9999, 18}}});
    // The whole sale moves with its ledger entry, so all its ids come from one number.
    EXPECT_EQ(second.invoiceLocalId, at("inv", c.expected - 1));

    const LocalStockLedgerEntry rice =
        drift_mapping::fromRow(world.database.posStockLedger().selectSingle("local_id = ?", {riceEntry}));
    EXPECT_EQ(rice.productLocalId, "prod-1");
    EXPECT_EQ(rice.quantityChange, -1);
    const QString phoneEntry = at("stock", c.expected - 1);
    const QList<DriftStockLedgerEntry> phone =
        world.database.posStockLedger().select("product_local_id = 'prod-2' AND local_id = ?", {phoneEntry});
    ASSERT_EQ(phone.size(), 1) << phoneEntry.toStdString();
    EXPECT_EQ(phone[0].quantityChange, -1);
    EXPECT_EQ(phone[0].changeType, "sale");
  }
}

TEST_F(BillingDriftTest, CreditSaleRaisesTheBalanceAndWritesACreditEntryInsteadOfAPayment) {
  world.repository.createLocalInvoice({.customerLocalId = "cust-1", .lines = {rice(1)}});
  world.clock.advanceMicroseconds(5'000'000);
  const DateTime due = DateTime::local(2026, 4, 1);
  const CreateLocalInvoiceResult result =
      world.repository.createLocalInvoice({.customerLocalId = "cust-2",
                                           .paymentMethod = LocalPaymentMethod::credit,
                                           .lines = {rice(1)},
                                           .dueDate = due});
  EXPECT_EQ(result.invoiceNumber, "INV-26-A1-000002");
  EXPECT_EQ(result.pendingSyncCount, 3);
  // 120.5 owed before, plus one rice with GST, 55 × 1.05 = 57.75.
  EXPECT_EQ(customer("cust-2").outstandingBalance, 120.5 + 57.75);
  EXPECT_EQ(customer("cust-2").syncStatus, LocalSyncStatus::pending);
  EXPECT_EQ(customer("cust-2").cloudVersion, 3);
  EXPECT_EQ(count("SELECT count(*) FROM pos_payments WHERE invoice_local_id = ?", {at("inv")}), 0);
  const LocalCreditLedgerEntry credit =
      drift_mapping::fromRow(world.database.posCreditLedger().selectSingle("local_id = ?", {at("credit")}));
  // The stored time has whole seconds, so the expected one is cut down the same way: the part
  // below a second in the clock does not come back.
  EXPECT_EQ(credit,
            (LocalCreditLedgerEntry{at("credit"), "cust-2", "invoice", 57.75, std::nullopt, std::nullopt,
                                    LocalSyncStatus::pending, DateTime::fromSeconds(micros() / 1000000)}));
  const LocalInvoice invoice =
      drift_mapping::fromRow(world.database.posInvoices().selectSingle("local_id = ?", {at("inv")}));
  EXPECT_EQ(invoice.paymentStatus, "pending");
  EXPECT_TRUE(invoice.dueDate->isAtSameMomentAs(due));
  EXPECT_EQ(product("prod-1").currentStock, 38);

  // A discount that covers everything stores neither payment nor credit.
  world.clock.advanceMicroseconds(5'000'000);
  // The discount is far above the 57.75 due and is accepted; the amount to pay stops at zero, so
  // the balance is unchanged and the credit entries stay at 3, two from the sample and one from
  // the sale above.
  world.repository.createLocalInvoice({.customerLocalId = "cust-2",
                                       .paymentMethod = LocalPaymentMethod::credit,
                                       .lines = {rice(1)},
                                       .discount = 1e9});
  EXPECT_EQ(customer("cust-2").outstandingBalance, 120.5 + 57.75);
  EXPECT_EQ(world.count("pos_credit_ledger"), 3);
}

TEST_F(BillingDriftTest, EveryRefusalComesInItsOrderAndWritesNothing) {
  const qint64 rows = allRows();
  const CreateLocalInvoiceLine ghost{BillingItemType::product, "prod-9", "Ghost", std::nullopt, 1, 5, 0};
  struct Case {
    CreateLocalInvoiceInput input;
    QString message;
  };
  // Some inputs break more than one rule, and the message shows which is checked first. An unknown
  // customer with a zero quantity gets the quantity message; an unknown customer asking for 100
  // rice gets the customer message, though only 40 are in stock. In the last case 40.5 is just
  // over the 40.
  const QList<Case> cases = {
      {{.customerLocalId = "cust-1"}, "Add at least one item before billing."},
      {{.customerLocalId = "nobody", .lines = {rice(1), {rice(0)}}},
       "Item quantity must be greater than zero."},
      {{.customerLocalId = "cust-1", .lines = {{BillingItemType::service, "svc-2", "Wash", {}, 1, 9, 0}}},
       "Service not found: Wash"},
      // The customer is checked before stock, and only the table's customers count.
      {{.customerLocalId = "nobody", .lines = {rice(100)}}, "Select a valid customer before billing."},
      {{.customerLocalId = "cust-1", .lines = {rice(1), ghost}}, "Product not found: Ghost"},
      {{.customerLocalId = "cust-1", .lines = {rice(40.5)}}, "Low stock for Rice."},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.input), c.message);
  // Adds a customer to the stored state alone, after the move into the tables, so it has no row
  // among the table's customers and cannot be billed.
  OfflineDatabaseState stored = *world.store.load();
  stored.customers.append({.localId = "cust-legacy", .name = "Old", .phone = "1"});
  world.store.save(stored);
  EXPECT_EQ(errorOf({.customerLocalId = "cust-legacy", .lines = {rice(1)}}),
            "Select a valid customer before billing.");

  // A sale naming one product twice is refused in words a cashier can act on, and leaves nothing.
  EXPECT_EQ(errorOf({.customerLocalId = "cust-1", .lines = {rice(1), rice(1)}}),
            "Rice is in the cart twice. Change its quantity instead.");
  EXPECT_EQ(product("prod-1").currentStock, 40);
  EXPECT_EQ(allRows(), rows);
}

TEST_F(BillingDriftTest, NumbersThatAreNotFiniteOrOverflowAreRefusedAndWriteNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A balance as large as a shop holds: one more credit sale is too much.
  LocalCustomer rich = customer("cust-2");
  // Sits exactly on the limit of 1e12, so that a credit sale of 1 pushes it over.
  rich.outstandingBalance = 1e12;
  world.database.posCustomers().insertOrUpdate(drift_mapping::valueSet(rich));
  const qint64 rows = allRows();
  // Uses a service because it has no stock: a quantity of 1e12 then gets as far as the total
  // instead of ending as low stock.
  const auto line = [](double quantity, double price, double gst) {
    return CreateLocalInvoiceLine{
        BillingItemType::service, "svc-1", "Repair", std::nullopt, quantity, price, gst};
  };
  const QString quantity = "Item quantity must be greater than zero.";
  const QString price = "Item price must be greater than zero.";
  const QString gst = "GST rate cannot be negative.";
  const QString discount = "Enter a valid discount.";
  const QString total = "Invoice total is too large.";
  struct Case {
    const char* what;
    QList<CreateLocalInvoiceLine> lines;
    double discount;
    QString message;
  };
  // The figures reach the limit in different ways. A single quantity, price or discount beyond
  // 1e12 is refused as bad input. In the total cases each value passes its own check but the
  // result does not: 1e12 × 1e12 is 1e24, two lines of 1e12 make 2e12, and 1e12 with 90 percent
  // GST makes 1.9e12.
  const QList<Case> cases = {
      {"quantity NaN", {line(nan, 300, 0)}, 0, quantity},
      {"quantity inf", {line(inf, 300, 0)}, 0, quantity},
      {"quantity -inf", {line(-inf, 300, 0)}, 0, quantity},
      {"price NaN", {line(1, nan, 0)}, 0, price},
      {"price inf", {line(1, inf, 0)}, 0, price},
      {"price -inf", {line(1, -inf, 0)}, 0, price},
      {"GST NaN", {line(1, 300, nan)}, 0, gst},
      {"GST inf", {line(1, 300, inf)}, 0, gst},
      {"GST -inf", {line(1, 300, -inf)}, 0, gst},
      {"discount NaN", {line(1, 300, 0)}, nan, discount},
      {"discount inf", {line(1, 300, 0)}, inf, discount},
      {"discount -inf", {line(1, 300, 0)}, -inf, discount},
      // Past what a shop holds counts as not a number at all.
      {"quantity 1e300", {line(1e300, 1, 0)}, 0, quantity},
      {"price past 1e12", {line(1, 1.000001e12, 0)}, 0, price},
      {"discount past -1e12", {line(1, 300, 0)}, -1e13, discount},
      {"one line too large", {line(1e12, 1e12, 0)}, 0, total},
      {"lines too large together", {line(1, 1e12, 0), line(1, 1e12, 0)}, 0, total},
      {"GST too large", {line(1, 1e12, 1e20)}, 0, total},
      {"price and GST too large together", {line(1, 1e12, 90)}, 0, total},
      // A discount cannot bring a total that is too large back.
      {"too large with a full discount", {line(1e12, 1e12, 0)}, 1e12, total},
  };
  for (const Case& c : cases) {
    // Cash ends in a payment and credit in a customer's balance, so each bad figure is tried on
    // both ways.
    for (const LocalPaymentMethod method : {LocalPaymentMethod::cash, LocalPaymentMethod::credit}) {
      EXPECT_EQ(errorOf({.customerLocalId = "cust-1",
                         .paymentMethod = method,
                         .lines = c.lines,
                         .discount = c.discount}),
                c.message)
          << c.what;
    }
  }
  // The total itself is fine, but the customer's balance would be too large.
  EXPECT_EQ(errorOf({.customerLocalId = "cust-2",
                     .paymentMethod = LocalPaymentMethod::credit,
                     .lines = {line(1, 1, 0)}}),
            "Customer balance is too large.");
  EXPECT_EQ(customer("cust-2").outstandingBalance, 1e12);
  EXPECT_EQ(product("prod-1").currentStock, 40);
  EXPECT_EQ(allRows(), rows);

  // The largest totals a shop holds are still sold and paid in full.
  EXPECT_EQ(errorOf({.customerLocalId = "cust-1", .lines = {line(1, 1e12, 0)}}), "<no error>");
  EXPECT_EQ(count("SELECT count(*) FROM pos_payments WHERE amount = 1e12"), 1);
}

TEST_F(BillingDriftTest, NumbersCountPerYearAndCounterAndKeepGoingPastSixDigits) {
  const DateTime in2026 = DateTime::local(2026, 6, 1);
  EXPECT_EQ(nextNumber(in2026), "INV-26-A1-000001");  // only 2025's numbers are stored
  // Three series side by side: only the first matches both year and counter, so the next number is
  // 41 + 1 and not 901 or 78.
  addInvoices({"INV-26-A1-000041", "INV-26-B2-000900", "INV-27-A1-000077"});
  EXPECT_EQ(nextNumber(in2026), "INV-26-A1-000042");
  EXPECT_EQ(nextNumber(DateTime::local(2005, 1, 1)), "INV-05-A1-000001");
  EXPECT_EQ(nextNumber(DateTime::local(2028, 1, 1)), "INV-28-A1-000001");
  // A case-blind match of the prefix finds other spellings, as it always did.
  addInvoices({"inv-26-a1-000050"});
  EXPECT_EQ(nextNumber(in2026), "INV-26-A1-000051");

  // Text that is not a serial counts as 0, yet a taken number is never given again.
  addInvoices({"INV-29-A1-ABC"});
  EXPECT_EQ(nextNumber(DateTime::local(2029, 1, 1)), "INV-29-A1-000001");
  // As text ABC would be the last number of the series; the two real serials still count, so 3
  // follows.
  addInvoices({"INV-29-A1-000001", "INV-29-A1-000002"});
  EXPECT_EQ(nextNumber(DateTime::local(2029, 1, 1)), "INV-29-A1-000003");

  // Past 999999: 1000000 sorts before 999999 as text, but the serials go on by number.
  const DateTime in2030 = DateTime::local(2030, 1, 1);
  addInvoices({"INV-30-A1-999998", "INV-30-A1-999999"});
  EXPECT_EQ(nextNumber(in2030), "INV-30-A1-1000000");
  QStringList run;
  // Adds 137 numbers, 1000000 to 1000136, that sort before 999999 as text; the answer has to be
  // one past the highest by value.
  for (int serial = 1000000; serial <= 1000136; ++serial) run << QStringLiteral("INV-30-A1-%1").arg(serial);
  addInvoices(run);
  EXPECT_EQ(nextNumber(in2030), "INV-30-A1-1000137");

  // And a sale there is saved under that number.
  world.clock.set(DateTime::local(2030, 2, 1, 9, 0, 0));
  EXPECT_EQ(
      world.repository.createLocalInvoice({.customerLocalId = "cust-1", .lines = {rice(1)}}).invoiceNumber,
      "INV-30-A1-1000137");
  EXPECT_EQ(nextNumber(in2030), "INV-30-A1-1000138");

  // Another counter code numbers on its own.
  OfflineDatabaseState stored = *world.store.load();
  // Changes a copy that is handed over directly and not saved, so the stored counter remains A1.
  // B2 already has 900 from above.
  stored.deviceProfile.counterCode = "B2";
  EXPECT_EQ(world.billingWrite.nextInvoiceNumber(stored, in2026), "INV-26-B2-000901");
  // A long counter code has more spellings than one statement reads (128 here).
  stored.deviceProfile.counterCode = "ABCD";
  // The letters I, N, V, A, B, C and D can each be upper or lower case, which makes 2 to the 7th =
  // 128 spellings, against 16 for A1. The highest serial, 7, stands in the lower-case one, so
  // missing it would give 6.
  addInvoices({"inv-26-abcd-000007", "INV-26-ABCD-000005"});
  EXPECT_EQ(world.billingWrite.nextInvoiceNumber(stored, in2026), "INV-26-ABCD-000008");
}

// The number as the program gave it before the series index: the number of the prefix
// (any ASCII case) that sorts last as text, then one past the run of taken serials that
// follows it.
QString numberByTextScan(StorvellaDatabase& db, const QString& prefix) {
  // LIKE ignores the case of ASCII letters, and the escape keeps an underscore in the prefix from
  // matching any character. Ordering by the bytes puts lower case after upper case, so inv-
  // numbers come after INV- ones.
  const SqlValue last = db.queryValue(
      "SELECT invoice_number FROM pos_invoices WHERE invoice_number LIKE ? ESCAPE '\\' "
      "ORDER BY CAST(invoice_number AS BLOB) DESC LIMIT 1",
      {QString(prefix).replace(QLatin1Char('_'), QStringLiteral("\\_")) + QLatin1Char('%')});
  // `whole` becomes true if the rest after the prefix is a number from end to end. No invoice, ABC
  // or 000001X leaves it false, and the serial counts as 0.
  bool whole = false;
  qint64 serial = isSqlNull(last) ? 0 : std::get<QString>(last).mid(prefix.size()).toLongLong(&whole);
  if (!whole || serial < 0) serial = 0;
  const auto number = [&](qint64 n) {
    // At least six digits, and longer numbers stay whole: 42 gives 000042, 1000000 stays as it is.
    return prefix + QString::number(n).rightJustified(6, QLatin1Char('0'));
  };
  // Steps over taken numbers one by one. With ABC, 000001 and 000002 stored, the last as text is
  // ABC, so it starts from 0, finds 1 and 2 taken and ends at 3.
  while (
      !isSqlNull(db.queryValue("SELECT 1 FROM pos_invoices WHERE invoice_number = ?", {number(serial + 1)})))
    ++serial;
  return number(serial + 1);
}

TEST_F(BillingDriftTest, NextNumberIsTheTextScansAnswerReadFromTheSeriesIndex) {
  struct Case {
    const char* what;
    QStringList stored;
    QString counter;
    DateTime time;
  };
  const DateTime in2026 = DateTime::local(2026, 6, 1);
  // The text scan starts at 999999, which sorts last, and walks through 301 taken numbers to reach
  // 1000301.
  QStringList pastSixDigits{"INV-26-A1-999998", "INV-26-A1-999999"};
  for (int serial = 1000000; serial <= 1000300; ++serial)
    pastSixDigits << QStringLiteral("INV-26-A1-%1").arg(serial);
  // Chosen so that both ways agree. The dash at the end of the prefix keeps counter A1 apart from
  // A10 and A: the next A1 number is 8, not 501. 2099 and 2100 give the series 99 and 00, so they
  // end at 11 and 2.
  const Case cases[] = {
      {"nothing stored", {}, "A1", in2026},
      {"other years only", {"INV-25-A1-000900", "INV-27-A1-000003"}, "A1", in2026},
      {"a run of the year", {"INV-26-A1-000001", "INV-26-A1-000002", "INV-26-A1-000003"}, "A1", in2026},
      {"a gap below the last", {"INV-26-A1-000001", "INV-26-A1-000009"}, "A1", in2026},
      {"counters sharing a start",
       {"INV-26-A10-000500", "INV-26-A-000400", "INV-26-A1-000007"},
       "A1",
       in2026},
      {"another counter", {"INV-26-A10-000500", "INV-26-A1-000007"}, "A10", in2026},
      {"a counter code with digits", {"INV-26-12-000044", "INV-26-1-000090"}, "12", in2026},
      {"an empty counter code", {"INV-26--000004", "INV-26-A1-000070"}, "", in2026},
      {"other spellings of the prefix", {"INV-26-A1-000041", "inv-26-a1-000050"}, "A1", in2026},
      {"text after the serial", {"INV-26-A1-000001X", "INV-26-A1-ABC"}, "A1", in2026},
      {"text after the serial and a run",
       {"INV-26-A1-ABC", "INV-26-A1-000001", "INV-26-A1-000002"},
       "A1",
       in2026},
      {"past six digits", pastSixDigits, "A1", in2026},
      {"the last year of a century",
       {"INV-99-A1-000010", "INV-00-A1-000001"},
       "A1",
       DateTime::local(2099, 12, 31)},
      {"the first year of a century",
       {"INV-99-A1-000010", "INV-00-A1-000001"},
       "A1",
       DateTime::local(2100, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the table first, since numbers left from the last case could belong to the same
    // series and change the answer.
    world.database.execute("DELETE FROM pos_invoices");
    addInvoices(c.stored);
    OfflineDatabaseState stored = *world.store.load();
    stored.deviceProfile.counterCode = c.counter;
    const QString prefix =
        QStringLiteral("INV-%1-%2-").arg(c.time.year() % 100, 2, 10, QLatin1Char('0')).arg(c.counter);
    EXPECT_EQ(world.billingWrite.nextInvoiceNumber(stored, c.time), numberByTextScan(world.database, prefix));
  }

  // Where the two differ the series index answers by number: the highest serial of any
  // spelling wins, and a gap past six digits is not filled.
  world.database.execute("DELETE FROM pos_invoices");
  // By bytes the lower-case number comes last, so the text scan would answer 8; by value 50 is the
  // highest.
  addInvoices({"inv-26-a1-000007", "INV-26-A1-000050"});
  EXPECT_EQ(nextNumber(in2026), "INV-26-A1-000051");
  // Of these three 999999 is last as text, so a scan over them would fill the gap at 1000001; by
  // value the answer is one past 1000005.
  addInvoices({"INV-26-A1-999999", "INV-26-A1-1000000", "INV-26-A1-1000005"});
  EXPECT_EQ(nextNumber(in2026), "INV-26-A1-1000006");
  // Serials too long for a number are passed over, and never given again.
  addInvoices({"INV-27-A1-0000000000000000001", "INV-27-A1-000001"});
  EXPECT_EQ(nextNumber(DateTime::local(2027, 1, 1)), "INV-27-A1-000002");

  // One seek: the series index, not a pass over the invoices.
  std::string plan;
  // The statement is put together from the schema's own expressions, because SQLite uses an index
  // on an expression only if the query has the same one. Column 3 of the plan holds its readable
  // text.
  world.database.query("EXPLAIN QUERY PLAN SELECT " + std::string(storvella_schema::invoiceSerialSql) +
                           " FROM pos_invoices WHERE " + storvella_schema::invoiceSeriesSql +
                           " = upper(?) ORDER BY " + storvella_schema::invoiceSerialSql + " DESC LIMIT 1",
                       {QStringLiteral("INV-26-A1-")}, [&plan](const SQLite::Statement& row) {
                         plan += row.getColumn(3).getString() + "\n";
                       });
  EXPECT_NE(plan.find("USING INDEX idx_pos_invoices_series"), std::string::npos) << plan;
  // A temporary B-tree would mean that SQLite sorts the matches first; without it the order comes
  // from the index, and LIMIT 1 can stop at the first row.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

class BillingSearchTest : public BillingDriftTest {
 protected:
  void addCustomer(const QString& id, const QString& name, const QString& phone,
                   const std::optional<QString>& city = {}, const std::optional<QString>& email = {}) {
    world.database.posCustomers().insert(drift_mapping::valueSet(
        LocalCustomer{.localId = id, .name = name, .phone = phone, .email = email, .city = city}));
  }
  void addProduct(const QString& id, const QString& name, const QString& category, const QString& unit,
                  const StringMap& fields = {}) {
    world.database.posProducts().insert(drift_mapping::valueSet(LocalProduct{
        .localId = id, .name = name, .category = category, .unit = unit, .templateFields = fields}));
  }
  // Takes lists of customers and of catalogue items alike, as it needs no more than a `name` in
  // each row. The order is kept, so comparisons cover it.
  static QStringList names(const auto& rows) {
    QStringList result;
    for (const auto& row : rows) result << row.name;
    return result;
  }
};

TEST_F(BillingSearchTest, CustomersAreFoundByNamePhoneCityEmailOrGstAtMostTwentyByName) {
  for (int i = 0; i < 25; ++i) {
    addCustomer(QStringLiteral("c-%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? "Zed" : "Yara",
                QStringLiteral("70000%1").arg(i), i == 3 ? std::optional<QString>("Mumbai") : std::nullopt);
  }
  // Spaces alone are trimmed to an empty search, which gives everyone up to the limit: Anil, one
  // more stored customer, then the Yaras.
  const QList<LocalCustomer> blank = world.repository.searchCustomers("   ");
  ASSERT_EQ(blank.size(), 20);
  EXPECT_EQ(blank[0].name, "Anil");
  EXPECT_EQ(blank[2].localId, "c-00");  // equal names by local id
  EXPECT_EQ(blank[3].localId, "c-02");
  EXPECT_EQ(names(world.repository.searchCustomers(" MUMBAI ")), QStringList{"Zed"});
  EXPECT_EQ(names(world.repository.searchCustomers("9000000002")), QStringList{"Bina"});
  EXPECT_EQ(names(world.repository.searchCustomers("b@EXAMPLE")), QStringList{"Bina"});
  EXPECT_EQ(names(world.repository.searchCustomers("27abcde")), QStringList{"Anil"});
  EXPECT_EQ(names(world.repository.searchCustomers("ani")), QStringList{"Anil"});  // no e-mail, found by name
  EXPECT_EQ(world.repository.searchCustomers("%").size(), 20);
}

TEST_F(BillingSearchTest, CatalogueFollowsTheTemplateAndMatchesTemplateFields) {
  addProduct("p-xl", "Tee", "Garments", "piece", {{"Size", "XL"}});
  // Template fields are searched as their JSON text, {"Size":"XL"}, so the value and the key are
  // both found. Even the quotes and colon between them match, which gives the products that have a
  // text field.
  EXPECT_EQ(names(world.repository.searchCatalogItems("xl")), QStringList{"Tee"});
  EXPECT_EQ(names(world.repository.searchCatalogItems("SIZE")), QStringList{"Tee"});
  EXPECT_EQ(names(world.repository.searchCatalogItems("\":\"")), QStringList({"Rice", "Tee"}));
  const QList<BillingCatalogItem> rice = world.repository.searchCatalogItems(" rice");
  ASSERT_EQ(rice.size(), 1);
  EXPECT_EQ(rice[0], (BillingCatalogItem{"prod-1",
                                         "Rice",
                                         "Grocery",
                                         "1006",
                                         "kg",
                                         55,
                                         5,
                                         40,
                                         BillingItemType::product,
                                         {{"expiryDate", "2025-12-31"}}}));
  const QList<BillingCatalogItem> phone = world.repository.searchCatalogItems("phone");
  ASSERT_EQ(phone.size(), 1);
  EXPECT_EQ(phone[0].hsnCode, std::nullopt);
  EXPECT_TRUE(phone[0].templateFields.isEmpty());

  // A service business bills services only.
  OfflineDatabaseState stored = *world.store.load();
  stored.businessProfile.businessTemplate = BusinessTemplate::service;
  // The search goes by the stored template: with `service` set, rice is no longer found although
  // its product row is still there.
  world.store.saveMetadata(stored);
  EXPECT_TRUE(world.repository.searchCatalogItems("rice").isEmpty());
  EXPECT_EQ(world.repository.searchCatalogItems("GENERAL"),
            QList<BillingCatalogItem>{BillingCatalogItem::fromService(business.services[0])});
  EXPECT_EQ(world.repository.searchCatalogItems("%").size(), 1);

  // The catalogue needs the stored business to know its template and fails without it; the
  // customer search does not, and still answers below.
  world.store.clear();
  try {
    world.repository.searchCatalogItems("x");
    ADD_FAILURE() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "Offline database is not initialized.");
  }
  EXPECT_EQ(world.repository.searchCustomers("anil").size(), 1);
}

// The product and service searches must give exactly the rows of the lower()/LIKE
// statements, also after every kind of write between two searches: by this connection
// (the index then reads the marked rows again), inside a transaction that is rolled
// back, and by another connection (the index is read afresh).
class SearchEqualityTest : public BillingSearchTest {
 protected:
  // A fixed seed makes the same choices on each run, so a failing step can be repeated.
  QRandomGenerator random{7};
  int nextId = 0;
  // A small stock of words makes equal names frequent, so the order by local id matters; among
  // them are letters outside ASCII, the wildcard characters and a NUL inside the text.
  const QStringList words = {"Rice",    "RICE",  "rice",    "Dal",
                             "dål",     "Ärger", "Ölkanne", "50%",
                             "a_b",     "Size",  "XL",      "kg",
                             "ΣΊΣΥΦΟΣ", "Tée",   "x",       QStringLiteral("Nul") + QChar(0) + "rice"};
  // Wildcards among them: "%" any run of characters and "_" exactly one, never across
  // two columns; "_" takes a whole multi-byte character, and one that is no valid UTF-8.
  const QStringList queries = {"rice",
                               "RI",
                               "ö",
                               "Ö",
                               "dål",
                               "ärg",
                               "size\":\"xl",
                               "e r",
                               "σ",
                               "Σ",
                               "50%",
                               "a_b",
                               "_",
                               "%",
                               "",
                               "zz",
                               "\"",
                               "tÉe",
                               "nul",
                               QStringLiteral("l") + QChar(0) + "r",
                               "r%e",
                               "r_ce",
                               "%%",
                               "_%_",
                               "d_l",
                               "ö_k",
                               "_ö",
                               "%ö%r",
                               "i%e r",
                               "size%xl",
                               "x_\"",
                               "_____",
                               "a%_%b",
                               "r_e%",
                               "\"_",
                               "}%",
                               "%{",
                               "k_\u00e9",
                               "k\u00e9",
                               "\ufffd",
                               "_\ufffd_",
                               "\ufffd(",
                               "d\u00a0\u0080"};

  // Words the writes below bring in, the latest searched too: a row whose text changed but
  // not its place in the order is found only by what changed.
  QStringList tags;

  QString pick() { return words[random.bounded(words.size())]; }
  QString tagged() {
    // Notes the tag so that later checks also search for it; an index entry left stale then shows
    // up, because the row is not found by its new text.
    tags << QStringLiteral("Zq%1").arg(nextId++);
    return pick() + tags.back();
  }
  // One of the rows this test added (the business's own are referenced by its sales).
  QString anyRow(const char* table) {
    // The pattern takes ids that begin with q-, r-, s- or o-, which the helpers and writes here
    // give out, and leaves out prod-1 and svc-1. There must be at least one such row.
    const std::string rows = std::string(" FROM ") + table + " WHERE local_id GLOB '[qrso]-*'";
    const qint64 count = std::get<qint64>(world.database.queryValue("SELECT count(*)" + rows));
    // Ordering by id before taking the offset ties the choice to the seed and not to the order of
    // rows in the file.
    return std::get<QString>(
        world.database.queryValue("SELECT local_id" + rows + " ORDER BY local_id LIMIT 1 OFFSET ?",
                                  {qint64{random.bounded(static_cast<int>(count))}}));
  }
  QString anyProduct() { return anyRow("pos_products"); }
  QString anyService() { return anyRow("pos_services"); }
  void addRandomProduct() {
    StringMap fields;
    if (random.bounded(2)) fields.insert(pick(), random.bounded(4) ? pick() : tagged());
    addProduct(QStringLiteral("q-%1").arg(nextId++), pick() + " " + pick(), pick(), pick(), fields);
  }
  void addRandomService() {
    world.database.executeUpdate("INSERT INTO pos_services VALUES (?, ?, ?, 10, 'pending')",
                                 {QStringLiteral("s-%1").arg(nextId++), pick() + " " + pick(), pick()});
  }
  static QStringList statementIds(StorvellaDatabase& db, const char* sql, const SqlParams& params) {
    QStringList ids;
    // Keeps the order of the statement, so a comparison with the ids found also covers sorting and
    // the limit.
    db.query(sql, params, [&](const SQLite::Statement& row) { ids << readSqlText(row.getColumn(0)); });
    return ids;
  }
  // The product search on `db` (its own index) against the statement on the same file.
  void expectProductRows(StorvellaDatabase& db, const std::string& step) {
    DriftBillingReadRepository read(db);
    // Searches the fixed queries and the last 16 tags: with 20 tags it starts at index 4, with 16
    // or fewer at 0, which keeps the work of each check bounded.
    for (const QString& query : queries + tags.mid(std::max<qsizetype>(0, tags.size() - 16))) {
      // Prepared as the search has to treat its input, trimmed and in lower case. Wildcards in it
      // are left as they are, and an empty query makes the first condition true, so all rows
      // match.
      const QString q = query.trimmed().toLower();
      const QString p = "%" + q + "%";
      QStringList found;
      for (const BillingCatalogItem& item : read.searchProductCatalogItems(query)) found << item.id;
      EXPECT_EQ(found,
                statementIds(db,
                             "SELECT local_id FROM pos_products WHERE ? = '' OR lower(name) LIKE ? OR "
                             "lower(category) LIKE ? OR lower(unit) LIKE ? OR "
                             "lower(coalesce(template_fields_json, '')) LIKE ? ORDER BY name, local_id "
                             "LIMIT 20",
                             {q, p, p, p, p}))
          << step << ", query " << query.toStdString();
    }
  }
  void expectStatementRows(const std::string& step) {
    for (const QString& query : queries + tags.mid(std::max<qsizetype>(0, tags.size() - 16))) {
      const QString q = query.trimmed().toLower();
      const QString p = "%" + q + "%";
      const QStringList products = statementIds(
          world.database,
          "SELECT local_id FROM pos_products WHERE ? = '' OR lower(name) LIKE ? OR lower(category) LIKE ? "
          "OR lower(unit) LIKE ? OR lower(coalesce(template_fields_json, '')) LIKE ? ORDER BY name, local_id "
          "LIMIT 20",
          {q, p, p, p, p});
      const QStringList services = statementIds(world.database,
                                                "SELECT local_id FROM pos_services WHERE ? = '' "
                                                "OR lower(name) LIKE '%' || ? || '%' "
                                                "OR lower(category) LIKE '%' || ? || '%' "
                                                "ORDER BY name, local_id LIMIT 20",
                                                {q, q, q});
      QStringList found;
      for (const BillingCatalogItem& item : world.billingRead.searchProductCatalogItems(query))
        found << item.id;
      EXPECT_EQ(found, products) << step << ", query " << query.toStdString();
      found.clear();
      for (const BillingCatalogItem& item : world.services.searchServiceCatalogItems(query)) found << item.id;
      EXPECT_EQ(found, services) << step << ", query " << query.toStdString();
    }
  }
};

TEST_F(SearchEqualityTest, SearchesGiveTheRowsOfTheLikeStatementsAcrossWrites) {
  for (int i = 0; i < 300; ++i) addRandomProduct();
  for (int i = 0; i < 60; ++i) addRandomService();
  expectStatementRows("first search");
  // Outside a transaction the searches answer from the connection's index.
  EXPECT_EQ(world.database.productSearchIndex().size(),
            static_cast<std::size_t>(world.count("pos_products")));
  EXPECT_EQ(world.database.serviceSearchIndex().size(),
            static_cast<std::size_t>(world.count("pos_services")));

  StorvellaDatabase& db = world.database;
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"insert", [&] { addRandomProduct(); }},
      {"rename",
       [&] {
         db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?", {tagged(), anyProduct()});
       }},
      {"new category and unit",
       [&] {
         db.executeUpdate("UPDATE pos_products SET category = ?, unit = ? WHERE local_id = ?",
                          {tagged(), tagged(), anyProduct()});
       }},
      {"template fields cleared",
       [&] {
         db.executeUpdate("UPDATE pos_products SET template_fields_json = NULL WHERE local_id = ?",
                          {anyProduct()});
       }},
      {"new local id",
       [&] {
         db.executeUpdate("UPDATE pos_products SET local_id = ? WHERE local_id = ?",
                          {QStringLiteral("r-%1").arg(nextId++), anyProduct()});
       }},
      {"delete", [&] { db.executeUpdate("DELETE FROM pos_products WHERE local_id = ?", {anyProduct()}); }},
      {"barcode and stock",
       [&] {
         db.executeUpdate(
             "UPDATE pos_products SET barcode = ?, current_stock = current_stock + 1 WHERE local_id = ?",
             {pick(), anyProduct()});
       }},
      {"whole row written back with a new stock, as a sale does",
       [&] {
         LocalProduct row = product(anyProduct());
         row.currentStock -= 1;
         db.posProducts().insertOrUpdate(drift_mapping::valueSet(row));
       }},
      {"a sale",
       [&] {
         // Gives the sale its own microsecond for its ids. Rice has 40 in stock; with 13 kinds of
         // write and 40 rounds it is sold at most 1 + 27 = 28 times, so it cannot run out.
         world.clock.advanceMicroseconds(1000);
         world.repository.createLocalInvoice(
             {.customerLocalId = "cust-1", .paymentMethod = LocalPaymentMethod::cash, .lines = {rice(1)}});
       }},
      {"many inserts",
       [&] {
         db.transaction([&] {
           for (int i = 0; i < 120; ++i) addRandomProduct();
         });
       }},
      {"service insert, rename and delete",
       [&] {
         addRandomService();
         db.executeUpdate("UPDATE pos_services SET name = ? WHERE local_id = ?", {tagged(), anyService()});
         db.executeUpdate("DELETE FROM pos_services WHERE local_id = ?", {anyService()});
       }},
      {"rolled back, searched inside",
       [&] {
         try {
           // The search inside the transaction must already see its uncommitted rows, and the one
           // after the rollback must see none of them; the tags drawn here stay in the list, so
           // undone names are searched for too.
           db.transaction([&] {
             addRandomProduct();
             db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?",
                              {tagged(), anyProduct()});
             db.executeUpdate("DELETE FROM pos_services WHERE local_id = ?", {anyService()});
             expectStatementRows("inside the transaction");
             throw std::runtime_error("undo");
           });
         } catch (const std::runtime_error&) {
         }
       }},
      {"another connection",
       [&] {
         // A further connection on the same file: its writes do not pass through world.database,
         // so no rows are marked there and the index has to learn of the change in another way.
         SQLite::Database other(StorvellaDatabase::pathIn(world.dir.path()).toStdString(),
                                SQLite::OPEN_READWRITE);
         SQLite::Statement rename(other, "UPDATE pos_products SET name = ? WHERE local_id = ?");
         rename.bind(1, pick().toStdString());
         rename.bind(2, anyProduct().toStdString());
         rename.exec();
         other.exec("DELETE FROM pos_services WHERE rowid IN (SELECT rowid FROM pos_services LIMIT 1)");
         SQLite::Statement insert(other,
                                  "INSERT INTO pos_services VALUES (?, 'Rice Other', 'Size', 1, 'pending')");
         insert.bind(1, QStringLiteral("o-%1").arg(nextId++).toStdString());
         insert.exec();
       }},
  };
  for (int round = 0; round < 40; ++round) {
    // Runs each kind of write once in order and then picks at random: 13 rounds and then 27.
    const auto& [name, write] =
        writes[round < static_cast<int>(writes.size()) ? round
                                                       : random.bounded(static_cast<int>(writes.size()))];
    write();
    expectStatementRows(std::string("after ") + name);
  }

  // Bytes that are no valid UTF-8, as another program may store them: a lone lead byte,
  // a surrogate, U+FFFE, an overlong "é" and a lone continuation byte. LIKE reads some as
  // U+FFFD and others as characters that byte-wise comparison would miss.
  for (const char* bytes : {"52C3287269", "4B4544A080", "4BEFBFBE", "4BF08083A9", "4B80"}) {
    // The bytes go into the statement as a hex literal cast to text, since a QString parameter
    // could not carry them unchanged.
    world.database.executeUpdate(
        std::string("INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
                    "VALUES (?, CAST(X'") +
            bytes + "' AS TEXT), 'Odd', 'kg', 1, 2)",
        {QStringLiteral("q-%1").arg(nextId++)});
  }
  expectStatementRows("rows with bytes that are no valid UTF-8");
  // Opens the file, runs one statement that commits by itself, and closes it on return. Parameters
  // have to be text, as std::get throws on other types; binding counts from 1, hence the i + 1.
  const auto otherConnection = [&](const char* sql, const SqlParams& params = {}) {
    SQLite::Database other(StorvellaDatabase::pathIn(world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement statement(other, sql);
    for (std::size_t i = 0; i < params.size(); ++i)
      statement.bind(static_cast<int>(i) + 1, std::get<QString>(params[i]).toStdString());
    statement.exec();
  };
  const std::vector<std::pair<const char*, std::function<void()>>> otherWrites = {
      {"another connection replaces a row, which takes a new rowid",
       [&] {
         // The id exists already, so SQLite removes the old row and inserts a new one: same local
         // id, other rowid. Whatever the index holds for the old row must go.
         otherConnection(
             "INSERT OR REPLACE INTO pos_products (local_id, name, category, unit, purchase_price, "
             "sale_price) "
             "VALUES (?, ?, 'Size', 'kg', 1, 2)",
             {anyProduct(), tagged()});
       }},
      {"another connection swaps two local ids",
       [&] {
         const QString a = anyProduct();
         QString b = anyProduct();
         while (b == a) b = anyProduct();
         // The swap takes three steps through the free id 'swap', since two rows cannot share a
         // local id: a becomes 'swap', b becomes a, and 'swap' becomes b.
         otherConnection("UPDATE pos_products SET local_id = 'swap' WHERE local_id = ?", {a});
         otherConnection("UPDATE pos_products SET local_id = ? WHERE local_id = ?", {a, b});
         otherConnection("UPDATE pos_products SET local_id = ? WHERE local_id = 'swap'", {b});
       }},
      {"another connection changes only the stock, as its sales do",
       [&] { otherConnection("UPDATE pos_products SET current_stock = current_stock + 1"); }},
      {"another connection adds a product, and this one renames one",
       [&] {
         // Both connections write before the next search, so the index has to take in a foreign
         // change and its own marked rows at once.
         otherConnection(
             "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
             "VALUES (?, ?, 'Size', 'kg', 1, 2)",
             {QStringLiteral("n-%1").arg(nextId++), tagged()});
         world.database.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?",
                                      {tagged(), anyProduct()});
       }},
      {"another connection adds a product",
       [&] {
         otherConnection(
             "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
             "VALUES (?, ?, 'Size', 'kg', 1, 2)",
             {QStringLiteral("n-%1").arg(nextId++), tagged()});
       }},
      {"another connection vacuums the file, which numbers the rows anew",
       [&] {
         // The deleted row can leave a gap in the rowids, so that the VACUUM has something to
         // close up and rows move to other numbers.
         otherConnection("DELETE FROM pos_products WHERE local_id = ?", {anyProduct()});
         otherConnection("VACUUM");
       }},
  };
  for (const auto& [name, write] : otherWrites) {
    write();
    expectStatementRows(name);
  }
}

// The warm-up reads the index a few rows a slice; whatever this connection writes
// between two slices, or another connection commits, the finished index answers as the
// statement does.
TEST_F(SearchEqualityTest, AnIndexWarmedInSlicesFollowsWritesBetweenThem) {
  for (int i = 0; i < 40; ++i) addRandomProduct();
  const QString path = StorvellaDatabase::pathIn(world.dir.path());
  const std::vector<std::pair<const char*, std::function<void(StorvellaDatabase&)>>> writes = {
      {"insert",
       [&](StorvellaDatabase& db) {
         db.posProducts().insert(
             drift_mapping::valueSet(LocalProduct{.localId = QStringLiteral("q-%1").arg(nextId++),
                                                  .name = tagged(),
                                                  .category = "Size",
                                                  .unit = "kg"}));
       }},
      {"rename",
       [&](StorvellaDatabase& db) {
         // Ids are drawn through world.database while the write goes through `db`, the connection
         // whose index is being built.
         db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?", {tagged(), anyProduct()});
       }},
      {"delete",
       [&](StorvellaDatabase& db) {
         db.executeUpdate("DELETE FROM pos_products WHERE local_id = ?", {anyProduct()});
       }},
      {"stock written back",
       [&](StorvellaDatabase& db) {
         LocalProduct row = product(anyProduct());
         row.currentStock -= 1;
         db.posProducts().insertOrUpdate(drift_mapping::valueSet(row));
       }},
      {"rolled back",
       [&](StorvellaDatabase& db) {
         EXPECT_THROW(db.transaction([&] {
           db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?", {tagged(), anyProduct()});
           throw std::runtime_error("undo");
         }),
                      std::runtime_error);
       }},
      {"another connection",
       [&](StorvellaDatabase&) {
         // The one write that ignores `db`: it is committed by world.database, and the index under
         // construction has to notice that.
         world.database.executeUpdate("UPDATE pos_products SET category = ? WHERE local_id = ?",
                                      {tagged(), anyProduct()});
       }},
  };
  const auto warm = [](StorvellaDatabase& db) {
    // An hour is more than a slice can need, so it ends by the second limit, 2, and not by time;
    // the number of slices then does not depend on the speed of the machine.
    WorkSlice slice(std::chrono::hours(1), 2);
    return db.transaction([&] { return db.productSearchIndex().warm(slice); });
  };
  // Starts at 1 for the last call, which returns false and is not counted by the loop.
  int slices = 1;
  {
    StorvellaDatabase db(path);
    while (warm(db)) ++slices;
  }
  // With at least 20 slices the points tried below are all different: for 20 they are 1, 2, 10, 19
  // and 20.
  ASSERT_GE(slices, 20);
  for (const auto& [name, write] : writes) {
    // The last point is the full count measured above, so there the write meets an index that is
    // complete or nearly so.
    for (const int after : {1, 2, slices / 2, slices - 1, slices}) {
      StorvellaDatabase db(path);
      for (int n = 0; n < after; ++n) warm(db);
      write(db);
      // Runs the slices that remain; the number measured before may no longer fit, as the writes
      // add, remove and change rows.
      while (warm(db)) {
      }
      // SQLite changes data_version for a connection when another one commits, so an equal value
      // shows that the index has taken in such commits.
      EXPECT_EQ(db.productSearchIndex().dataVersion(),
                std::get<qint64>(db.queryValue("PRAGMA data_version")));
      expectProductRows(db, std::string(name) + " after slice " + std::to_string(after));
    }
  }
}

}  // namespace
