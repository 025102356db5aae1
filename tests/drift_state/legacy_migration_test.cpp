/*
 * Tests the one-time copy of the legacy store's state into the database, including its failures
 * and repeats. A test saves a state in the store, runs the migration, then inspects backup files,
 * row counts and the marker, a JSON payload in the meta table. The marker decides what happens:
 * once it exists, later calls report it and copy nothing. A backup is made before the copy, and a
 * failed copy leaves no marker, so the next call tries again.
 */
#include <QFile>

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "support/business_fixture.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

using Marker = LegacyToDriftMigrationService::MigrationMarker;

class LegacyMigrationTest : public ::testing::Test {
 protected:
  OfflineWorld world;

  LegacyToDriftMigrationResult migrate() { return runTask(world.migration.migrateIfNeeded()); }
  // Reads the stored text directly, so tests see the exact payload and not what readMarker makes
  // of it. Anything but text gives a null Json.
  Json markerPayload() {
    const SqlValue payload = world.database.queryValue(
        "SELECT payload_json FROM pos_meta_entries WHERE key = 'drift_core_migration_v1'");
    return std::holds_alternative<QString>(payload) ? Json::parse(std::get<QString>(payload).toStdString())
                                                    : Json();
  }
  // Overwrites the row under the one marker key, so successive cases replace each other.
  void putMarkerRow(const char* payload, qint64 updatedAtSeconds) {
    world.database.posMetaEntries().insertOrUpdate(PosMetaEntriesCompanion::fromRow(
        {"drift_core_migration_v1", payload, DateTime::fromSeconds(updatedAtSeconds)}));
  }
};

// 3 customers, 5 products and 2 serials, nothing else.
OfflineDatabaseState catalogueOnly() {
  OfflineDatabaseState state = consistentBusiness();
  // Keeps the four profile and session parts and drops the rest, so every list starts empty and
  // the counts come from the loops below.
  state = OfflineDatabaseState{state.deviceProfile, state.businessProfile, state.hardwareProfile,
                               state.cloudSession};
  for (int i = 1; i <= 3; ++i) {
    state.customers.append({.localId = QStringLiteral("cust-%1").arg(i), .name = "C", .phone = "1"});
  }
  for (int i = 1; i <= 5; ++i) {
    state.products.append({.localId = QStringLiteral("prod-%1").arg(i), .name = "P", .unit = "piece"});
  }
  state.productSerials = {{"serial-1", "prod-1", "S1", 0, LocalSyncStatus::pending},
                          {"serial-2", "prod-2", "S2", 0, LocalSyncStatus::pending}};
  return state;
}

TEST_F(LegacyMigrationTest, MigratesOnceWithBackupAndMarker) {
  world.store.save(catalogueOnly());
  const LegacyToDriftMigrationResult first = migrate();

  ASSERT_EQ(world.backupFiles().size(), 1);
  ASSERT_TRUE(first.backupPath.has_value());
  EXPECT_TRUE(QFile::exists(*first.backupPath));
  EXPECT_EQ(first.migratedAt, world.clock.now().toUtc());
  EXPECT_EQ(world.count("pos_customers"), 3);
  EXPECT_EQ(world.count("pos_products"), 5);
  EXPECT_EQ(world.count("pos_product_serials"), 2);
  const Json marker = markerPayload();
  EXPECT_EQ(marker["migratedAt"], "2025-04-01T06:30:00.000Z");
  EXPECT_EQ(marker["backupPath"], first.backupPath->toStdString());
  // 3 customers, 5 products and 2 serials add up to 10; profiles are not counted.
  EXPECT_EQ(marker["entityCount"], 10);
  EXPECT_EQ(marker["note"], LegacyToDriftMigrationService::migratedNote);

  // A second call reports the marker and changes nothing, even when the store changed.
  world.clock.advanceMicroseconds(5'000'000);
  // With other data in the store and a later clock, a repeated copy would show up in the row
  // counts or in the time.
  world.store.save(consistentBusiness());
  const LegacyToDriftMigrationResult second = migrate();
  EXPECT_EQ(world.backupFiles().size(), 1);
  EXPECT_EQ(second.backupPath, first.backupPath);
  EXPECT_EQ(second.migratedAt, first.migratedAt);
  EXPECT_TRUE(second.migratedAt->isUtc());
  EXPECT_EQ(world.count("pos_customers"), 3);
}

TEST_F(LegacyMigrationTest, NothingStoredWritesAnEmptyMarkerOnly) {
  const LegacyToDriftMigrationResult result = migrate();
  // The result carries neither a path nor a time, yet a marker is still written.
  EXPECT_FALSE(result.backupPath.has_value());
  EXPECT_FALSE(result.migratedAt.has_value());
  EXPECT_TRUE(world.backupFiles().isEmpty());
  const Json marker = markerPayload();
  EXPECT_TRUE(marker["backupPath"].is_null());
  EXPECT_EQ(marker["entityCount"], 0);
  EXPECT_EQ(marker["note"], "No legacy state was present.");
}

