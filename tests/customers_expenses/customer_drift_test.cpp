#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <stdexcept>

#include "core/offline/offline_helpers.h"
#include "customers_expenses/message_of.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

class CustomerDriftTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  OfflineRepository& repo = world.repository;
  const DateTime now = world.clock.now();

  void start() {
    runTask(world.repository.ensureInitialized(onboardingOf(consistentBusiness()), "device-7"));
  }
  void addCustomer(const LocalCustomer& customer) {
    world.database.posCustomers().insert(drift_mapping::valueSet(customer));
  }
  void addInvoice(const QString& id, const QString& customer, double total, const DateTime& at,
                  const QString& status = "paid") {
    LocalInvoice invoice;
    invoice.localId = id;
    invoice.invoiceNumber = "INV-" + id;
    invoice.customerLocalId = customer;
    invoice.totalAmount = total;
    invoice.paymentStatus = status;
    invoice.paymentMethod = status == "paid" ? LocalPaymentMethod::upi : LocalPaymentMethod::credit;
    invoice.createdAt = at;
    world.database.posInvoices().insert(drift_mapping::valueSet(invoice));
  }
  void addCredit(const QString& id, const QString& customer, const QString& type, double amount,
                 const DateTime& at) {
    world.database.posCreditLedger().insert(drift_mapping::valueSet(LocalCreditLedgerEntry{
        id, customer, type, amount, std::nullopt, std::nullopt, LocalSyncStatus::pending, at}));
  }
  void addQueueRow(const QString& id, LocalSyncStatus status) {
    world.database.posSyncQueue().insert(drift_mapping::valueSet(
        LocalSyncQueueItem{id, "create_invoice", "device-7-" + id, Json::object(), status, now}));
  }
  // Row counts of the three tables a customer change writes.
  std::array<qint64, 3> written() {
    return {world.count("pos_customers"), world.count("pos_credit_ledger"), world.count("pos_sync_queue")};
  }
};

TEST_F(CustomerDriftTest, NewCustomerWritesCustomerOpeningEntryAndQueueRowTogether) {
  start();
  addQueueRow("sync-old-pending", LocalSyncStatus::pending);
  addQueueRow("sync-old-synced", LocalSyncStatus::synced);
  CreateCustomerInput input;
  input.name = "Bina";
  input.phone = " 9123456789 ";
  input.openingBalance = 500;
  const CreateCustomerResult result = repo.createCustomer(input);

  const QString id = offlineId("cust", now);
  EXPECT_EQ(result, (CreateCustomerResult{id, 2}));
  const LocalCustomer stored =
      drift_mapping::fromRow(world.database.posCustomers().selectSingle("local_id = ?", {id}));
  EXPECT_EQ(stored.phone, "9123456789");
  EXPECT_EQ(stored.outstandingBalance, 500);
  const auto ledger = world.database.posCreditLedger().select();
  ASSERT_EQ(ledger.size(), 1);
  EXPECT_EQ(ledger[0].type, "opening");
  EXPECT_EQ(ledger[0].amount, 500);
  const auto row = world.database.posSyncQueue().selectSingle("local_id = ?", {"sync-" + id});
  EXPECT_EQ(row.operationType, "create_customer");
  EXPECT_EQ(row.idempotencyKey, "device-7-" + id);
  EXPECT_EQ(row.status, "pending");

  // The same phone again, with other blanks, is refused and writes nothing.
  world.clock.advanceMicroseconds(1);
  const auto before = written();
  input.phone = "9123456789";
  EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "A customer with this phone already exists.");
  EXPECT_EQ(written(), before);
}

