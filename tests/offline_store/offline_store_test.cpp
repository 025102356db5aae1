/*
 * Exercises the SQLite-backed store through its public calls and, beside them, through raw
 * connections to the same file. Raw writes plant rows and payloads for the store to cope with; raw
 * reads show what really reached the disk. The usual path is save(sampleState()), an optional
 * change to the file, then load() compared with asLoaded(), which applies the read order and drops
 * the cookie. The temporary directory must be in place before the store first touches its path.
 * The last tests cover how the data directory itself is chosen from the environment.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <functional>

#include "core/offline/offline_store.h"
#include "core/storage/app_data_directory.h"
#include "core/values/json.h"
#include "core/values/state_error.h"
#include "offline_store/sample_state.h"
#include "support/temp_data_dir.h"

namespace {

// Built at run time: the test main sets the shop's time zone first.
DateTime storeNow() { return DateTime::local(2025, 3, 4, 5, 6, 7); }

// Members are built in the order dir, clock, store and destroyed in reverse, so the temporary
// directory outlasts the store that uses it.
class OfflineStoreTest : public ::testing::Test {
 protected:
  QString storePath() const { return dir.filePath("storvella_pos.sqlite"); }

  // Runs one statement against the store file with the given text parameters.
  void execRaw(const char* sql, std::initializer_list<const char*> params = {}) {
    // A connection of its own, closed on return, so the change is committed before the store reads
    // again. OPEN_CREATE would make an empty file without tables, so save() has to come first.
    SQLite::Database db(storePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Statement statement(db, sql);
    int index = 1;
    for (const char* param : params) statement.bind(index++, param);
    statement.exec();
  }

  std::string metaPayload(const char* key) {
    // Opens read-only by default, so a missing file throws, whereas a missing row gives an empty
    // string.
    SQLite::Database db(storePath().toStdString());
    SQLite::Statement query(db, "SELECT payload FROM offline_meta WHERE key = ?");
    query.bind(1, key);
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
  }

  TempDataDir dir;
  FixedClock clock{storeNow()};
  OfflineStore store{clock};
};

// The state as the store gives it back: lists ordered by their created_at column,
// then local id, and the session without its cookie.
OfflineDatabaseState asLoaded(OfflineDatabaseState state) {
  state.cloudSession.authCookie.clear();
  // These fixed positions mirror the order in sampleState(), so changing a list there means
  // changing them here. For example, products are listed as prod-2 (t2), prod-1 (t1) and come back
  // with the earlier prod-1 first.
  std::swap(state.products[0], state.products[1]);
  // Customers have no created_at, which leaves the local id to decide: c-3, c-1, c-2 becomes c-1,
  // c-2, c-3. The braces copy the elements before the old list is replaced.
  state.customers = {state.customers[1], state.customers[2], state.customers[0]};
  std::swap(state.invoices[0], state.invoices[1]);
  std::swap(state.syncQueue[0], state.syncQueue[1]);
  return state;
}

TEST_F(OfflineStoreTest, SaveLoadAndClearRoundTripWithTheReadOrderAndNoCookie) {
  EXPECT_FALSE(store.load().has_value());
  EXPECT_FALSE(QFileInfo::exists(storePath())) << "load must not create the file";

  store.save(sampleState());
  const std::optional<OfflineDatabaseState> loaded = store.load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, asLoaded(sampleState()));
  EXPECT_EQ(loaded->cloudSession.authCookie, QString());
  EXPECT_TRUE(loaded->cloudSession.isConnected);
  QStringList customerIds;
  for (const LocalCustomer& customer : loaded->customers) customerIds << customer.localId;
  EXPECT_EQ(customerIds, QStringList({"c-1", "c-2", "c-3"}));

  EXPECT_EQ(metaPayload("cloudSession").find("secret-cookie"), std::string::npos);
  // Searching the whole file also covers other tables and pages SQLite has freed but not
  // overwritten.
  QFile raw(storePath());
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().contains("secret-cookie"));
  // Closed before clear(), as some platforms refuse to delete an open file.
  raw.close();

  store.clear();
  EXPECT_FALSE(QFileInfo::exists(storePath()));
  EXPECT_FALSE(store.load().has_value());
  store.clear();  // nothing to delete is fine
}

TEST_F(OfflineStoreTest, EntityRowsCarryThePerListColumns) {
  store.save(sampleState());
  SQLite::Database db(storePath().toStdString());
  SQLite::Statement query(
      db,
      "SELECT entity_type, local_id, sync_status, amount, created_at FROM offline_entities "
      "ORDER BY entity_type, local_id");
  std::map<std::string, std::tuple<std::string, double, std::string>> rows;
  while (query.executeStep()) {
    const std::string created = query.getColumn(4).isNull() ? "NULL" : query.getColumn(4).getString();
    rows[query.getColumn(0).getString() + "/" + query.getColumn(1).getString()] = {
        query.getColumn(2).getString(), query.getColumn(3).getDouble(), created};
  }
  // Fractions are written with three digits when whole milliseconds suffice, so 123000
  // microseconds becomes .123 while 456789 keeps six digits.
  const std::string t1 = "2025-01-31T09:30:05.123";
  const std::string t2 = "2025-02-01T10:00:00.456789";
  // The amount column differs by list: sale price for products, outstanding balance for customers,
  // the signed quantity -2 for the stock entry. Some lists get 0 although their entries hold a
  // number, such as batch-1 with its 10 and serial-1 with its 12. The t2 date in batch-1 likewise
  // does not become created_at.
  const std::map<std::string, std::tuple<std::string, double, std::string>> expected = {
      {"products/prod-1", {"pending", 120.5, t1}},
      {"products/prod-2", {"synced", 55, t2}},
      {"productVariants/var-1", {"pending", 0, "NULL"}},
      {"productBatches/batch-1", {"failed", 0, "NULL"}},
      {"productSerials/serial-1", {"synced", 0, "NULL"}},
      {"services/svc-1", {"pending", 300, "NULL"}},
      {"customers/c-1", {"pending", 10, "NULL"}},
      {"customers/c-2", {"pending", 20, "NULL"}},
      {"customers/c-3", {"pending", 30, "NULL"}},
      {"invoices/inv-1", {"pending", 50, t1}},
      {"invoices/inv-2", {"pending", 99, t2}},
      {"invoiceItems/item-1", {"synced", 50, "NULL"}},
      {"payments/pay-1", {"pending", 50, t1}},
      {"stockLedger/stock-1", {"pending", -2, t1}},
      {"creditLedger/credit-1", {"synced", 10, t1}},
      {"expenses/exp-1", {"pending", 5000, t2}},
      {"printJobs/print-1", {"failed", 0, t1}},
      {"syncQueue/sync-1", {"failed", 0, t1}},
      {"syncQueue/sync-2", {"pending", 0, t2}},
  };
  EXPECT_EQ(rows, expected);

  SQLite::Statement meta(db, "SELECT key, updated_at FROM offline_meta ORDER BY key");
  // The count shows that the loop ran and that there are four rows; the time is the clock's local
  // 05:06:07, not UTC.
  int count = 0;
  while (meta.executeStep()) {
    ++count;
    EXPECT_EQ(meta.getColumn(1).getString(), "2025-03-04T05:06:07.000") << meta.getColumn(0).getString();
  }
  EXPECT_EQ(count, 4);
}

TEST_F(OfflineStoreTest, FailedSaveKeepsThePreviousContent) {
  store.save(sampleState());
  OfflineDatabaseState broken = sampleState();
  // These two changes are valid by themselves. If the save were not undone as a whole, the new
  // name or the emptied customer list could show up in the load below.
  broken.businessProfile.businessName = "Changed";
  broken.customers.clear();
  broken.products.append(broken.products.first());  // two products with one local id
  EXPECT_THROW(store.save(broken), SQLite::Exception);
  EXPECT_EQ(store.load(), asLoaded(sampleState()));
}

TEST_F(OfflineStoreTest, SaveMetadataLeavesTheListsAlone) {
  store.save(sampleState());
  OfflineDatabaseState changed = sampleState();
  changed.businessProfile.businessName = "Renamed";
  changed.cloudSession.authCookie = "sid=other";
  changed.customers.clear();
  store.saveMetadata(changed);
  OfflineDatabaseState expected = asLoaded(sampleState());
  expected.businessProfile.businessName = "Renamed";
  EXPECT_EQ(store.load(), expected);
  EXPECT_EQ(metaPayload("cloudSession").find("sid=other"), std::string::npos);
}

TEST_F(OfflineStoreTest, RowsThatAreNotObjectsAreSkippedAndBrokenJsonFails) {
  store.save(sampleState());
  // Valid JSON but not an object: the customer count stays at 3 although the table now holds four
  // customer rows.
  execRaw("INSERT INTO offline_entities (entity_type, local_id, sync_status, payload) VALUES (?, ?, ?, ?)",
          {"customers", "c-0", "pending", "[]"});
  EXPECT_EQ(store.load()->customers.size(), 3);

  execRaw("UPDATE offline_meta SET payload = ? WHERE key = ?", {"{\"authCookie\":\"old\"}", "cloudSession"});
  EXPECT_EQ(store.load()->cloudSession.authCookie, QString()) << "an old row's cookie never comes back";

  execRaw("UPDATE offline_entities SET payload = ? WHERE local_id = ?", {"{not json", "c-0"});
  EXPECT_THROW(store.load(), Json::parse_error);

  // A row nested far beyond any record fails like broken JSON instead of exhausting the stack.
  const std::string deep = "{\"name\":" + std::string(500000, '[') + std::string(500000, ']') + "}";
  execRaw("UPDATE offline_entities SET payload = ? WHERE local_id = ?", {deep.c_str(), "c-0"});
  EXPECT_THROW(store.load(), Json::exception);
}

TEST_F(OfflineStoreTest, MissingBusinessProfileLoadsAsNone) {
  store.save(sampleState());
  execRaw("DELETE FROM offline_meta WHERE key = ?", {"businessProfile"});
  EXPECT_FALSE(store.load().has_value());
  // Now a device profile is the sole row, and the result is still no state: the business profile
  // row decides whether a state counts as present.
  execRaw("DELETE FROM offline_meta");
  execRaw("INSERT INTO offline_meta (key, payload, updated_at) VALUES (?, ?, ?)",
          {"deviceProfile", "{}", "x"});
  EXPECT_FALSE(store.load().has_value());
  EXPECT_THROW(requireOfflineState(store), StateError);
}

TEST_F(OfflineStoreTest, RequireOfflineStateWithoutAFileFails) {
  try {
    requireOfflineState(store);
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Offline database is not initialized."));
  }
  EXPECT_FALSE(QFileInfo::exists(storePath()));
  store.save(sampleState());
  EXPECT_EQ(requireOfflineState(store), asLoaded(sampleState()));
}

TEST_F(OfflineStoreTest, LegacyCookieIsReadThenScrubbed) {
  EXPECT_FALSE(store.readLegacyCloudAuthCookie().has_value());
  store.scrubLegacyCloudAuthCookie();
  EXPECT_FALSE(QFileInfo::exists(storePath())) << "the cookie operations never create the file";

  store.save(sampleState());
  struct Case {
    const char* payload;
    std::optional<QString> cookie;
  };
  // Text is handed back with its spaces, as the first case shows, yet spaces alone count as no
  // cookie. A number, a missing key or a payload that is not an object also gives none instead of
  // an error.
  const Case cases[] = {{R"({"authCookie":" sid=abc "})", QStringLiteral(" sid=abc ")},
                        {R"({"authCookie":"   "})", std::nullopt},
                        {R"({"authCookie":42})", std::nullopt},
                        {R"({"baseUrl":"x"})", std::nullopt},
                        {"[]", std::nullopt}};
  for (const Case& c : cases) {
    execRaw("UPDATE offline_meta SET payload = ? WHERE key = ?", {c.payload, "cloudSession"});
    EXPECT_EQ(store.readLegacyCloudAuthCookie(), c.cookie) << c.payload;
  }

  execRaw("UPDATE offline_meta SET payload = ? WHERE key = ?",
          {R"({"baseUrl":"http://127.0.0.1:9","authCookie":"sid=abc","isConnected":true})", "cloudSession"});
  // Comparing the payload as text shows that just the cookie value is emptied; the key stays in
  // place, as do its neighbours and their order.
  store.scrubLegacyCloudAuthCookie();
  EXPECT_FALSE(store.readLegacyCloudAuthCookie().has_value());
  EXPECT_EQ(metaPayload("cloudSession"),
            R"({"baseUrl":"http://127.0.0.1:9","authCookie":"","isConnected":true})");
}

// The profile read gives what load() gives, without the lists, also when the file still
// keeps thousands of list rows after the migration; and it fails where load() fails.
TEST_F(OfflineStoreTest, ProfileReadMatchesLoadWithoutTheLists) {
  EXPECT_EQ(store.loadProfiles(), std::nullopt);
  EXPECT_TRUE(store.loadServices().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(storePath()));

  OfflineDatabaseState kept = sampleState();
  for (int i = 0; i < 2000; ++i) {
    // The arguments 6, 10 and '0' pad the number to six digits, so i = 7 gives INV-24-A1-000007.
    // The times are one second apart, which gives these invoices a definite read order.
    kept.invoices.append({.localId = QStringLiteral("legacy-inv-%1").arg(i),
                          .invoiceNumber = QStringLiteral("INV-24-A1-%1").arg(i, 6, 10, QLatin1Char('0')),
                          .customerLocalId = "c-1",
                          .totalAmount = double(i),
                          .createdAt = DateTime::local(2024, 6, 1, 10, 0, 0).addSeconds(i)});
  }
  store.save(kept);
  const OfflineDatabaseState loaded = *store.load();
  ASSERT_EQ(loaded.invoices.size(), 2002);
  // The lists stay empty here, so equality also proves that loadProfiles() fills none of them.
  OfflineDatabaseState profilesOnly;
  profilesOnly.deviceProfile = loaded.deviceProfile;
  profilesOnly.businessProfile = loaded.businessProfile;
  profilesOnly.hardwareProfile = loaded.hardwareProfile;
  profilesOnly.cloudSession = loaded.cloudSession;
  EXPECT_EQ(store.loadProfiles(), profilesOnly);
  EXPECT_EQ(requireProfiles(store), profilesOnly);
  EXPECT_EQ(store.loadServices(), loaded.services);

  // A missing session or hardware row gives the same defaults in both reads.
  execRaw("DELETE FROM offline_meta WHERE key IN ('cloudSession', 'hardwareProfile')");
  EXPECT_EQ(store.loadProfiles()->cloudSession, store.load()->cloudSession);
  EXPECT_EQ(store.loadProfiles()->hardwareProfile, store.load()->hardwareProfile);

  // A row that is present but not an object is an error in both reads, unlike the missing row
  // further down, which means there is no state yet.
  execRaw("UPDATE offline_meta SET payload = ? WHERE key = ?", {"[]", "businessProfile"});
  EXPECT_THROW(store.load(), UnreadableStoreError);
  EXPECT_THROW(store.loadProfiles(), UnreadableStoreError);
  execRaw("DELETE FROM offline_meta WHERE key = ?", {"businessProfile"});
  EXPECT_EQ(store.loadProfiles(), std::nullopt);
  try {
    requireProfiles(store);
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Offline database is not initialized."));
  }
}

// The profiles are kept between reads; every way of changing the file must show in
// the next read, however close in time and size the change is.
TEST_F(OfflineStoreTest, ProfilesAreReadAgainAfterAnyWriteToTheFile) {
  struct Writer {
    const char* name;
    std::function<void(const QString& businessName)> write;
  };
  const auto rename = [](const QString& businessName) {
    OfflineDatabaseState state = sampleState();
    state.businessProfile.businessName = businessName;
    return state;
  };
  const Writer writers[] = {
      {"this store", [&](const QString& name) { store.saveMetadata(rename(name)); }},
      {"another store on the file",
       [&](const QString& name) {
         OfflineStore other{clock};
         other.saveMetadata(rename(name));
       }},
      {"a raw write of the same size",
       [&](const QString& name) {
         // The store has no part in this write, and going from Shop 2 to Shop 3 leaves the payload
         // size unchanged, so neither its own bookkeeping nor the file size can reveal the change.
         Json business = json::parseOrThrow(metaPayload("businessProfile"));
         business["businessName"] = name.toStdString();
         execRaw("UPDATE offline_meta SET payload = ? WHERE key = 'businessProfile'",
                 {business.dump().c_str()});
       }},
      {"the file replaced by another",
       [&](const QString& name) {
         // From here a new store uses the other directory, while the fixture's store keeps the
         // path it resolved earlier. clear() must come before the copy because QFile::copy() does
         // not overwrite an existing file.
         TempDataDir elsewhere;
         OfflineStore other{clock};
         other.save(rename(name));
         store.clear();
         ASSERT_TRUE(QFile::copy(elsewhere.filePath("storvella_pos.sqlite"), storePath()));
       }},
      {"a writer that turns on the write-ahead log",
       [&](const QString& name) {
         // In this mode a commit goes to a separate -wal file first, and the main file may stay
         // unchanged until a checkpoint, so watching the main file alone is not enough. The mode
         // is stored in the database, so a writer added after this one would run under it too.
         SQLite::Database(storePath().toStdString(), SQLite::OPEN_READWRITE)
             .exec("PRAGMA journal_mode = WAL");
         Json business = json::parseOrThrow(metaPayload("businessProfile"));
         business["businessName"] = name.toStdString();
         execRaw("UPDATE offline_meta SET payload = ? WHERE key = 'businessProfile'",
                 {business.dump().c_str()});
       }},
  };
  store.save(sampleState());
  int round = 0;
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    // Read twice so the second read is served from what was kept.
    ASSERT_TRUE(store.loadProfiles().has_value());
    const OfflineDatabaseState before = *store.loadProfiles();
    const QString name = QStringLiteral("Shop %1").arg(++round);  // same length every round
    writer.write(name);
    ASSERT_EQ(store.loadProfiles()->businessProfile.businessName, name);
    EXPECT_EQ(store.loadProfiles()->deviceProfile, before.deviceProfile);
  }
}

TEST(AppDataDirectoryTest, EnvironmentOverrideIsTrimmedAndCreated) {
  TempDataDir dir;
  const QString target = QDir(dir.path()).filePath("nested/deeper");
  qputenv("STORVELLA_POS_DATA_DIR", ("  " + target + "  ").toUtf8());
  EXPECT_EQ(AppDataDirectory::storvellaDirectory(), target);
  EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST(AppDataDirectoryTest, BlankOverrideFallsBackToTheSupportDirectory) {
  TempDataDir dir;
  const QByteArray home = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.filePath("xdg").toUtf8());
  qputenv("STORVELLA_POS_DATA_DIR", "   ");
  const QString resolved = AppDataDirectory::storvellaDirectory();
  // Put back before the checks, so the process has its former value again whatever they find.
  qputenv("XDG_DATA_HOME", home);
  EXPECT_EQ(resolved, dir.filePath("xdg/Storvella/Storvella/storvella_pos"));
  EXPECT_TRUE(QFileInfo(resolved).isDir());
}

TEST(AppDataDirectoryTest, UncreatableDirectoryFails) {
  TempDataDir dir;
  // A plain file stands where a parent directory is needed, so creating file/sub fails.
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("STORVELLA_POS_DATA_DIR", dir.filePath("file/sub").toUtf8());
  EXPECT_THROW(AppDataDirectory::storvellaDirectory(), FileSystemError);
  // Construction succeeds; the directory is resolved by load(), where the failure appears as an
  // error and not as an empty result.
  OfflineStore store;
  EXPECT_THROW(store.load(), FileSystemError);
}

}  // namespace
