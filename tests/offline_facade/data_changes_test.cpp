// The change hub: every facade write tells its areas once after it committed, a
// failed write tells nothing, and sync attempts report their end either way.

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/offline/data_changes.h"
#include "core/values/state_error.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

// One spy per area signal; fired() lists the areas in signal order, an area as often
// as it was told.
std::string names(const QStringList& areas) { return areas.join(',').toStdString(); }

// A QSignalSpy counts from the moment it is built, so a test creates an AreaSpies after its setup
// writes. Signals sent before that, such as those of a start, never show up in fired().
class AreaSpies {
 public:
  explicit AreaSpies(DataChanges& changes) {
    // The order of these calls is the order fired() lists the areas in. kEveryArea and the area
    // lists of the cases must follow it, because the tests compare joined strings: a cash sale has
    // to read "sales,stock,customers,syncQueue".
    add("sales", changes, &DataChanges::salesChanged);
    add("stock", changes, &DataChanges::stockChanged);
    add("customers", changes, &DataChanges::customersChanged);
    add("expenses", changes, &DataChanges::expensesChanged);
    add("settings", changes, &DataChanges::settingsChanged);
    add("printQueue", changes, &DataChanges::printQueueChanged);
    add("syncQueue", changes, &DataChanges::syncQueueChanged);
  }

  // The result follows the order of the add() calls, not the order of emission, so it cannot show
  // which signal came first. Repeats do show: stock told twice gives "stock,stock", which no
  // longer equals "stock", and that is how "once" is checked.
  QStringList fired() const {
    QStringList names;
    for (const auto& [name, spy] : spies_) {
      for (qsizetype i = 0; i < spy->count(); ++i) names.append(name);
    }
    return names;
  }

 private:
  // The pointer type admits only signals without arguments. pullMerged and syncAttemptFinished
  // carry values, so the tests that need them set up a QSignalSpy of their own.
  void add(const char* name, DataChanges& changes, void (DataChanges::*signal)()) {
    spies_.emplace_back(QString::fromLatin1(name), std::make_unique<QSignalSpy>(&changes, signal));
  }

  // QSignalSpy is a QObject and can be neither copied nor moved. Holding it by pointer lets the
  // vector grow while each spy stays where its connection expects it.
  std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

// Kept in the order in which AreaSpies adds its spies, or the comparison of the joined names
// fails.
const QStringList kEveryArea{"sales",    "stock",      "customers", "expenses",
                             "settings", "printQueue", "syncQueue"};

// One write through the facade and the areas it must tell, listed in the order of kEveryArea.
// Refused writes leave the list empty.
struct WriteCase {
  const char* name;
  std::function<void(OfflineRepository&)> write;
  QStringList areas;
};

class DataChangesTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  // Refers into world, so it has to be declared after it: members are initialized in the order of
  // their declaration.
  OfflineRepository& facade = world.repository;

  // A started business with records in its tables, as after some days of sales.
  void startWithRecords() {
    // The start goes through the facade and tells the areas, while the records are then put in by
    // the writer directly. The test of the start spies on this whole helper and expects each area
    // once, so the direct write must add no signal.
    runTask(facade.ensureInitialized(onboardingOf(consistentBusiness()), "device-7"));
    world.writer.replaceCoreState(consistentBusiness());
  }
};

InventoryProductDraft importedProduct() {
  InventoryProductDraft d;
  d.name = "Sugar";
  d.category = "Grocery";
  d.categoryText = "grocery";
  d.unit = "kg";
  d.salePrice = 20;
  d.purchasePrice = 15;
  d.openingStock = 12;
  return d;
}

// A valid sale that callers vary: the payment method is chosen per test, and the refused sale
// takes this one and clears its lines.
CreateLocalInvoiceInput riceSale(LocalPaymentMethod method) {
  CreateLocalInvoiceInput input;
  input.customerLocalId = "cust-1";
  input.paymentMethod = method;
  input.lines = {{BillingItemType::product, "prod-1", "Rice", QStringLiteral("1006"), 2, 55, 5}};
  return input;
}