TEST_F(CustomerDriftTest, DuplicateFoundAmongManyCustomersWhateverTheStoredBlanks) {
  start();
  for (int i = 0; i < 20; ++i) {
    addCustomer({.localId = QString("cust-%1").arg(i),
                 .name = "C",
                 .phone = QString("98765432%1").arg(i, 2, 10, QChar('0'))});
  }
  addCustomer({.localId = "cust-blank", .name = "B", .phone = "\t9000000001  "});
  addCustomer({.localId = "cust-longer", .name = "L", .phone = "99000000002"});
  CreateCustomerInput input;
  input.name = "New";
  input.phone = "9000000001";
  EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "A customer with this phone already exists.");
  input.phone = "9876543207";
  EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "A customer with this phone already exists.");
  // Holding the digits inside a longer stored number is no clash.
  input.phone = "9000000002";
  EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "<no error>");
}

TEST_F(CustomerDriftTest, CollectionUpdatesBalanceAndAddsLedgerAndItsOwnQueueRow) {
  start();
  addCustomer({.localId = "cust-1",
               .name = "Anil",
               .phone = "9000000001",
               .outstandingBalance = 500,
               .syncStatus = LocalSyncStatus::synced});
  const RecordCustomerPaymentResult first =
      repo.recordCustomerPayment({"cust-1", 300, LocalPaymentMethod::cash, ""});
  EXPECT_EQ(first, (RecordCustomerPaymentResult{"cust-1", 200, 1}));
  world.clock.advanceMicroseconds(1'000'000);
  const RecordCustomerPaymentResult second =
      repo.recordCustomerPayment({"cust-1", 200, LocalPaymentMethod::upi, "done"});
  EXPECT_EQ(second, (RecordCustomerPaymentResult{"cust-1", 0, 2}));

  const auto customer = world.database.posCustomers().selectSingle("local_id = 'cust-1'");
  EXPECT_EQ(customer.outstandingBalance, 0);
  EXPECT_EQ(customer.syncStatus, "pending");
  EXPECT_EQ(world.count("pos_credit_ledger"), 2);
  const auto queue = world.database.posSyncQueue().select({}, {}, "created_at");
  ASSERT_EQ(queue.size(), 2);
  EXPECT_EQ(queue[0].localId, "sync-" + offlineId("credit-sync", now));
  EXPECT_EQ(queue[1].operationType, "record_credit_payment");

  // A failing collection leaves every table as it was.
  const auto before = written();
  EXPECT_EQ(messageOf([&] {
              repo.recordCustomerPayment({"cust-1", 1, LocalPaymentMethod::cash, ""});
            }),
            "Payment cannot exceed outstanding amount.");
  EXPECT_EQ(messageOf([&] {
              repo.recordCustomerPayment({"cust-x", 1, LocalPaymentMethod::cash, ""});
            }),
            "Customer not found.");
  EXPECT_EQ(written(), before);
}

TEST_F(CustomerDriftTest, AmountsThatAreNotFiniteAreRefusedAndWriteNothing) {
  start();
  addCustomer({.localId = "cust-1", .name = "Anil", .phone = "9000000001", .outstandingBalance = 500});
  const auto before = written();
  const double inf = std::numeric_limits<double>::infinity();
  // Past what a shop holds counts as not a number at all.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 1.000001e12}) {
    CreateCustomerInput input;
    input.name = "Bina";
    input.phone = "9123456789";
    input.openingBalance = bad;
    EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "Enter a valid opening balance.") << bad;
    for (const LocalPaymentMethod method : {LocalPaymentMethod::cash, LocalPaymentMethod::upi}) {
      EXPECT_EQ(messageOf([&] {
                  repo.recordCustomerPayment({"cust-1", bad, method, ""});
                }),
                "Enter payment amount.")
          << bad;
    }
  }
  EXPECT_EQ(written(), before);
  const LocalCustomer stored =
      drift_mapping::fromRow(world.database.posCustomers().selectSingle("local_id = ?", {"cust-1"}));
  EXPECT_EQ(stored.outstandingBalance, 500);
}

