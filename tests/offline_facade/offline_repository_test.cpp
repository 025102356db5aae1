/*
 * Runs the offline repository against a real store file and a real database in a temporary world,
 * mostly through its start. A start compares the onboarding profile with the stored business and
 * then seeds, migrates, keeps or replaces it, and the tests read the outcome from the store, the
 * tables, the marker and the backups. Many of them put rows in through the writer first, so that a
 * start which wrongly empties the tables shows up as a changed row count. The remaining tests
 * cover loading, clearing, a locked store, the shell snapshot and construction.
 */
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/values/state_error.h"
#include "support/backup_reader.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

class OfflineRepositoryTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  // Taken from the same business that the tests save, so that start(profile) is recognized as a
  // restart of it and not as another business.
  OnboardingProfile profile = onboardingOf(consistentBusiness());

  OfflineDatabaseState start(const OnboardingProfile& onboarding, const QString& deviceId = "device-7") {
    return runTask(world.repository.ensureInitialized(onboarding, deviceId));
  }
  qint64 businessRows() {
    qint64 rows = 0;
    // These are the fourteen tables whose rows answer to the lists that entityCount() adds up. The
    // migration test compares the two sums, so a record table added to one has to be added to the
    // other.
    for (const char* table :
         {"pos_customers", "pos_products", "pos_services", "pos_product_variants", "pos_product_batches",
          "pos_product_serials", "pos_invoices", "pos_invoice_items", "pos_payments", "pos_stock_ledger",
          "pos_credit_ledger", "pos_expenses", "pos_sync_queue", "pos_print_jobs"}) {
      rows += world.count(table);
    }
    return rows;
  }
  // A started business whose records live in the tables, as after some days of sales.
  void startWithRecords() {
    start(profile);
    world.writer.replaceCoreState(consistentBusiness());
  }
};

// The first start has to leave four things behind: the seeded store, one backup, a marker that
// counts no records, and empty tables.
TEST_F(OfflineRepositoryTest, FreshStartSeedsBacksUpAndMarksWithEmptyTables) {
  const OfflineDatabaseState seed = start(profile, " device-7 ");
  EXPECT_EQ(seed.deviceProfile.deviceId, QStringLiteral("device-7"));
  EXPECT_EQ(seed.businessProfile.businessName, profile.businessName);
  EXPECT_EQ(world.store.load(), seed);
  EXPECT_EQ(world.backupFiles().size(), 1);
  const auto marker = world.migration.readMarker();
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->entityCount, 0);
  EXPECT_TRUE(marker->backupPath.has_value());
  EXPECT_EQ(businessRows(), 0);

  // A restart with the same profile changes nothing.
  world.clock.advanceMicroseconds(60'000'000);
  // The bytes are compared as well as the loaded state, because a store rewritten with equal
  // values would still load as the same state.
  const QByteArray fileBefore = [&] {
    QFile f(world.store.path());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_EQ(start(profile, "device-7"), seed);
  EXPECT_EQ(world.backupFiles().size(), 1);
  // The clock has moved on by a minute, so an equal time means that the marker was not written
  // again.
  EXPECT_EQ(world.migration.readMarker()->migratedAt, marker->migratedAt);
  QFile after(world.store.path());
  after.open(QIODevice::ReadOnly);
  EXPECT_EQ(after.readAll(), fileBefore);
}

TEST_F(OfflineRepositoryTest, PreparedLegacyStoreMigratesOnce) {
  const OfflineDatabaseState legacy = consistentBusiness();
  // Saved before the first start, so there is a store but no marker yet, which is what makes the
  // start migrate.
  world.store.save(legacy);
  EXPECT_EQ(start(profile), *world.store.load());
  EXPECT_EQ(world.migration.readMarker()->entityCount, LegacyToDriftMigrationService::entityCount(legacy));
  // As many rows as the legacy lists have entries: nothing was dropped on the way and nothing
  // copied twice.
  EXPECT_EQ(businessRows(), LegacyToDriftMigrationService::entityCount(legacy));
  EXPECT_EQ(world.backupFiles().size(), 1);

  world.clock.advanceMicroseconds(60'000'000);
  start(profile);
  EXPECT_EQ(world.backupFiles().size(), 1);
}