TEST_F(DataChangesTest, EveryWriteTellsItsAreasOnceAfterItCommitted) {
  // The expense cases capture this by reference, which holds because they run in the loop further
  // down in the same function.
  const DateTime day = DateTime::local(2025, 4, 1, 0, 0, 0);
  const std::vector<WriteCase> cases{
      {"createCustomer",
       [](OfflineRepository& f) { f.createCustomer({.name = "Chetan", .phone = "9000000003"}); },
       {"customers", "syncQueue"}},
      {"recordCustomerPayment",
       [](OfflineRepository& f) {
         f.recordCustomerPayment({"cust-2", 10});
       },
       {"customers", "syncQueue"}},
      {"addExpense",
       [&](OfflineRepository& f) {
         f.addExpense({"Tea", 40, LocalPaymentMethod::cash, day});
       },
       {"expenses", "syncQueue"}},
      {"updateExpense",
       [&](OfflineRepository& f) {
         f.updateExpense({"exp-1", "Rent", 5500, LocalPaymentMethod::cash, day});
       },
       {"expenses", "syncQueue"}},
      {"deleteExpense", [](OfflineRepository& f) { f.deleteExpense("exp-1"); }, {"expenses", "syncQueue"}},
      {"createLocalInvoice",
       [](OfflineRepository& f) { f.createLocalInvoice(riceSale(LocalPaymentMethod::cash)); },
       {"sales", "stock", "customers", "syncQueue"}},
      {"addProduct",
       [](OfflineRepository& f) {
         f.addProduct({.name = "Soap", .category = "Daily use", .unit = "piece", .salePrice = 30});
       },
       {"stock", "syncQueue"}},
      {"updateProduct",
       [](OfflineRepository& f) {
         f.updateProduct({.productLocalId = "prod-1",
                          .name = "Rice",
                          .category = "Grocery",
                          .unit = "kg",
                          .salePrice = 60});
       },
       {"stock", "syncQueue"}},
      {"adjustStock",
       [](OfflineRepository& f) {
         f.adjustStock({"prod-1", 5, "Count"});
       },
       {"stock", "syncQueue"}},
      {"applyProductImport",
       [](OfflineRepository& f) {
         f.applyProductImport({{{2, importedProduct(), {}, InventoryImportAction::createNew, std::nullopt}}});
       },
       {"stock", "syncQueue"}},
      {"updateBusinessProfile",
       [](OfflineRepository& f) {
         f.updateBusinessProfile({.businessName = "Sharma Kirana",
                                  .ownerName = "Asha",
                                  .enabledPaymentMethods = {LocalPaymentMethod::cash}});
       },
       {"settings", "syncQueue"}},
      {"updateLanguagePreference",
       [](OfflineRepository& f) { f.updateLanguagePreference("hi"); },
       {"settings", "syncQueue"}},
      {"queueWhatsAppCampaign",
       [](OfflineRepository& f) { f.queueWhatsAppCampaign({.message = "Diwali offer"}); },
       {"syncQueue"}},
      {"saveHardwareSetup",
       [](OfflineRepository& f) { f.saveHardwareSetup({.printerEnabled = true, .printerName = "Counter"}); },
       {"settings"}},
      {"queuePrintJob", [](OfflineRepository& f) { f.queuePrintJob("inv-1"); }, {"printQueue"}},
      {"dispatchPendingPrintJobs",
       [](OfflineRepository& f) { runTask(f.dispatchPendingPrintJobs()); },
       {"printQueue"}},
      {"retryFailedPrintJobs",
       [](OfflineRepository& f) { runTask(f.retryFailedPrintJobs()); },
       {"printQueue"}},
      {"saveSyncIntervalSeconds", [](OfflineRepository& f) { f.saveSyncIntervalSeconds(90); }, {"settings"}},
      {"clear", [](OfflineRepository& f) { f.clear(); }, kEveryArea},
  };
  // The records are put back before each case, so the cases do not depend on each other:
  // deleteExpense may remove exp-1 although other cases rely on the same fixture rows.
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    startWithRecords();
    // Built after startWithRecords(), otherwise the signals of the start would be counted as
    // signals of the write.
    AreaSpies spies(facade.changes());
    EXPECT_NO_THROW(c.write(facade));
    // One string comparison checks which areas were told, how often, and that none was told beyond
    // the list.
    EXPECT_EQ(names(spies.fired()), names(c.areas));
  }
}

TEST_F(DataChangesTest, AStartTellsEveryAreaAndReadsTellNothing) {
  AreaSpies starting(facade.changes());
  startWithRecords();
  EXPECT_EQ(names(starting.fired()), names(kEveryArea));

  // A second set of spies on the same hub starts from zero, so the signals of the start above do
  // not count against the reads.
  AreaSpies reading(facade.changes());
  facade.searchCustomerCredits();
  facade.searchStockItems();
  facade.loadSyncSummary();
  facade.loadHardwareSummary();
  facade.loadDashboardReport();
  EXPECT_TRUE(reading.fired().isEmpty());
}