TEST_F(LegacyMigrationTest, OddMarkersStillCountAsMigrated) {
  world.store.save(catalogueOnly());
  struct Case {
    const char* payload;
    std::optional<DateTime> time;
    std::optional<QString> path;
    qint64 count;
    QString note;
  };
  // A missing or unparsable migratedAt falls back to the row's own time, here 1000 seconds. A
  // count that is not whole, such as 2.5, reads as 0, and a payload that is not an object gets the
  // unreadable note.
  const Case cases[] = {
      {"[1, 2]", DateTime::fromSeconds(1000), std::nullopt, 0,
       LegacyToDriftMigrationService::unreadableMarkerNote},
      {R"({"backupPath": "/b.json", "entityCount": 2.5})", DateTime::fromSeconds(1000),
       QStringLiteral("/b.json"), 0, QString()},
      {R"({"migratedAt": "soon", "entityCount": 7, "note": "n"})", DateTime::fromSeconds(1000), std::nullopt,
       7, QStringLiteral("n")},
      {R"({"migratedAt": "2025-01-02T03:04:05.000Z"})", DateTime::utc(2025, 1, 2, 3, 4, 5), std::nullopt, 0,
       QString()},
  };
  for (const Case& c : cases) {
    putMarkerRow(c.payload, 1000);
    const std::optional<Marker> marker = world.migration.readMarker();
    ASSERT_TRUE(marker.has_value()) << c.payload;
    EXPECT_EQ(marker->migratedAt, *c.time) << c.payload;
    EXPECT_EQ(marker->backupPath, c.path) << c.payload;
    EXPECT_EQ(marker->entityCount, c.count) << c.payload;
    EXPECT_EQ(marker->note, c.note) << c.payload;
    const LegacyToDriftMigrationResult result = migrate();
    EXPECT_EQ(result.migratedAt, c.time) << c.payload;
    // The store holds three customers, so 0 proves that even an odd marker stops the copy.
    EXPECT_EQ(world.count("pos_customers"), 0) << c.payload;
  }
  // Valid JSON of the wrong shape is tolerated above, but text that cannot be parsed at all is an
  // error.
  putMarkerRow("{not json", 1000);
  EXPECT_THROW(migrate(), Json::parse_error);
}

TEST_F(LegacyMigrationTest, FailedCopyLeavesNoMarkerAndIsRetried) {
  OfflineDatabaseState broken = consistentBusiness();
  // No such customer exists, so the copy fails on the foreign key after the backup was made.
  // Customers must be rolled back too.
  broken.invoices[0].customerLocalId = "cust-404";
  world.store.save(broken);

  EXPECT_THROW(migrate(), SQLite::Exception);
  EXPECT_FALSE(world.migration.readMarker().has_value());
  EXPECT_EQ(world.backupFiles().size(), 1);
  EXPECT_EQ(world.count("pos_customers"), 0);

  world.clock.advanceMicroseconds(1'000'000);
  EXPECT_THROW(migrate(), SQLite::Exception);
  // With no marker the second call runs in full, adding its own backup.
  EXPECT_EQ(world.backupFiles().size(), 2);
  EXPECT_FALSE(world.migration.readMarker().has_value());
}

TEST_F(LegacyMigrationTest, MissingBackupKeyStopsBeforeAnyChange) {
  // Built with no key but on the world's own store, database and clock, so any change would be
  // visible there.
  OfflineBackupService noKey{nullptr, world.clock};
  LegacyToDriftMigrationService migration{world.store, world.database, noKey, world.clock};
  world.store.save(consistentBusiness());
  EXPECT_EQ(stateErrorOf(migration.migrateIfNeeded()), QStringLiteral("Encrypted backup key is required."));
  EXPECT_FALSE(migration.readMarker().has_value());
  EXPECT_EQ(world.count("pos_invoices"), 0);
}

TEST_F(LegacyMigrationTest, ClearingAllowsANewMigration) {
  world.store.save(catalogueOnly());
  migrate();
  // Removes both the marker and the copied rows; rows left behind would mix with the next copy.
  world.migration.clearMigratedState();
  EXPECT_FALSE(world.migration.readMarker().has_value());
  EXPECT_EQ(world.count("pos_products"), 0);

  world.clock.advanceMicroseconds(2'000'000);
  world.store.save(consistentBusiness());
  const LegacyToDriftMigrationResult again = migrate();
  // One backup from each migration: clearing does not delete the earlier file.
  EXPECT_EQ(world.backupFiles().size(), 2);
  EXPECT_EQ(world.count("pos_invoices"), 2);
  EXPECT_EQ(world.migration.readMarker()->entityCount,
            LegacyToDriftMigrationService::entityCount(consistentBusiness()));
  EXPECT_EQ(again.migratedAt, world.clock.now().toUtc());
}

}  // namespace