TEST_F(CustomerDriftTest, ChangesNeedAStoredBusinessReadsDoNot) {
  addCustomer({.localId = "cust-1", .name = "Anil", .phone = "9000000001"});
  CreateCustomerInput input;
  input.name = "Bina";
  input.phone = "9123456789";
  EXPECT_EQ(messageOf([&] { repo.createCustomer(input); }), "Offline database is not initialized.");
  EXPECT_EQ(messageOf([&] {
              repo.recordCustomerPayment({"cust-1", 1, LocalPaymentMethod::cash, ""});
            }),
            "Offline database is not initialized.");
  EXPECT_EQ(repo.searchCustomerCredits().size(), 1);
  EXPECT_TRUE(repo.loadCustomerInvoiceHistory("cust-1").isEmpty());
}

// The credit list as one grouped statement over every invoice and credit entry: the
// plain form the list's faster reads must agree with.
QList<CustomerCreditRow> groupedCreditList(StorvellaDatabase& db, const DateTime& now) {
  QList<CustomerCreditRow> rows;
  db.query(
      "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, c.pincode, c.gst_number, "
      "c.outstanding_balance, coalesce(inv.total_purchases, 0) AS total_purchases, "
      "inv.last_purchase_at AS last_purchase_at, credit.oldest_credit_at AS oldest_credit_at "
      "FROM pos_customers c "
      "LEFT JOIN (SELECT customer_local_id, sum(total_amount) AS total_purchases, max(created_at) AS "
      "last_purchase_at FROM pos_invoices GROUP BY customer_local_id) inv ON inv.customer_local_id = "
      "c.local_id "
      // The oldest credit entry still needed to make up the balance when the newest
      // entries are counted first: the part of the debt that payments have not settled.
      "LEFT JOIN (SELECT e.customer_local_id, min(e.created_at) AS oldest_credit_at FROM "
      "(SELECT customer_local_id, amount, created_at, sum(amount) OVER (PARTITION BY customer_local_id "
      "ORDER BY created_at DESC ROWS UNBOUNDED PRECEDING) AS covered FROM pos_credit_ledger "
      "WHERE type IN ('invoice', 'opening')) e JOIN pos_customers owner ON owner.local_id = "
      "e.customer_local_id WHERE e.covered - e.amount < owner.outstanding_balance - 1e-6 "
      "GROUP BY e.customer_local_id) credit "
      "ON credit.customer_local_id = c.local_id ORDER BY c.name, c.local_id",
      {}, [&](const SQLite::Statement& s) {
        const auto text = [&](int i) -> std::optional<QString> {
          if (s.getColumn(i).isNull()) return std::nullopt;
          return readSqlText(s.getColumn(i));
        };
        CustomerCreditRow row{*text(0), *text(1), *text(2), text(3), text(4), text(5), text(6), text(7)};
        row.outstandingBalance = s.getColumn(8).getDouble();
        row.totalPurchases = s.getColumn(9).getDouble();
        if (!s.getColumn(10).isNull()) row.lastPurchase = DateTime::fromSeconds(s.getColumn(10).getInt64());
        if (row.outstandingBalance > 0 && !s.getColumn(11).isNull()) {
          row.daysOutstanding = (now.microsecondsSinceEpoch() -
                                 DateTime::fromSeconds(s.getColumn(11).getInt64()).microsecondsSinceEpoch()) /
                                86'400'000'000;
        }
        rows.append(row);
      });
  return rows;
}