TEST_F(DataChangesTest, AFailedWriteTellsNothing) {
  const std::vector<WriteCase> refused{
      {"customer without a name", [](OfflineRepository& f) { f.createCustomer({.name = " "}); }, {}},
      {"payment of nothing",
       [](OfflineRepository& f) {
         f.recordCustomerPayment({"cust-2", 0});
       },
       {}},
      {"unknown expense", [](OfflineRepository& f) { f.deleteExpense("exp-gone"); }, {}},
      {"sale without lines",
       [](OfflineRepository& f) {
         // Begins with a sale that would be accepted, so that the missing lines are the only
         // reason left for the refusal.
         CreateLocalInvoiceInput empty = riceSale(LocalPaymentMethod::cash);
         empty.lines.clear();
         f.createLocalInvoice(empty);
       },
       {}},
      {"unknown product",
       [](OfflineRepository& f) {
         f.adjustStock({"prod-gone", 1, ""});
       },
       {}},
      {"receipt of an unknown invoice", [](OfflineRepository& f) { f.queuePrintJob("inv-gone"); }, {}},
      {"conflict review by a cashier",
       [](OfflineRepository& f) { f.releaseStockConflictForRetry("sync-inv-1"); },
       {}},
  };
  // One start serves all the cases here, unlike in the test of the successful writes, because a
  // refused write should leave nothing behind for the next case to trip over.
  startWithRecords();
  for (const WriteCase& c : refused) {
    SCOPED_TRACE(c.name);
    AreaSpies spies(facade.changes());
    // The cases are refused for different reasons, so only the common base type is asked for. The
    // point of the test is the silence that follows.
    EXPECT_THROW(c.write(facade), std::exception);
    EXPECT_TRUE(spies.fired().isEmpty()) << spies.fired().join(',').toStdString();
  }

  // Without a stored business every write is refused, and silent.
  facade.clear();
  // New spies are needed here because clear() itself tells every area.
  AreaSpies spies(facade.changes());
  EXPECT_THROW(facade.createCustomer({.name = "Chetan"}), StateError);
  EXPECT_THROW(facade.addExpense({"Tea", 40, LocalPaymentMethod::cash, DateTime::local(2025, 4, 1, 0, 0, 0)}),
               StateError);
  EXPECT_TRUE(spies.fired().isEmpty());
}

// A screen reloads from the slot: by then the write must be in the tables.
TEST_F(DataChangesTest, ASlotReadsTheCommittedChange) {
  startWithRecords();
  // A row count is never negative, so a -1 left at the end means that the slot did not run at all.
  qint64 customersSeen = -1;
  qint64 stockSeen = -1;
  // With no receiver object given, the lambda is called directly by the emit, before
  // createCustomer() returns. It therefore sees the tables exactly as a screen reloading on the
  // signal would. It holds a local by reference, so the writes have to stay within this test body.
  QObject::connect(&facade.changes(), &DataChanges::customersChanged,
                   [&] { customersSeen = world.count("pos_customers"); });
  QObject::connect(&facade.changes(), &DataChanges::stockChanged, [&] {
    // The cast makes SQLite hand back an integer. Stock is held as a double in the product
    // records, and std::get<qint64> throws when the variant holds another type.
    stockSeen = std::get<qint64>(world.database.queryValue(
        "SELECT CAST(current_stock AS INTEGER) FROM pos_products WHERE local_id = 'prod-1'"));
  });
  facade.createCustomer({.name = "Chetan", .phone = "9000000003"});
  // The fixture brings two customers and Chetan is the third. This is checked before the sale,
  // because a sale tells the customers area too and would run the slot again.
  EXPECT_EQ(customersSeen, 3);
  facade.createLocalInvoice(riceSale(LocalPaymentMethod::credit));
  EXPECT_EQ(stockSeen, 38);
}

