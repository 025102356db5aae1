/*
 * Checks how sync queue items are written to the database table: a known local id replaces its
 * row, while an idempotency key held by another row fails the call. Results are read back through
 * the state export and row counts.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "core/offline/drift/drift_sync_write_repository.h"
#include "support/business_fixture.h"

namespace {

LocalSyncQueueItem item(const QString& id, const QString& key, LocalSyncStatus status, const char* note) {
  return {id,     "update_language_preference", key, Json{{"note", note}},
          status, DateTime::local(2025, 4, 1),  {}};
}

class SyncQueueWriteTest : public ::testing::Test {
 protected:
  OfflineWorld world;
  // Refers into world, so it must be declared after it.
  DriftSyncWriteRepository& queue = world.syncWrite;
};

TEST_F(SyncQueueWriteTest, AnItemWithAnExistingLocalIdReplacesEveryColumnOfItsRow) {
  LocalSyncQueueItem failed = item("sync-a", "D1-a", LocalSyncStatus::failed, "first");
  failed.errorMessage = "Rejected";
  queue.insertSyncQueueItems({failed, item("sync-b", "D1-b", LocalSyncStatus::synced, "b")});
  // Neither a failed nor a synced row counts as pending.
  EXPECT_EQ(queue.pendingSyncRowCount(), 0);

  LocalSyncQueueItem again = item("sync-a", "D1-a2", LocalSyncStatus::pending, "second");
  again.createdAt = DateTime::local(2025, 4, 2);
  queue.insertSyncQueueItems({again, item("sync-c", "D1-c", LocalSyncStatus::pending, "c")});
  const QList<LocalSyncQueueItem> rows = world.stateExport.loadSyncQueue();
  ASSERT_EQ(rows.size(), 3);
  const auto a =
      std::find_if(rows.cbegin(), rows.cend(), [](const auto& r) { return r.localId == "sync-a"; });
  EXPECT_EQ(*a, again);
  // The replaced row, now pending, and sync-c count; the synced sync-b does not.
  EXPECT_EQ(queue.pendingSyncRowCount(), 2);
}

TEST_F(SyncQueueWriteTest, AKeyOfAnotherRowFailsTheWholeCall) {
  queue.insertSyncQueueItems({item("sync-a", "D1-a", LocalSyncStatus::pending, "a")});
  // The first item is valid and the second reuses the key of sync-a.
  EXPECT_THROW(queue.insertSyncQueueItems({item("sync-b", "D1-b", LocalSyncStatus::pending, "b"),
                                           item("sync-c", "D1-a", LocalSyncStatus::pending, "c")}),
               SQLite::Exception);
  // Still one row, so sync-b was not kept either.
  EXPECT_EQ(world.count("pos_sync_queue"), 1);
  // An empty list is accepted and writes nothing.
  queue.insertSyncQueueItems({});
  EXPECT_EQ(world.count("pos_sync_queue"), 1);
}

}  // namespace