TEST_F(CustomerDriftTest, CreditListGivesEachCustomersFacts) {
  const DateTime tenDays20Hours = now.addSeconds(-(10 * 86400 + 20 * 3600));
  addCustomer({.localId = "cust-none", .name = "Zed", .phone = "9000000001", .email = "z@x"});
  addCustomer({.localId = "cust-paid", .name = "Mira", .phone = "9000000002", .outstandingBalance = 0});
  addCustomer({.localId = "cust-owes", .name = "Kiran", .phone = "9000000003", .outstandingBalance = 150});
  addCustomer({.localId = "cust-paysonly", .name = "Lata", .phone = "9000000004", .outstandingBalance = 40});
  addCustomer({.localId = "cust-a", .name = "anil", .phone = "9000000005", .outstandingBalance = 10});
  addCredit("credit-1", "cust-paid", "invoice", 100, now.addSeconds(-90 * 86400));
  addCredit("credit-2", "cust-owes", "opening", 100, tenDays20Hours);
  addCredit("credit-3", "cust-owes", "invoice", 50, now.addSeconds(-86400));
  addCredit("credit-4", "cust-paysonly", "payment", -10, tenDays20Hours);
  addInvoice("inv-1", "cust-owes", 50, now.addSeconds(-86400), "pending");
  addInvoice("inv-2", "cust-owes", 120.25, now.addSeconds(-3 * 86400));
  addInvoice("inv-3", "cust-paid", 100, now.addSeconds(-90 * 86400), "voided");

  const QList<CustomerCreditRow> rows = repo.searchCustomerCredits();
  QStringList order;
  for (const auto& row : rows) order << row.id;
  // Byte order: upper-case letters sort before lower-case ones.
  EXPECT_EQ(order, QStringList({"cust-owes", "cust-paysonly", "cust-paid", "cust-none", "cust-a"}));

  const CustomerCreditRow& owes = rows[0];
  EXPECT_EQ(owes.totalPurchases, 170.25);
  EXPECT_EQ(owes.lastPurchase, now.addSeconds(-86400));
  EXPECT_EQ(owes.daysOutstanding, 10);
  EXPECT_EQ(rows[1].daysOutstanding, 0);   // only payments
  EXPECT_EQ(rows[2].daysOutstanding, 0);   // nothing owed, old credit
  EXPECT_EQ(rows[2].totalPurchases, 100);  // every invoice counts
  const CustomerCreditRow& none = rows[3];
  EXPECT_EQ(none.totalPurchases, 0);
  EXPECT_EQ(none.lastPurchase, std::nullopt);
  EXPECT_EQ(none.email, "z@x");
  EXPECT_EQ(none.city, std::nullopt);

  EXPECT_EQ(rows, groupedCreditList(world.database, now));
}

