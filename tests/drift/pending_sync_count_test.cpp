#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <stdexcept>

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "support/temp_data_dir.h"

namespace {

// The pending count is kept by the connection between calls; whatever moves the queue
// must move the count exactly as a fresh count would.
class PendingSyncCountTest : public ::testing::Test {
 protected:
  PendingSyncCountTest() : db_(StorvellaDatabase::pathIn(dir_.path())) {}

  static LocalSyncQueueItem item(const QString& id, LocalSyncStatus status) {
    LocalSyncQueueItem queued;
    queued.localId = id;
    queued.operationType = QStringLiteral("create_customer");
    queued.idempotencyKey = QStringLiteral("dev-") + id;
    queued.status = status;
    return queued;
  }
  qint64 counted() { return drift_sync_queue::pendingCount(db_); }
  qint64 fresh() {
    return std::get<qint64>(db_.queryValue("SELECT count(*) FROM pos_sync_queue WHERE status = 'pending'"));
  }

  TempDataDir dir_;
  StorvellaDatabase db_;
};

TEST_F(PendingSyncCountTest, FollowsInsertsStatusChangesDeletesAndRollbacks) {
  using S = LocalSyncStatus;
  EXPECT_EQ(counted(), 0);
  drift_sync_queue::upsert(db_, item("sync-a", S::pending));
  drift_sync_queue::upsert(db_, item("sync-b", S::pending));
  drift_sync_queue::upsert(db_, item("sync-c", S::synced));
  EXPECT_EQ(counted(), 2);
  drift_sync_queue::upsert(db_, item("sync-a", S::synced));   // pending -> synced
  drift_sync_queue::upsert(db_, item("sync-b", S::pending));  // pending -> pending
  drift_sync_queue::upsert(db_, item("sync-c", S::failed));   // synced -> failed
  EXPECT_EQ(counted(), 1);
  db_.executeUpdate("DELETE FROM pos_sync_queue WHERE local_id = ?", {SqlValue(QStringLiteral("sync-b"))});
  EXPECT_EQ(counted(), 0);
  EXPECT_THROW(db_.transaction([&] {
                 drift_sync_queue::upsert(db_, item("sync-d", S::pending));
                 EXPECT_EQ(counted(), 1);
                 throw std::runtime_error("refused");
               }),
               std::runtime_error);
  EXPECT_EQ(counted(), 0);
  db_.execute("DELETE FROM pos_sync_queue");
  drift_sync_queue::upsert(db_, item("sync-e", S::pending));
  EXPECT_EQ(counted(), fresh());
}

TEST_F(PendingSyncCountTest, AnotherConnectionsCommitIsCountedAfresh) {
  drift_sync_queue::upsert(db_, item("sync-a", LocalSyncStatus::pending));
  EXPECT_EQ(counted(), 1);
  {
    SQLite::Database other(StorvellaDatabase::pathIn(dir_.path()).toStdString(), SQLite::OPEN_READWRITE);
    other.exec(
        "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, created_at) "
        "VALUES ('sync-x', 'create_customer', 'dev-x', '{}', 'pending', 0)");
  }
  EXPECT_EQ(counted(), 2);
  EXPECT_EQ(fresh(), 2);
}

}  // namespace
