/*
 * Checks that an offline business state survives the trip through its SQL tables and back. A test
 * writes a state with replaceCoreState, sometimes edits rows with raw SQL, then reads them through
 * the export's loaders or mergeInto, which combines the table rows with the state passed in.
 * Passing the written state shows what a full round trip gives, while passing one with only a
 * business name shows what the tables alone supply. The same path covers column formats, duplicate
 * ids, rollback, row order and odd stored values, and one test calls mergeByLocalId directly
 * without a database.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "core/offline/drift/drift_record_mapping.h"
#include "support/business_fixture.h"

namespace {

class StateWriterExportTest : public ::testing::Test {
 protected:
  // The writer, the export and the database handle in here work on the same tables. GoogleTest
  // builds a new fixture object, and so a new world, for each test.
  OfflineWorld world;

  // Reads one raw column value past the record mapping, so a test can tell NULL from text and
  // seconds from milliseconds.
  SqlValue value(const std::string& sql) { return world.database.queryValue(sql); }
  // Puts one row in each of two tables directly, not through the writer, so that a later count of
  // 1 means a replacement left them alone.
  void addMetaAndNotification() {
    world.database.posMetaEntries().insert(
        PosMetaEntriesCompanion::fromRow({"other", "{}", DateTime::fromSeconds(5)}));
    DriftNotification note;
    note.localId = "note-1";
    note.userRole = "owner";
    note.type = "info";
    note.severity = "low";
    note.title = "Hello";
    note.message = "World";
    note.source = "local";
    note.readState = "unread";
    note.metadataJson = "{}";
    world.database.posNotifications().insert(PosNotificationsCompanion::fromRow(note));
  }
  // A state whose lists are all empty. Given to mergeInto, it makes every record in the result
  // come from the tables; given to replaceCoreState, it empties the core tables.
  OfflineDatabaseState profilesOnly() {
    OfflineDatabaseState state;
    state.businessProfile.businessName = "Only profiles";
    return state;
  }
};

// Reduces records to their ids in list order, so one comparison checks both membership and order.
// Works for any record type with a localId that fits a QStringList.
template <class Record>
QStringList idsOf(const QList<Record>& records) {
  QStringList ids;
  for (const Record& record : records) ids << record.localId;
  return ids;
}

TEST_F(StateWriterExportTest, WrittenStateReadsBackWithTimesTruncatedToTheirColumns) {
  const OfflineDatabaseState state = consistentBusiness();
  world.writer.replaceCoreState(state);
  // On a shared id the table's record wins over the one passed in, so the shortened times expected
  // below can only have come from the database.
  const OfflineDatabaseState merged = world.stateExport.mergeInto(state);

  // Lists without times come back equal, in the stored order.
  EXPECT_EQ(merged.customers, state.customers);
  EXPECT_EQ(merged.services, state.services);
  EXPECT_EQ(merged.productSerials, state.productSerials);
  EXPECT_EQ(merged.invoiceItems, state.invoiceItems);
  // Variants and batches are never read from the tables.
  EXPECT_EQ(merged.productVariants, state.productVariants);
  // These match because the merge passes on the lists of the state it was given.
  EXPECT_EQ(merged.productBatches, state.productBatches);
  EXPECT_EQ(merged.deviceProfile, state.deviceProfile);
  EXPECT_EQ(merged.businessProfile, state.businessProfile);

  // Invoice and product times are stored in whole seconds, so any fraction is dropped on the way
  // in.
  const DateTime wholeSecond = DateTime::local(2025, 3, 1, 10, 20, 30);
  EXPECT_EQ(merged.invoices[0].createdAt, wholeSecond);
  EXPECT_EQ(merged.invoices[0].dueDate, DateTime::local(2025, 3, 2, 9, 0, 0));
  // An unset optional time must come back unset, not as the epoch.
  EXPECT_FALSE(merged.invoices[1].dueDate.has_value());
  EXPECT_EQ(merged.invoices[0].notes, QStringLiteral("Monthly"));
  EXPECT_EQ(merged.invoices[0].paymentMethod, LocalPaymentMethod::credit);
  EXPECT_EQ(merged.products[0].updatedAt, wholeSecond);
  EXPECT_EQ(merged.products[0].templateFields, state.products[0].templateFields);
  EXPECT_EQ(merged.products[0].minimumStock, 5);
  EXPECT_EQ(merged.products[0].syncStatus, LocalSyncStatus::failed);
  // Print job times are stored in milliseconds, so the 750000 microseconds (750 ms) survive here,
  // while an invoice time keeps only 10:20:30.
  EXPECT_EQ(merged.printJobs[0].createdAt, DateTime::local(2025, 3, 1, 10, 20, 30, 750000));
  EXPECT_EQ(merged.printJobs[0].lastAttemptAt, DateTime::local(2025, 3, 2, 9, 0, 0, 123000));
  EXPECT_FALSE(merged.printJobs[0].completedAt.has_value());
  EXPECT_EQ(merged.printJobs[0].errorMessage, QStringLiteral("Paper out"));
  // A missing payment method stays missing in the credit ledger and is not replaced by a default
  // such as cash.
  EXPECT_EQ(merged.creditLedger[0].paymentMethod, std::nullopt);
  EXPECT_EQ(merged.creditLedger[1].paymentMethod, LocalPaymentMethod::cash);
  EXPECT_EQ(merged.syncQueue[0].payload, state.syncQueue[0].payload);
  EXPECT_EQ(merged.syncQueue[1].errorMessage, QStringLiteral("Rejected"));
  EXPECT_EQ(merged.expenses[0].vendorName, QStringLiteral("Landlord"));
  EXPECT_EQ(merged.expenses[0].paymentMethod, LocalPaymentMethod::card);
  EXPECT_EQ(merged.payments[0].method, LocalPaymentMethod::upi);
  EXPECT_EQ(merged.stockLedger[0].quantityChange, -2);
}

TEST_F(StateWriterExportTest, ColumnsHoldTheStoredForms) {
  world.writer.replaceCoreState(consistentBusiness());
  // A product without template fields is written as an empty JSON object, not as NULL.
  EXPECT_EQ(value("SELECT template_fields_json FROM pos_products WHERE local_id = 'prod-2'"),
            SqlValue(QStringLiteral("{}")));
  // The monostate alternative of SqlValue stands for SQL NULL.
  EXPECT_EQ(value("SELECT payment_method FROM pos_credit_ledger WHERE local_id = 'credit-1'"),
            SqlValue(std::monostate{}));
  EXPECT_EQ(value("SELECT created_at FROM pos_invoices WHERE local_id = 'inv-1'"),
            SqlValue(DateTime::local(2025, 3, 1, 10, 20, 30).secondsSinceEpoch()));
  // The same column name holds another unit here: milliseconds for print jobs, seconds for
  // invoices. Mixing them up would put a time off by a factor of 1000.
  EXPECT_EQ(value("SELECT created_at FROM pos_print_jobs"),
            SqlValue(DateTime::local(2025, 3, 1, 10, 20, 30, 750000).millisecondsSinceEpoch()));
  EXPECT_EQ(value("SELECT status FROM pos_print_jobs"), SqlValue(QStringLiteral("failed")));
  EXPECT_EQ(value("SELECT payload_json FROM pos_sync_queue WHERE local_id = 'sync-inv-1'"),
            SqlValue(QStringLiteral("{\"invoiceNumber\":\"INV-25-A1-000001\"}")));
}

TEST_F(StateWriterExportTest, ReplacingTwiceEqualsReplacingOnceAndSparesMetaAndNotifications) {
  addMetaAndNotification();
  const OfflineDatabaseState state = consistentBusiness();
  world.writer.replaceCoreState(state);
  // The second call meets rows with the same ids. It passes only if the old rows go first, since a
  // repeated customer id makes a replacement throw.
  world.writer.replaceCoreState(state);
  EXPECT_EQ(world.stateExport.mergeInto(profilesOnly()).invoices.size(), 2);
  // Batches are written but not loaded by the export, so they have to be counted in the table
  // itself.
  EXPECT_EQ(world.count("pos_product_batches"), 2);

  // Replacing with empty lists must delete the earlier rows, including those of tables that the
  // new state has nothing for.
  world.writer.replaceCoreState(profilesOnly());
  for (const char* table :
       {"pos_customers", "pos_products", "pos_services", "pos_product_variants", "pos_product_batches",
        "pos_product_serials", "pos_invoices", "pos_invoice_items", "pos_payments", "pos_stock_ledger",
        "pos_credit_ledger", "pos_expenses", "pos_sync_queue", "pos_print_jobs"}) {
    EXPECT_EQ(world.count(table), 0) << table;
  }
  EXPECT_EQ(world.count("pos_meta_entries"), 1);
  EXPECT_EQ(world.count("pos_notifications"), 1);
  world.writer.clearCoreState();  // on empty tables: nothing to do, no error
  EXPECT_EQ(world.count("pos_notifications"), 1);
}

TEST_F(StateWriterExportTest, UpsertedListsKeepTheLaterRecord) {
  OfflineDatabaseState state = consistentBusiness();
  // Services and print jobs accept a repeated id and the last one in the list wins, unlike
  // customers, where a repeat fails the whole write.
  state.services.append({"svc-1", "Repair v2", "General", 450, LocalSyncStatus::synced});
  LocalPrintJob again = state.printJobs[0];
  again.retryCount = 9;
  state.printJobs.append(again);
  world.writer.replaceCoreState(state);
  const auto services = world.stateExport.loadServices();
  ASSERT_EQ(services.size(), 1);
  EXPECT_EQ(services[0].name, QStringLiteral("Repair v2"));
  // value(0) gives a default record on an empty list, so a missing job fails the comparison
  // instead of reading out of bounds.
  EXPECT_EQ(world.stateExport.loadPrintJobs().value(0).retryCount, 9);
}

// A failing row undoes the whole replacement: the tables keep what they held before.
TEST_F(StateWriterExportTest, BrokenStatesFailWholeAndLeaveTheTables) {
  // Sets the known contents, 2 customers, 2 invoices and 1 print job, that must still be there
  // after each failed replacement.
  world.writer.replaceCoreState(consistentBusiness());
  struct Case {
    const char* name;
    std::function<void(OfflineDatabaseState&)> breakIt;
  };
  // The cases break a repeated id, two references to rows that do not exist, and a key that must
  // be unique. They sit in different tables, so the failure comes at different points of the
  // write.
  const Case cases[] = {
      {"repeated customer", [](OfflineDatabaseState& s) { s.customers.append(s.customers[0]); }},
      {"invoice without customer",
       [](OfflineDatabaseState& s) { s.invoices[0].customerLocalId = "cust-404"; }},
      {"ledger without product",
       [](OfflineDatabaseState& s) { s.stockLedger[0].productLocalId = "prod-404"; }},
      {"repeated idempotency key",
       [](OfflineDatabaseState& s) { s.syncQueue[1].idempotencyKey = s.syncQueue[0].idempotencyKey; }},
  };
  for (const Case& c : cases) {
    OfflineDatabaseState state = consistentBusiness();
    // A valid extra customer makes a partial write visible: if the customers stayed when a later
    // table failed, the count would be 3 instead of 2.
    state.customers.append({.localId = "cust-new", .name = "New", .phone = "1"});
    c.breakIt(state);
    EXPECT_THROW(world.writer.replaceCoreState(state), SQLite::Exception) << c.name;
    EXPECT_EQ(world.count("pos_customers"), 2) << c.name;
    EXPECT_EQ(world.count("pos_invoices"), 2) << c.name;
    EXPECT_EQ(world.count("pos_print_jobs"), 1) << c.name;
  }
}

TEST_F(StateWriterExportTest, MergeKeepsStoredOrderThenAddsTableOnlyRecords) {
  using E = LocalExpense;
  const auto expense = [](const char* id, double amount) { return E{.localId = id, .amount = amount}; };
  struct Case {
    const char* name;
    QList<E> table;
    QList<E> stored;
    QStringList ids;
    QList<double> amounts;
  };
  // In the third case the stored order is b, a and the table holds a=10, c=30: b keeps 2, a stays
  // second but takes 10, and c is added at the end, giving 2, 10, 30. In the last case a appears
  // twice, so it keeps its first place with the later value 3.
  const Case cases[] = {
      {"tables empty", {}, {expense("b", 1), expense("a", 2)}, {"b", "a"}, {1, 2}},
      {"stored empty", {expense("a", 1), expense("b", 2)}, {}, {"a", "b"}, {1, 2}},
      {"table wins in place, table-only last, stored-only stays",
       {expense("a", 10), expense("c", 30)},
       {expense("b", 2), expense("a", 1)},
       {"b", "a", "c"},
       {2, 10, 30}},
      {"repeated stored id: first place, later values",
       {},
       {expense("a", 1), expense("b", 2), expense("a", 3)},
       {"a", "b"},
       {3, 2}},
  };
  for (const Case& c : cases) {
    const QList<E> merged = mergeByLocalId(c.table, c.stored);
    EXPECT_EQ(idsOf(merged), c.ids) << c.name;
    QList<double> amounts;
    for (const E& e : merged) amounts << e.amount;
    EXPECT_EQ(amounts, c.amounts) << c.name;
  }
}

TEST_F(StateWriterExportTest, LoadersOrderRowsAndVariantsStayOutOfTheMerge) {
  world.writer.replaceCoreState(consistentBusiness());
  const OfflineDatabaseState merged = world.stateExport.mergeInto(profilesOnly());
  EXPECT_EQ(idsOf(merged.customers), QStringList({"cust-1", "cust-2"}));  // by name: Anil, Bina
  // prod-2 comes before prod-1, which shows that the sort is by name and not by id.
  EXPECT_EQ(idsOf(merged.products), QStringList({"prod-2", "prod-1"}));   // Phone, Rice
  EXPECT_EQ(idsOf(merged.invoices), QStringList({"inv-1", "inv-2"}));     // by creation time
  EXPECT_EQ(idsOf(merged.syncQueue), QStringList({"sync-inv-1", "sync-cust-2"}));
  EXPECT_TRUE(merged.productVariants.isEmpty());
  EXPECT_TRUE(merged.productBatches.isEmpty());
}

TEST_F(StateWriterExportTest, LenientReadersOfStoredValues) {
  world.writer.replaceCoreState(consistentBusiness());
  // Enum text is matched with its case, so 'SYNCED' is unknown and reads as pending. An unknown
  // payment method reads as cash.
  world.database.execute("UPDATE pos_customers SET sync_status = 'SYNCED' WHERE local_id = 'cust-2'");
  world.database.execute("UPDATE pos_payments SET method = 'cheque'");
  world.database.execute(
      "UPDATE pos_products SET updated_at = NULL, template_fields_json = NULL "
      "WHERE local_id = 'prod-1'");
  // Valid JSON of the wrong kind: an array where an object is expected reads as an empty object
  // and does not fail the load.
  world.database.execute("UPDATE pos_products SET template_fields_json = '[1]' WHERE local_id = 'prod-2'");
  world.database.execute("UPDATE pos_sync_queue SET payload_json = '[1, 2]'");
  const OfflineDatabaseState merged = world.stateExport.mergeInto(profilesOnly());
  EXPECT_EQ(merged.customers[1].syncStatus, LocalSyncStatus::pending);
  EXPECT_EQ(merged.payments[0].method, LocalPaymentMethod::cash);
  // Index 1 is prod-1, because products come sorted by name. Its NULL time reads as the epoch.
  EXPECT_EQ(merged.products[1].updatedAt, DateTime::epoch());
  EXPECT_TRUE(merged.products[1].templateFields.isEmpty());
  EXPECT_TRUE(merged.products[0].templateFields.isEmpty());
  EXPECT_EQ(merged.syncQueue[0].payload, Json::object());

  world.database.execute("UPDATE pos_products SET template_fields_json = '' WHERE local_id = 'prod-1'");
  EXPECT_TRUE(world.stateExport.loadProducts()[1].templateFields.isEmpty());
  // Leniency ends at text that is not JSON at all: the parse error leaves mergeInto, so one such
  // row fails the whole load.
  world.database.execute("UPDATE pos_sync_queue SET payload_json = '{broken'");
  EXPECT_THROW(world.stateExport.mergeInto(profilesOnly()), Json::parse_error);
}

}  // namespace