// The totals the list keeps between reads follow every change of the invoices: new,
// moved to another customer, re-totalled, deleted, rolled back, or committed by
// another connection.
TEST_F(CustomerDriftTest, CreditListFollowsInvoiceChangesBetweenReads) {
  addCustomer({.localId = "cust-1", .name = "Asha", .phone = "9000000001", .outstandingBalance = 10});
  addCustomer({.localId = "cust-2", .name = "Bala", .phone = "9000000002"});
  addInvoice("inv-1", "cust-1", 100, now.addSeconds(-5 * 86400));
  EXPECT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, now));

  addInvoice("inv-2", "cust-1", 50.5, now.addSeconds(-86400));
  addInvoice("inv-3", "cust-2", 20, now.addSeconds(-2 * 86400));
  EXPECT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, now));

  world.database.executeUpdate("UPDATE pos_invoices SET customer_local_id = ? WHERE local_id = ?",
                               {QStringLiteral("cust-2"), QStringLiteral("inv-2")});
  EXPECT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, now));
  world.database.executeUpdate("UPDATE pos_invoices SET total_amount = ? WHERE local_id = ?",
                               {SqlValue(75.0), QStringLiteral("inv-1")});
  EXPECT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, now));

  world.database.executeUpdate("DELETE FROM pos_invoices WHERE local_id = ?", {QStringLiteral("inv-3")});
  EXPECT_THROW(world.database.transaction([&] {
    addInvoice("inv-4", "cust-1", 999, now);
    repo.searchCustomerCredits();
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  EXPECT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, now));

  {
    SQLite::Database other(StorvellaDatabase::pathIn(world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE pos_invoices SET total_amount = 1 WHERE local_id = 'inv-1'");
  }
  const QList<CustomerCreditRow> rows = repo.searchCustomerCredits();
  EXPECT_EQ(rows, groupedCreditList(world.database, now));
  EXPECT_EQ(rows[0].totalPurchases, 1);
}

// Overdue days count from the oldest credit that payments have not settled (payments
// settle the oldest credit first), not from the first credit ever.
TEST_F(CustomerDriftTest, DaysOverdueCountFromTheOldestUnsettledCredit) {
  const auto daysAgo = [&](int days) { return now.addSeconds(-qint64{days} * 86400 - 3600); };
  struct Case {
    const char* name;
    double balance;
    QList<std::tuple<const char*, double, int>> entries;  // type, amount, days ago
    qint64 days;
  };
  const QList<Case> cases{
      // Everything paid 400 days ago, new credit yesterday.
      {"cleared-then-new", 80, {{"invoice", 100, 500}, {"payment", -100, 400}, {"invoice", 80, 1}}, 1},
      // A part payment settles the opening balance first, so the invoice is what is owed.
      {"part-paid", 50, {{"opening", 100, 60}, {"invoice", 50, 20}, {"payment", -100, 10}}, 20},
      // A part of the opening balance is still owed.
      {"opening-part-owed", 60, {{"opening", 100, 60}, {"invoice", 50, 20}, {"payment", -90, 10}}, 60},
      // The newest entry covers the balance exactly.
      {"exact", 30, {{"invoice", 70, 40}, {"invoice", 30, 9}, {"payment", -70, 5}}, 9},
      // A balance larger than the ledger's credit (kept from elsewhere): the oldest entry.
      {"balance-from-elsewhere", 500, {{"invoice", 100, 90}, {"invoice", 50, 3}}, 90},
      {"nothing-owed", 0, {{"invoice", 100, 90}, {"payment", -100, 2}}, 0},
      {"no-credit-entries", 40, {{"payment", -10, 30}}, 0},
      // Fractions that add up to the balance do not reach one entry further back.
      {"fractions", 0.3, {{"invoice", 5, 50}, {"invoice", 0.1, 8}, {"invoice", 0.2, 7}}, 8},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QStringLiteral("cust-%1").arg(c.name);
    addCustomer({.localId = id,
                 .name = c.name,
                 .phone = QStringLiteral("90000000%1").arg(n, 2, 10, QChar('0')),
                 .outstandingBalance = c.balance});
    int e = 0;
    for (const auto& [type, amount, days] : c.entries) {
      addCredit(QStringLiteral("credit-%1-%2").arg(n).arg(e++), id, type, amount, daysAgo(days));
    }
    ++n;
  }
  // Two entries of the same second: which one is read first does not change the age.
  addCustomer({.localId = "cust-tie", .name = "tie", .phone = "9111111111", .outstandingBalance = 15});
  addCredit("credit-tie-b", "cust-tie", "invoice", 10, daysAgo(12));
  addCredit("credit-tie-a", "cust-tie", "invoice", 10, daysAgo(12));
  addCredit("credit-tie-old", "cust-tie", "invoice", 10, daysAgo(30));
  addCredit("credit-tie-pay", "cust-tie", "payment", -15, daysAgo(11));

  const QList<CustomerCreditRow> rows = repo.searchCustomerCredits();
  QHash<QString, qint64> days;
  for (const CustomerCreditRow& row : rows) days[row.name] = row.daysOutstanding;
  for (const Case& c : cases) EXPECT_EQ(days.value(c.name), c.days) << c.name;
  EXPECT_EQ(days.value("tie"), 12);
  EXPECT_EQ(rows, groupedCreditList(world.database, now));
}

// What the list keeps of each customer's credit between reads follows every kind of
// write: sales on credit, collections, opening balances, edits and deletes of entries
// and balances, writes rolled back, and another connection's commits. After each of a
// random run of them the list equals the plain window-function statement, on this
// connection and on a new one.
TEST_F(CustomerDriftTest, CreditListAgreesWithThePlainStatementAfterEveryKindOfWrite) {
  world.store.save(consistentBusiness());  // its customers, ledger and service, moved into the tables
  start();
  const QString path = StorvellaDatabase::pathIn(world.dir.path());
  std::mt19937 random(44);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const auto amount = [&] { return (random() % 50'000) / 100.0 + 0.01; };
  QStringList customers{"cust-1", "cust-2"};
  const auto anyCustomer = [&] { return customers[pick(int(customers.size()))]; };
  const auto anyEntry = [&]() -> std::optional<QString> {
    const SqlValue id =
        world.database.queryValue("SELECT local_id FROM pos_credit_ledger ORDER BY local_id LIMIT 1 OFFSET ?",
                                  {qint64(pick(int(world.count("pos_credit_ledger"))))});
    if (const auto* text = std::get_if<QString>(&id)) return *text;
    return std::nullopt;
  };
  const auto balanceOf = [&](const QString& customer) {
    double balance = 0;
    world.database.query("SELECT outstanding_balance FROM pos_customers WHERE local_id = ?", {customer},
                         [&](const SQLite::Statement& row) { balance = row.getColumn(0).getDouble(); });
    return balance;
  };
  int written = 0;
  for (int step = 0; step < 160; ++step) {
    world.clock.advanceMicroseconds(qint64(pick(4)) * 86'400'000'000 + pick(5) * 1'000'000 + 1);
    const int kind = pick(9);
    const QString customer = anyCustomer();
    SCOPED_TRACE(testing::Message() << "step " << step << ", write of kind " << kind);
    switch (kind) {
      case 0: {  // a sale on credit
        CreateLocalInvoiceLine line{
            BillingItemType::service, "svc-1", "Repair", std::nullopt, 1, amount(), 0};
        repo.createLocalInvoice(
            {.customerLocalId = customer, .paymentMethod = LocalPaymentMethod::credit, .lines = {line}});
        break;
      }
      case 1: {  // a collection, at most what is owed
        const double owed = balanceOf(customer);
        if (owed >= 0.02)
          repo.recordCustomerPayment({customer,
                                      std::floor(owed * 100 * (0.2 + 0.8 * (random() % 100) / 100.0)) / 100,
                                      LocalPaymentMethod::cash, ""});
        break;
      }
      case 2: {  // a new customer with an opening balance
        CreateCustomerInput input;
        input.name = QStringLiteral("Customer %1").arg(step % 7);
        input.phone = QStringLiteral("98%1").arg(step, 8, 10, QChar('0'));
        input.openingBalance = pick(3) == 0 ? 0 : amount();
        customers << repo.createCustomer(input).customerLocalId;
        break;
      }
      case 3:  // an entry's amount or time edited
        if (const auto id = anyEntry()) {
          world.database.executeUpdate(
              pick(2) ? "UPDATE pos_credit_ledger SET amount = ? WHERE local_id = ?"
                      : "UPDATE pos_credit_ledger SET created_at = created_at - ? WHERE local_id = ?",
              {pick(2) ? SqlValue(amount()) : SqlValue(qint64(pick(40) * 86400)), *id});
        }
        break;
      case 4:  // an entry deleted
        if (const auto id = anyEntry())
          world.database.executeUpdate("DELETE FROM pos_credit_ledger WHERE local_id = ?", {*id});
        break;
      case 5:  // a balance set by hand
        world.database.executeUpdate("UPDATE pos_customers SET outstanding_balance = ? WHERE local_id = ?",
                                     {pick(3) == 0 ? SqlValue(0.0) : SqlValue(amount()), customer});
        break;
      case 6:  // a sale on credit rolled back after the list read it
        EXPECT_THROW(world.database.transaction([&] {
          addCredit(QStringLiteral("credit-rolled-%1").arg(step), customer, "invoice", amount(),
                    world.clock.now());
          world.database.executeUpdate(
              "UPDATE pos_customers SET outstanding_balance = outstanding_balance + 5 WHERE local_id = ?",
              {customer});
          repo.searchCustomerCredits();
          throw std::runtime_error("refused");
        }),
                     std::runtime_error);
        break;
      default: {  // another connection's commit: a credit sale or collection, an edit, a delete
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(other);
        const double change = kind == 7 ? amount() : -amount() / 4;
        SQLite::Statement entry(other,
                                "INSERT INTO pos_credit_ledger (local_id, customer_local_id, type, amount, "
                                "sync_status, created_at) VALUES (?, ?, ?, ?, 'pending', ?)");
        entry.bind(1, QStringLiteral("credit-other-%1").arg(step).toStdString());
        entry.bind(2, customer.toStdString());
        entry.bind(3, change > 0 ? "invoice" : "payment");
        entry.bind(4, change);
        entry.bind(5, static_cast<int64_t>(world.clock.now().secondsSinceEpoch()));
        entry.exec();
        if (kind == 7 && pick(2)) {
          // Settled at once by a payment: the balance stays, the debt's age moves.
          other.exec(
              "INSERT INTO pos_credit_ledger (local_id, customer_local_id, type, amount, sync_status, "
              "created_at) SELECT local_id || '-paid', customer_local_id, 'payment', -amount, "
              "'pending', created_at FROM pos_credit_ledger WHERE rowid = last_insert_rowid()");
        } else {
          SQLite::Statement balance(other,
                                    "UPDATE pos_customers SET outstanding_balance = max(0, "
                                    "outstanding_balance + ?) WHERE local_id = ?");
          balance.bind(1, change);
          balance.bind(2, customer.toStdString());
          balance.exec();
        }
        if (kind == 8 && pick(2)) {
          other.exec(
              "UPDATE pos_credit_ledger SET amount = amount + 1 WHERE rowid = (SELECT min(rowid) FROM "
              "pos_credit_ledger)");
        } else if (kind == 8) {
          other.exec(
              "DELETE FROM pos_credit_ledger WHERE rowid = (SELECT max(rowid) FROM pos_credit_ledger "
              "WHERE local_id NOT LIKE 'credit-other-%')");
        }
        transaction.commit();
        break;
      }
    }
    // Not after every write: marks and moved balances pile up between reads too.
    if (pick(3) != 0) {
      ++written;
      ASSERT_EQ(repo.searchCustomerCredits(), groupedCreditList(world.database, world.clock.now()));
    }
  }
  EXPECT_GT(written, 80);
  StorvellaDatabase fresh(StorvellaDatabase::pathIn(world.dir.path()));
  EXPECT_EQ(DriftCustomerReadRepository(fresh, world.clock).searchCustomerCredits(),
            groupedCreditList(world.database, world.clock.now()));
  // The run met customers who owed, old credit settled by collections, and new credit.
  qint64 overdue = 0;
  for (const CustomerCreditRow& row : repo.searchCustomerCredits()) overdue += row.daysOutstanding > 0;
  EXPECT_GT(overdue, 2);
}

// A first list reads the invoices in rowid stretches on several readers at once; each
// customer's total must still be summed in rowid order, as one pass sums it, whatever the
// split. Amounts that are not exact in binary, customers spread over every stretch and
// gaps left by deletes make any other order show in the last digits.
TEST_F(CustomerDriftTest, CreditListReadInPartsSumsInRowidOrder) {
  std::mt19937 random(11);
  for (int c = 0; c < 7; ++c) {
    addCustomer({.localId = QString("cust-%1").arg(c),
                 .name = QString("Name %1").arg(c % 3),
                 .phone = QString("900000000%1").arg(c)});
  }
  world.database.transaction([&] {
    for (int i = 0; i < 3000; ++i) {
      addInvoice(QString("inv-%1").arg(i), QString("cust-%1").arg(random() % 7),
                 (random() % 100'000) / 100.0 + 0.1, now.addSeconds(-qint64(random() % 900'000)));
    }
  });
  world.database.executeUpdate("DELETE FROM pos_invoices WHERE rowid % 37 = 0");

  QHash<QString, double> inRowidOrder;
  QHash<QString, double> byLargestFirst;  // another order, to show the amounts tell orders apart
  std::vector<std::pair<QString, double>> invoices;
  world.database.query("SELECT customer_local_id, total_amount FROM pos_invoices ORDER BY rowid", {},
                       [&](const SQLite::Statement& row) {
                         invoices.emplace_back(readSqlText(row.getColumn(0)), row.getColumn(1).getDouble());
                       });
  for (const auto& [customer, total] : invoices) inRowidOrder[customer] += total;
  std::sort(invoices.begin(), invoices.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [customer, total] : invoices) byLargestFirst[customer] += total;

  // A new connection builds its list at its first read, as a new session does.
  StorvellaDatabase fresh(StorvellaDatabase::pathIn(world.dir.path()));
  const QList<CustomerCreditRow> rows =
      DriftCustomerReadRepository(fresh, world.clock).searchCustomerCredits();
  ASSERT_EQ(rows.size(), 7);
  int ordersDiffer = 0;
  for (const CustomerCreditRow& row : rows) {
    EXPECT_EQ(row.totalPurchases, inRowidOrder.value(row.id)) << row.id.toStdString();
    ordersDiffer += row.totalPurchases != byLargestFirst.value(row.id);
  }
  EXPECT_GT(ordersDiffer, 0);
  // The same as a connection that built its list one invoice at a time in a write transaction.
  world.database.transaction([&] { EXPECT_EQ(repo.searchCustomerCredits(), rows); });
}

TEST_F(CustomerDriftTest, HistoryAndLedgerKeepThe50NewestWithTiesByLocalId) {
  addCustomer({.localId = "cust-1", .name = "Anil", .phone = "9000000001"});
  addCustomer({.localId = "cust-2", .name = "Bina", .phone = "9000000002"});
  for (int i = 0; i < 60; ++i) {
    addInvoice(QString("inv-%1").arg(i, 2, 10, QChar('0')), "cust-1", i, now.addSeconds(i / 2));
    addCredit(QString("credit-%1").arg(i, 2, 10, QChar('0')), "cust-1", "invoice", i, now.addSeconds(i / 2));
  }
  addInvoice("inv-other", "cust-2", 5, now.addSeconds(100));
  const auto history = repo.loadCustomerInvoiceHistory("cust-1");
  ASSERT_EQ(history.size(), 50);
  EXPECT_EQ(history[0].invoiceNumber, "INV-inv-59");
  EXPECT_EQ(history[1].invoiceNumber, "INV-inv-58");  // same second, smaller local id after
  EXPECT_EQ(history[49].invoiceNumber, "INV-inv-10");
  EXPECT_EQ(history[0],
            (CustomerInvoiceHistoryRow{"INV-inv-59", 59, LocalPaymentMethod::upi, "paid",
                                       DateTime::fromSeconds(now.addSeconds(29).secondsSinceEpoch())}));
  EXPECT_EQ(repo.loadCustomerCreditLedger("cust-1").size(), 50);
}

TEST_F(CustomerDriftTest, LedgerRowsReadMethodAndNotes) {
  addCustomer({.localId = "cust-1", .name = "Anil", .phone = "9000000001"});
  world.database.posCreditLedger().insert(drift_mapping::valueSet(
      LocalCreditLedgerEntry{"credit-1", "cust-1", "payment", -20, LocalPaymentMethod::card,
                             QStringLiteral("cheque"), LocalSyncStatus::synced, now}));
  world.database.posCreditLedger().insert(
      PosCreditLedgerCompanion::fromRow({"credit-2", "cust-1", "payment", -5, QStringLiteral("barter"),
                                         std::nullopt, "pending", now.addSeconds(1)}));
  world.database.posCreditLedger().insert(PosCreditLedgerCompanion::fromRow(
      {"credit-3", "cust-1", "invoice", 30, std::nullopt, std::nullopt, "pending", now.addSeconds(2)}));
  const auto ledger = repo.loadCustomerCreditLedger("cust-1");
  ASSERT_EQ(ledger.size(), 3);
  EXPECT_EQ(ledger[0].paymentMethod, std::nullopt);
  EXPECT_EQ(ledger[1].paymentMethod, LocalPaymentMethod::cash);  // an unknown name reads as cash
  EXPECT_EQ(ledger[1].notes, std::nullopt);
  EXPECT_EQ(ledger[2].paymentMethod, LocalPaymentMethod::card);
  EXPECT_EQ(ledger[2].notes, "cheque");
  EXPECT_EQ(ledger[2].amount, -20);
}

}  // namespace