TEST_F(OfflineRepositoryTest, FailedMigrationLeavesNoMarkerAndIsRetriedAtTheNextStart) {
  OfflineDatabaseState broken = consistentBusiness();
  // This payment points at an invoice that is not among the records, so the database refuses it in
  // the middle of the migration.
  broken.payments[0].invoiceLocalId = "inv-404";
  world.store.save(broken);
  EXPECT_THROW(start(profile), SQLite::Exception);
  EXPECT_FALSE(world.migration.readMarker().has_value());
  // Rows copied before the bad payment must be gone too, or the retry would meet its own
  // leftovers.
  EXPECT_EQ(businessRows(), 0);

  world.store.save(consistentBusiness());  // the store repaired
  world.clock.advanceMicroseconds(1'000'000);
  start(profile);
  EXPECT_TRUE(world.migration.readMarker().has_value());
  EXPECT_EQ(world.count("pos_invoices"), 2);
  // The failed start had already made its backup, and the successful retry adds the second.
  EXPECT_EQ(world.backupFiles().size(), 2);
}

TEST_F(OfflineRepositoryTest, AnotherBusinessReplacesTheStoredOne) {
  startWithRecords();
  OnboardingProfile other = profile;
  other.businessName = QStringLiteral("Gupta Medicals");
  world.clock.advanceMicroseconds(1'000'000);
  const OfflineDatabaseState seed = start(other);
  EXPECT_EQ(seed.businessProfile.businessName, QStringLiteral("Gupta Medicals"));
  EXPECT_EQ(businessRows(), 0);
  // The replaced business, with the records of its tables, sits in a backup of its own.
  const QStringList backups = world.backupFiles();
  // The first start left one backup. The start of the other business adds two, and just one of
  // these carries the "-replaced" name.
  ASSERT_EQ(backups.size(), 3);
  const QStringList replaced = backups.filter(QStringLiteral("-replaced.json"));
  ASSERT_EQ(replaced.size(), 1);
  const std::optional<Json> old = readBackupState(
      world.dir.filePath(QStringLiteral("backups/") + replaced.first()), QStringLiteral("test-backup-key"));
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ((*old)["businessProfile"]["businessName"], profile.businessName.toStdString());
  // The store was seeded with empty lists and the records were written to the tables only, so
  // invoices in this backup prove that the table rows were gathered before they were deleted.
  EXPECT_EQ((*old)["invoices"].size(), static_cast<std::size_t>(consistentBusiness().invoices.size()));

  // And the same name with another template is another business too.
  other.businessTemplate = BusinessTemplate::medicalExpiry;
  // The tables are empty by now. Without new rows the last check would pass even if the changed
  // template were ignored.
  world.writer.replaceCoreState(consistentBusiness());
  start(other);
  EXPECT_EQ(businessRows(), 0);
}

TEST_F(OfflineRepositoryTest, LoadLaysTableRowsOverTheStoredLists) {
  EXPECT_FALSE(world.repository.load().has_value());
  world.writer.replaceCoreState(consistentBusiness());
  EXPECT_FALSE(world.repository.load().has_value());  // rows alone are no business

  OfflineDatabaseState stored = consistentBusiness();
  // The overlay keeps the stored order: cust-0 exists only in the store and stays, cust-2 takes
  // the table's name Bina in place of "Old Bina", and Anil, whom the store lacks, is appended.
  stored.customers = {{.localId = "cust-0", .name = "Only JSON", .phone = "5"},
                      {.localId = "cust-2", .name = "Old Bina", .phone = "0"}};
  world.store.save(stored);  // reads back ordered by local id: cust-0, cust-2
  const OfflineDatabaseState loaded = *world.repository.load();
  QStringList names;
  for (const LocalCustomer& c : loaded.customers) names << c.name;
  EXPECT_EQ(names, QStringList({"Only JSON", "Bina", "Anil"}));
  EXPECT_EQ(loaded.productVariants, stored.productVariants);
}