TEST_F(DataChangesTest, SyncWithoutACloudReportsAFailedAttemptAndNoArea) {
  startWithRecords();
  AreaSpies spies(facade.changes());
  QSignalSpy attempts(&facade.changes(), &DataChanges::syncAttemptFinished);
  QSignalSpy merges(&facade.changes(), &DataChanges::pullMerged);
  EXPECT_THROW(runTask(facade.runOnlineSync()), StateError);
  EXPECT_THROW(runTask(facade.pullCloudChanges()), StateError);
  // Stops the test here if an attempt is missing, since the lines below index into the list.
  ASSERT_EQ(attempts.count(), 2);
  // The first index picks the emission and the second its argument: 0 is the direction, 1 whether
  // the attempt succeeded.
  EXPECT_EQ(attempts[0][0].value<SyncDirection>(), SyncDirection::Upload);
  EXPECT_EQ(attempts[0][1].toBool(), false);
  EXPECT_EQ(attempts[1][0].value<SyncDirection>(), SyncDirection::Pull);
  EXPECT_EQ(attempts[1][1].toBool(), false);
  EXPECT_EQ(merges.count(), 0);
  EXPECT_TRUE(spies.fired().isEmpty());
}

QCoro::Task<CloudPullMergeResult> merged(CloudPullMergeResult result) { co_return result; }
// Stands for a pull that fails while it runs. The exception is kept in the task and comes out when
// afterPull() awaits it.
QCoro::Task<CloudPullMergeResult> pullRefused() {
  throw StateError("Cloud unreachable");
  // Never reached, but it makes this function a coroutine. Without it the exception would be
  // thrown at the call itself, before afterPull() was entered, and the test would prove nothing
  // about the hub.
  co_return {};
}
// The 2 is the number of synced entries that the push test expects to get back unchanged from
// afterPush().
QCoro::Task<CloudSyncPushResult> pushed() { co_return CloudSyncPushResult{2, 0, {}}; }

TEST(DataChangesHubTest, APullTellsTheAreasItMergedInto) {
  struct Case {
    const char* name;
    CloudPullMergeResult result;
    QStringList areas;
  };
  // The cases fill each of the first four counts once: the first alone tells stock, the fourth
  // alone tells customers, and the second and third together tell both. The fifth tells no area,
  // even at 3, yet pullMerged is still sent for it.
  const std::vector<Case> cases{
      {"nothing new", {0, 0, 0, 0, 3}, {}},
      {"a product", {1, 0, 0, 0, 0}, {"stock"}},
      {"a customer", {0, 0, 0, 2, 0}, {"customers"}},
      {"both", {0, 4, 1, 0, 0}, {"stock", "customers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A hub for each case keeps the counts of the earlier pulls out of the checks for exactly one
    // signal.
    DataChanges changes;
    AreaSpies spies(changes);
    QSignalSpy merges(&changes, &DataChanges::pullMerged);
    QSignalSpy attempts(&changes, &DataChanges::syncAttemptFinished);
    EXPECT_EQ(runTask(changes.afterPull(merged(c.result))), c.result);
    EXPECT_EQ(names(spies.fired()), names(c.areas));
    ASSERT_EQ(merges.count(), 1);
    EXPECT_EQ(merges[0][0].value<CloudPullMergeResult>(), c.result);
    ASSERT_EQ(attempts.count(), 1);
    EXPECT_EQ(attempts[0][0].value<SyncDirection>(), SyncDirection::Pull);
    EXPECT_TRUE(attempts[0][1].toBool());
  }

  DataChanges changes;
  QSignalSpy merges(&changes, &DataChanges::pullMerged);
  QSignalSpy attempts(&changes, &DataChanges::syncAttemptFinished);
  // A failed pull reaches the caller as the same error, and the hub still reports the end of the
  // attempt, with false and without a merge.
  EXPECT_THROW(runTask(changes.afterPull(pullRefused())), StateError);
  EXPECT_EQ(merges.count(), 0);
  ASSERT_EQ(attempts.count(), 1);
  EXPECT_FALSE(attempts[0][1].toBool());
}

TEST(DataChangesHubTest, APushTellsTheQueueThenTheAttempt) {
  DataChanges changes;
  // Both slots write into one list, because two separate spies could count the signals but not
  // tell which of them came first.
  QStringList order;
  QObject::connect(&changes, &DataChanges::syncQueueChanged, [&] { order << "syncQueue"; });
  QObject::connect(&changes, &DataChanges::syncAttemptFinished, [&](SyncDirection direction, bool succeeded) {
    order << QString("attempt %1 %2")
                 .arg(direction == SyncDirection::Upload ? "upload" : "pull", succeeded ? "ok" : "failed");
  });
  EXPECT_EQ(runTask(changes.afterPush(pushed())).synced, 2);
  EXPECT_EQ(order, QStringList({"syncQueue", "attempt upload ok"}));
}

}  // namespace
