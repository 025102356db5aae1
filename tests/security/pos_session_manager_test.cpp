/*
 * Runs PosSessionManager over a SecureSessionStore backed by in-memory storage, so each test can
 * seed the raw cookie entry and inspect it afterwards. The first tests fix which cookie a restored
 * session ends up with and what persisting and clearing do to the entry. The migration tests pair
 * the same objects with an offline database in a temporary folder and check that a cookie kept
 * there reaches secure storage before it is erased from the database.
 */
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/offline/offline_store.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/security/pos_session_manager.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

// Spelled out here, so a change of the entry name makes the lookups below fail.
const QString kCookieEntry = QStringLiteral("storvella.cloud.auth_cookie");

// Sets a tenant and an error text as well, so a restore that dropped unrelated fields would show
// in the comparison.
LocalCloudSession session(const QString& cookie, bool connected) {
  LocalCloudSession s = LocalCloudSession::defaults();
  s.authCookie = cookie;
  s.isConnected = connected;
  s.tenantId = "tenant-1";
  s.lastErrorMessage = QStringLiteral("Bad state: Cloud sync failed.");
  return s;
}

TEST(PosSessionManagerTest, RestoreTakesTheStoredCookieOrKeepsTheSessionsOwn) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    LocalCloudSession given;
    QString cookie;
    bool connected;
    // Unset means the entry must not exist at all, which differs from an entry holding an empty
    // text.
    std::optional<QString> storedAfter;
  };
  // An empty stored cookie counts as none, and the session's own cookie is then written to
  // storage. A cookie never switches the connection on (the first row stays false), but having
  // none switches it off: "neither" goes in connected and comes out disconnected.
  const Case cases[] = {
      {"stored cookie, disconnected session", "sid=stored", session("", false), "sid=stored", false,
       "sid=stored"},
      {"stored cookie wins over the session's", "sid=stored", session("sid=old", true), "sid=stored", true,
       "sid=stored"},
      {"no stored cookie, session has one", std::nullopt, session("sid=own", true), "sid=own", true,
       "sid=own"},
      {"empty stored cookie, session has one", "", session("sid=own", true), "sid=own", true, "sid=own"},
      {"neither", std::nullopt, session("", true), "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    InMemorySecureStorage storage;
    if (c.stored) storage.set(kCookieEntry, *c.stored);
    SecureSessionStore store(storage);
    PosSessionManager manager(store);
    const LocalCloudSession restored = runTask(manager.restoreSecureSession(c.given));
    LocalCloudSession expected = c.given;
    expected.authCookie = c.cookie;
    expected.isConnected = c.connected;
    EXPECT_EQ(restored, expected) << c.name;
    EXPECT_EQ(restored.lastErrorMessage, c.given.lastErrorMessage) << c.name;
    if (c.storedAfter) {
      EXPECT_EQ(storage.entries().value(kCookieEntry), *c.storedAfter) << c.name;
    } else {
      EXPECT_FALSE(storage.entries().contains(kCookieEntry)) << c.name;
    }
  }
}

TEST(PosSessionManagerTest, PersistStoresUntrimmedOrDeletesBlankAndClearDeletes) {
  InMemorySecureStorage storage;
  SecureSessionStore store(storage);
  PosSessionManager manager(store);
  // Whitespace matters only to the blank check: "sid=abc " is stored with its trailing space,
  // while "  \t" removes the entry.
  runTask(manager.persistCloudAuthCookie("sid=abc "));
  EXPECT_EQ(storage.entries().value(kCookieEntry), "sid=abc ");
  runTask(manager.persistCloudAuthCookie("  \t"));
  EXPECT_FALSE(storage.entries().contains(kCookieEntry));
  // The blank value above already removed the entry, so clearing needs a new one to delete.
  runTask(manager.persistCloudAuthCookie("sid=x"));
  runTask(manager.clearCloudSession());
  EXPECT_FALSE(storage.entries().contains(kCookieEntry));
  runTask(manager.clearCloudSession());  // deleting twice is fine
}

class MigrationTest : public ::testing::Test {
 protected:
  void saveWithLegacyCookie(const QString& cookie) {
    OfflineDatabaseState state;
    state.deviceProfile.deviceId = "device-1";
    legacy.save(state);
    // Old builds wrote the cookie into the session row; put one back as they did.
    SQLite::Database db(legacy.path().toStdString(), SQLite::OPEN_READWRITE);
    // The save above has to come first: an UPDATE that matches no row succeeds without writing
    // anything.
    SQLite::Statement update(db, "UPDATE offline_meta SET payload = ? WHERE key = ?");
    // The cookie is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    update.bind(1, R"({"baseUrl":"http://127.0.0.1:9","authCookie":")" + cookie.toStdString() + R"("})");
    update.bind(2, "cloudSession");
    update.exec();
  }

  TempDataDir dir;
  OfflineStore legacy;
  InMemorySecureStorage storage;
  // Members are built in declaration order, so the storage has to stay above the store, and the
  // store above the manager.
  SecureSessionStore store{storage};
  PosSessionManager manager{store};
};

TEST_F(MigrationTest, MovesTheLegacyCookieIntoSecureStorageThenScrubs) {
  saveWithLegacyCookie("sid=legacy");
  runTask(manager.migrateLegacyCloudAuthCookie(legacy));
  EXPECT_EQ(storage.entries().value(kCookieEntry), "sid=legacy");
  EXPECT_FALSE(legacy.readLegacyCloudAuthCookie().has_value());
}

TEST_F(MigrationTest, BlankLegacyCookieWritesNothingButStillScrubs) {
  saveWithLegacyCookie("   ");
  runTask(manager.migrateLegacyCloudAuthCookie(legacy));
  EXPECT_EQ(storage.writes, 0);
  SQLite::Database db(legacy.path().toStdString());
  // Scrubbing empties only the cookie's value; the key and the base URL beside it stay.
  EXPECT_EQ(db.execAndGet("SELECT payload FROM offline_meta WHERE key = 'cloudSession'").getString(),
            R"({"baseUrl":"http://127.0.0.1:9","authCookie":""})");
}

// The database copy may go only after the secure write succeeded, or a failed write would lose the
// cookie altogether.
TEST_F(MigrationTest, FailedWriteKeepsTheLegacyCookie) {
  saveWithLegacyCookie("sid=legacy");
  storage.failWrites = true;
  EXPECT_THROW(runTask(manager.migrateLegacyCloudAuthCookie(legacy)), SecureStorageError);
  EXPECT_EQ(legacy.readLegacyCloudAuthCookie(), QStringLiteral("sid=legacy"));
}

TEST_F(MigrationTest, NoLegacyFileDoesNothing) {
  runTask(manager.migrateLegacyCloudAuthCookie(legacy));
  EXPECT_EQ(storage.writes, 0);
  // Migrating must not create an empty database as a side effect of looking for one.
  EXPECT_FALSE(QFileInfo::exists(legacy.path()));
}

}  // namespace