TEST_F(OfflineRepositoryTest, ClearRemovesTheStoreAndEmptiesTheTables) {
  startWithRecords();
  world.repository.clear();
  EXPECT_FALSE(QFileInfo::exists(world.store.path()));
  EXPECT_EQ(businessRows(), 0);
  EXPECT_FALSE(world.migration.readMarker().has_value());
  EXPECT_FALSE(world.repository.load().has_value());
  try {
    // Code that needs a business gets an error here, while load() reports the same condition as an
    // empty optional.
    requireOfflineState(world.store);
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Offline database is not initialized."));
  }
  // The next onboarding seeds again.
  start(profile);
  EXPECT_TRUE(world.repository.load().has_value());
}

TEST_F(OfflineRepositoryTest, RenamedBusinessKeepsItsRecordsAcrossRestarts) {
  startWithRecords();
  OfflineDatabaseState renamed = *world.store.load();
  renamed.businessProfile.businessName = QStringLiteral("Sharma Super Mart");
  // Renames the business in the store alone. The profile passed to start() keeps the old name, so
  // comparing it with the current business name would take this for another business and empty the
  // tables.
  world.store.saveMetadata(renamed);

  // Two restarts, because the first could itself save something that makes the second one misjudge
  // the business.
  for (int restart = 0; restart < 2; ++restart) {
    world.clock.advanceMicroseconds(60'000'000);
    const OfflineDatabaseState kept = start(profile);  // the onboarding file keeps the old name
    EXPECT_EQ(kept.businessProfile.businessName, QStringLiteral("Sharma Super Mart"));
    const OfflineDatabaseState loaded = *world.repository.load();
    EXPECT_EQ(loaded.invoices.size(), 2);
    EXPECT_EQ(loaded.customers.size(), 2);
    EXPECT_EQ(world.count("pos_invoices"), 2);
  }
  // Still only the backup of the first start, so no restart treated the business as replaced.
  EXPECT_EQ(world.backupFiles().size(), 1);
}

// A business stored before the onboarding name was recorded learns it at its next start.
TEST_F(OfflineRepositoryTest, OlderStoreLearnsItsOnboardingNameBeforeARename) {
  world.store.save(consistentBusiness());
  start(profile);
  OfflineDatabaseState renamed = *world.store.load();
  renamed.businessProfile.businessName = QStringLiteral("Renamed");
  world.store.saveMetadata(renamed);
  // The first start has recorded the onboarding name, so this one still finds its business under
  // the new name.
  start(profile);
  EXPECT_EQ(world.count("pos_invoices"), 2);
}

TEST_F(OfflineRepositoryTest, LostLegacyStoreRebuildsProfilesAroundTheTables) {
  startWithRecords();
  world.migration.clearMigratedState();  // even without a marker the tables must stay
  world.writer.replaceCoreState(consistentBusiness());
  // With the store file and the marker gone, the tables are the only copy of the records, and a
  // start that seeded as if for a new business would wipe them.
  QFile::remove(world.store.path());

  const OfflineDatabaseState rebuilt = start(profile);
  EXPECT_EQ(rebuilt.businessProfile.businessName, profile.businessName);
  EXPECT_EQ(world.count("pos_invoices"), 2);
  // The note tells this marker apart from one left by a normal migration, where the records came
  // out of the store.
  EXPECT_EQ(world.migration.readMarker()->note, LegacyToDriftMigrationService::keptTablesNote);
  EXPECT_EQ(world.repository.load()->customers.size(), 2);
  start(profile);  // and the next start keeps them as well
  EXPECT_EQ(world.count("pos_invoices"), 2);
}

