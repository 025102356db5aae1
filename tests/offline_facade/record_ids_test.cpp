/*
 * Checks the ids that the offline repository gives to new rows when the clock doesn't move between
 * changes. The fixture builds a world from a known business, and its helpers each make one kind of
 * change through the repository. One test compares row counts and ids around two rounds of such
 * changes. The other plants rows under the ids that the clock's reading would give, then adds an
 * expense and looks for it under the next free number. Both depend on the time standing still,
 * since a moving clock would make the ids differ without any effort by the repository.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/offline/drift/drift_record_mapping.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

// Every change below runs while the world's clock stands still, as a coarse clock, a
// clock set back or two quick taps at the counter can make it.
class RecordIdsTest : public ::testing::Test {
 protected:
  // The order matters: the database is initialised first, then its content is replaced by the
  // known business, then 10 units of prod-2 are added. That movement is already stored when a test
  // takes its first counts, so it isn't part of the added rows.
  void SetUp() override {
    runTask(world.repository.ensureInitialized(onboardingOf(consistentBusiness()), "device-7"));
    world.writer.replaceCoreState(consistentBusiness());
    world.repository.adjustStock({"prod-2", 10, QStringLiteral("delivery")});
  }

  // Both helpers below walk this list or take a name from it. A table name can't be bound as an
  // SQL parameter, so it is joined into the query text, which is why the names stay fixed
  // literals.
  static constexpr const char* tables[] = {
      "pos_customers",    "pos_products",      "pos_invoices", "pos_invoice_items", "pos_payments",
      "pos_stock_ledger", "pos_credit_ledger", "pos_expenses", "pos_sync_queue",    "pos_print_jobs"};

  std::map<std::string, qint64> counts() {
    std::map<std::string, qint64> result;
    for (const char* table : tables) result[table] = world.count(table);
    return result;
  }
  QStringList idsOf(const char* table) {
    QStringList ids;
    world.database.query(std::string("SELECT local_id FROM ") + table, {},
                         [&](const SQLite::Statement& row) { ids.append(readSqlText(row.getColumn(0))); });
    return ids;
  }

  // Each sale has two product lines, so one call accounts for two invoice items and two stock
  // entries. The method decides whether the sale adds a payment or a credit entry.
  void sell(LocalPaymentMethod method) {
    world.repository.createLocalInvoice(
        {.customerLocalId = "cust-1",
         .paymentMethod = method,
         .lines = {{BillingItemType::product, "prod-1", "Rice", std::nullopt, 1, 55, 5},
                   {BillingItemType::product, "prod-2", "Phone", std::nullopt, 0.5, 10, 0}}});
  }
  void addCustomer(const QString& phone, double openingBalance) {
    CreateCustomerInput input;
    input.name = QStringLiteral("Chetan");
    input.phone = phone;
    input.openingBalance = openingBalance;
    world.repository.createCustomer(input);
  }
  void addProduct(const QString& name) {
    world.repository.addProduct(
        {.name = name, .category = "Grocery", .unit = "kg", .salePrice = 10, .openingStock = 5});
  }
  void addExpense(double amount) {
    world.repository.addExpense({QStringLiteral("Rent"), amount, LocalPaymentMethod::cash,
                                 DateTime::local(2025, 4, 1), QString(), QString()});
  }

  // GoogleTest builds a new fixture object for each test, so rows planted by one test can't be met
  // by the other.
  OfflineWorld world;
};

TEST_F(RecordIdsTest, EveryChangeInOneMicrosecondAddsRowsOfItsOwn) {
  const std::map<std::string, qint64> before = counts();
  std::map<std::string, QStringList> idsBefore;
  for (const char* table : tables) idsBefore[table] = idsOf(table);
  for (int round = 0; round < 2; ++round) {
    sell(LocalPaymentMethod::cash);
    sell(LocalPaymentMethod::credit);
    // The round goes into the phone, giving 9876543210 and 9876543211, so the second customer
    // isn't a repeat of the first.
    addCustomer(QStringLiteral("98765432%1").arg(10 + round), 100);
    world.repository.recordCustomerPayment({"cust-2", 10, LocalPaymentMethod::cash, QString()});
    addProduct(QStringLiteral("Dal %1").arg(round));
    world.repository.adjustStock({"prod-1", 2, QStringLiteral("count")});
    addExpense(100 + round);
    world.repository.queuePrintJob("inv-1");
  }
  // The stock total is 12 because a round adds four sale lines, one opening entry and one
  // adjustment. The credit total is 6: a credit sale, an opening balance and a collection in each
  // round.
  const std::map<std::string, qint64> after = counts();
  // Per round: 2 sales (2 lines each; products of both, a payment and a credit entry),
  // a customer with an opening entry, a collection, a product with its opening entry,
  // an adjustment, an expense and a print job, each with its queue row where it has one.
  const std::map<std::string, qint64> added = {
      {"pos_customers", 2},   {"pos_products", 2},      {"pos_invoices", 4},      {"pos_invoice_items", 8},
      {"pos_payments", 2},    {"pos_stock_ledger", 12}, {"pos_credit_ledger", 6}, {"pos_expenses", 2},
      {"pos_sync_queue", 14}, {"pos_print_jobs", 2}};
  for (const auto& [table, rows] : added) EXPECT_EQ(after.at(table) - before.at(table), rows) << table;

  // Each id keeps its form: the prefix, a dash and a number.
  const QRegularExpression numbered(
      QStringLiteral("^(inv|item|stock|pay|credit|exp|cust|prod|print|sync-("
                     "exp|cust|prod|credit-sync|stock-sync)|sync)-\\d+$"));
  for (const char* table : tables) {
    for (const QString& id : idsOf(table)) {
      // Rows from the prepared business carry ids chosen by hand, so the form is checked just for
      // ids that appeared during the rounds.
      if (idsBefore[table].contains(id)) continue;
      EXPECT_TRUE(numbered.match(id).hasMatch()) << table << " " << id.toStdString();
    }
  }
}

// With the clock at t, exp-t is taken by an expense and sync-exp-(t+1) by a queue row. An expense
// and its queue row share a number, so both ids must be free, and the first number that fits is
// t+2.
TEST_F(RecordIdsTest, AStoredRowThatHoldsTheClocksIdIsNeverReplaced) {
  const qint64 t = world.clock.now().microsecondsSinceEpoch();
  const QString taken = QStringLiteral("exp-%1").arg(t);
  world.database.posExpenses().insert(drift_mapping::valueSet(
      LocalExpense{taken, QStringLiteral("Salary"), 7000, std::nullopt, std::nullopt,
                   LocalPaymentMethod::cash, LocalSyncStatus::synced, DateTime::local(2025, 3, 1)}));
  // A queue row left by an expense deleted after its create was sent.
  world.database.posSyncQueue().insert(drift_mapping::valueSet(
      LocalSyncQueueItem{QStringLiteral("sync-exp-%1").arg(t + 1), QStringLiteral("delete_expense"),
                         QStringLiteral("device-7-exp-%1").arg(t + 1), Json{{"expenseLocalId", "x"}},
                         LocalSyncStatus::pending, DateTime::local(2025, 3, 2), std::nullopt}));

  addExpense(250);

  const DriftExpense kept = world.database.posExpenses().selectSingle("local_id = ?", {taken});
  EXPECT_EQ(kept.amount, 7000);
  EXPECT_EQ(kept.category, QStringLiteral("Salary"));
  // The planted queue row must still be the delete operation. Had the new expense taken t+1, its
  // create operation would have clashed with this row.
  EXPECT_EQ(world.database.posSyncQueue()
                .selectSingle("local_id = ?", {QStringLiteral("sync-exp-%1").arg(t + 1)})
                .operationType,
            QStringLiteral("delete_expense"));
  const QString added = QStringLiteral("exp-%1").arg(t + 2);
  EXPECT_EQ(world.database.posExpenses().selectSingle("local_id = ?", {added}).amount, 250);
  EXPECT_EQ(world.database.posSyncQueue()
                .selectSingle("local_id = ?", {QStringLiteral("sync-") + added})
                .operationType,
            QStringLiteral("create_expense"));
}

}  // namespace