TEST_F(OfflineRepositoryTest, UnreadableLegacyStoreIsRefusedAndNothingChanges) {
  startWithRecords();
  // Overwrites the store file with the given bytes and expects the start to refuse it by name with
  // the invoices untouched. It returns nothing because the ASSERT and FAIL macros need a void
  // function.
  const auto refusesWith = [&](const QByteArray& content) {
    QFile file(world.store.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    try {
      start(profile);
      FAIL() << "expected a state error";
    } catch (const StateError& error) {
      EXPECT_TRUE(error.message().contains("storvella_pos.sqlite could not be read"))
          << error.message().toStdString();
    }
    EXPECT_EQ(world.count("pos_invoices"), 2);
  };
  refusesWith(QByteArray("this is not a database, but it is long enough to look like a file header"));

  // Rows that are not JSON are unreadable too.
  QFile::remove(world.store.path());
  // The unreadable file was removed first, so this save builds a new store in its place.
  world.store.save(consistentBusiness());
  {
    // The inner block closes this connection before start() opens the file.
    SQLite::Database db(world.store.path().toStdString(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE offline_meta SET payload = '{broken' WHERE key = 'businessProfile'");
  }
  try {
    start(profile);
    FAIL() << "expected a state error";
  } catch (const StateError&) {
  }
  EXPECT_EQ(world.count("pos_invoices"), 2);
}

// Profile rows that are JSON but not profiles are refused like an unreadable file:
// read leniently they would name no business, and the start would empty the tables.
TEST_F(OfflineRepositoryTest, ProfileRowsOfAnotherShapeAreRefusedAndNothingChanges) {
  startWithRecords();
  struct Case {
    const char* key;
    const char* payload;
  };
  // The payloads cover values that are no object, objects without a required field, and fields of
  // the wrong type or left empty. Each is valid JSON, so parsing alone would let it pass.
  const Case cases[] = {
      {"businessProfile", "[]"},
      {"businessProfile", "42"},
      {"businessProfile", "null"},
      {"businessProfile", R"("Sharma Kirana")"},
      {"businessProfile", "{}"},
      {"businessProfile", R"({"businessName":7,"template":"generalRetail"})"},
      {"businessProfile", R"({"businessName":"Sharma Kirana"})"},
      {"deviceProfile", R"(["device-7"])"},
      {"deviceProfile", R"({"deviceId":""})"},
      {"deviceProfile", R"({"deviceId":12})"},
      {"hardwareProfile", "[]"},
      {"cloudSession", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.payload);
    {
      SQLite::Database db(world.store.path().toStdString(), SQLite::OPEN_READWRITE);
      SQLite::Statement update(db, "UPDATE offline_meta SET payload = ? WHERE key = ?");
      update.bind(1, c.payload);
      update.bind(2, c.key);
      // A mistyped key would update no row, and the case would then start on an intact store.
      ASSERT_EQ(update.exec(), 1);
    }
    // Taken after the damage is done, so the comparison below shows whether the refused start
    // wrote to the file.
    const QByteArray fileBefore = [&] {
      QFile f(world.store.path());
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    const qsizetype backupsBefore = world.backupFiles().size();
    try {
      start(profile);
      // Unlike FAIL, this does not leave the test, so the store is still restored and the other
      // cases still run.
      ADD_FAILURE() << "expected a state error";
    } catch (const StateError& error) {
      EXPECT_EQ(error.message(),
                QStringLiteral("The saved business file storvella_pos.sqlite could not be read. "
                               "Nothing was changed."));
    }
    EXPECT_EQ(world.count("pos_invoices"), 2);
    EXPECT_EQ(world.backupFiles().size(), backupsBefore);
    QFile after(world.store.path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), fileBefore);
    // Restore a readable store for the next case.
    world.store.clear();
    world.store.save(consistentBusiness());
  }
}

// Another connection (a second window, a backup tool) may hold the legacy store's write
// lock. A change that needs no new profile must still commit once and report success,
// or the cashier sees an error for a sale that was saved and bills it again.
TEST_F(OfflineRepositoryTest, ChangesSucceedOnceWhileTheLegacyStoreIsLocked) {
  startWithRecords();
  SQLite::Database holder(world.store.path().toStdString(), SQLite::OPEN_READWRITE);
  // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. Other connections
  // can still read the store but cannot change it until the rollback.
  holder.exec("BEGIN IMMEDIATE");

  struct Case {
    const char* name;
    const char* table;
    std::function<void()> run;
  };
  OfflineRepository& repository = world.repository;
  // Each case names the table in which its change must show up as exactly one new row.
  const Case cases[] = {
      {"sale", "pos_invoices",
       [&] {
         repository.createLocalInvoice(
             {.customerLocalId = "cust-1",
              .paymentMethod = LocalPaymentMethod::cash,
              .lines = {{BillingItemType::product, "prod-1", "Rice", QStringLiteral("1006"), 1, 55, 5}}});
       }},
      {"customer", "pos_customers",
       [&] { repository.createCustomer({.name = "Chetan", .phone = "9000000003"}); }},
      {"collection", "pos_credit_ledger",
       [&] { repository.recordCustomerPayment({.customerLocalId = "cust-2", .amount = 20}); }},
      {"expense", "pos_expenses",
       [&] { repository.addExpense({.category = "Tea", .amount = 40, .expenseDate = world.clock.now()}); }},
      {"stock", "pos_stock_ledger",
       [&] { repository.adjustStock({.productLocalId = "prod-1", .quantityChange = 3, .reason = "Count"}); }},
      {"campaign", "pos_sync_queue",
       [&] { repository.queueWhatsAppCampaign({.message = "Diwali offer on every item"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test clock stands still unless it is moved, so this gives each change a time of its own.
    world.clock.advanceMicroseconds(1'000'000);
    const qint64 before = world.count(c.table);
    EXPECT_NO_THROW(c.run());
    // Exactly one more row rules out both a lost change and one that was written twice.
    EXPECT_EQ(world.count(c.table), before + 1);
  }
  // A settings change does change a profile: it fails whole, and no queue row tells the
  // cloud of a change the counter never kept.
  const qint64 queued = world.count("pos_sync_queue");
  // The language is part of the business profile in the locked store, so this change cannot avoid
  // the lock as the ones above do.
  EXPECT_THROW(repository.updateLanguagePreference("mr"), SQLite::Exception);
  EXPECT_EQ(world.count("pos_sync_queue"), queued);
  holder.exec("ROLLBACK");
  repository.updateLanguagePreference("mr");  // and the retry goes through once
  // One row more than before the failed try, so that attempt left nothing for the retry to double.
  EXPECT_EQ(world.count("pos_sync_queue"), queued + 1);
  EXPECT_EQ(world.store.load()->businessProfile.preferredLanguage, QStringLiteral("mr"));
}

TEST_F(OfflineRepositoryTest, ShellSnapshotCarriesProfilesCountsAndTheFirstLowStockRows) {
  // Without a stored business there is no snapshot at all, not one with empty fields.
  EXPECT_EQ(world.repository.loadShellSnapshot(), std::nullopt);

  // Migrated from a legacy store that keeps its lists, as a real upgrade leaves it.
  OfflineDatabaseState legacy = consistentBusiness();
  // The blanks and the capital are deliberate: the snapshot's role must come out as "owner", while
  // its cloud session still equals the loaded one.
  legacy.cloudSession.role = QStringLiteral(" Owner ");
  world.store.save(legacy);
  start(profile);
  // 24 more products at or below their minimum, in an order the snapshot must not keep.
  for (int i = 23; i >= 0; --i) {
    // Ids are padded to two digits so that they sort as text in number order. The remainder by 3
    // leaves only three names, which forces ties that the id must settle. Stock is i / 2 in whole
    // numbers, at most 11 for i = 23, so each of them is below the minimum of 12.
    world.database.posProducts().insert(drift_mapping::valueSet(
        LocalProduct{.localId = QStringLiteral("low-%1").arg(i, 2, 10, QLatin1Char('0')),
                     .name = QStringLiteral("Low %1").arg(i % 3),
                     .currentStock = double(i / 2),
                     .minimumStock = 12}));
  }

  const std::optional<ShellSnapshot> snapshot = world.repository.loadShellSnapshot();
  ASSERT_TRUE(snapshot.has_value());
  const OfflineDatabaseState loaded = *world.repository.load();
  EXPECT_EQ(snapshot->deviceProfile, loaded.deviceProfile);
  EXPECT_EQ(snapshot->businessProfile, loaded.businessProfile);
  EXPECT_EQ(snapshot->hardwareProfile, loaded.hardwareProfile);
  EXPECT_EQ(snapshot->cloudSession, loaded.cloudSession);
  EXPECT_EQ(snapshot->role, QStringLiteral("owner"));
  const AutoSyncSummary counts = world.repository.loadAutoSyncSummary();
  EXPECT_EQ(snapshot->pendingSyncCount, counts.pendingCount);
  EXPECT_EQ(snapshot->failedSyncCount, counts.failedCount);
  // The fixed numbers back up the comparison above, which would also hold if both methods were
  // wrong in the same way.
  EXPECT_EQ(snapshot->pendingSyncCount, 1);
  EXPECT_EQ(snapshot->failedSyncCount, 1);
  EXPECT_EQ(snapshot->unreadNotificationCount, 0);

  // The first 20 low products in the product table's order (name, then id), whatever
  // their stock.
  QList<std::pair<QString, QString>> low;
  for (const LocalProduct& product : loaded.products) {
    // Stock equal to the minimum already counts as low.
    if (product.currentStock <= product.minimumStock) low.append({product.name, product.localId});
  }
  // Pairs compare by name first and by id only when the names are equal, which is the order
  // expected of the snapshot.
  std::sort(low.begin(), low.end());
  QStringList expected;
  for (qsizetype i = 0; i < ShellSnapshot::lowStockLimit; ++i) expected << low[i].second;
  QStringList ids;
  for (const StockListItem& item : snapshot->lowStockItems) ids << item.id;
  EXPECT_EQ(ids, expected);
  // The counts beyond the cut: every low product, and the customers who owe money.
  EXPECT_EQ(snapshot->lowStockCount, 25);
  const qsizetype owing = std::count_if(loaded.customers.cbegin(), loaded.customers.cend(),
                                        [](const LocalCustomer& c) { return c.outstandingBalance > 0; });
  // Makes sure that somebody owes money, or the next check could pass by comparing zero with zero.
  EXPECT_GT(owing, 0);
  EXPECT_EQ(snapshot->creditCustomerCount, owing);
}

TEST_F(OfflineRepositoryTest, ConstructionNeedsEveryDependencyButTheCloudClient) {
  OfflineRepositoryDependencies dependencies = world.core.dependencies();
  dependencies.cloudClient = nullptr;
  EXPECT_NO_THROW(OfflineRepository{dependencies});
  dependencies.stateWriter = nullptr;
  EXPECT_THROW(OfflineRepository{dependencies}, std::invalid_argument);
  // Put back so that the next refusal can only come from the two write repositories cleared below.
  dependencies.stateWriter = &world.writer;
  dependencies.billingWriteRepository = nullptr;
  dependencies.syncWriteRepository = nullptr;
  EXPECT_THROW(OfflineRepository{dependencies}, std::invalid_argument);
}

}  // namespace
