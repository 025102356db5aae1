/*
 * Replays the kinds of write the sync queue receives and, after each, compares the counts the
 * repository reports with counts recomputed from the queue rows themselves. The steps of the
 * single test build on one another: rows are enqueued, queued again, pushed, released for retry,
 * joined by an invoice and finally deleted. Their order therefore matters, and the step label in a
 * failure names the first write after which the two sides drifted apart.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/offline_state_drift_writer.h"
#include "sync_world.h"

namespace {

// The queue's counts are kept in the file by triggers; after each kind of write the
// program makes to the queue they must be what a plain GROUP BY over the queue gives.
class SyncQueueCounts : public ::testing::Test {
 protected:
  void SetUp() override { world.connect(); }

  // Recomputes the counts from the rows, with NOT INDEXED keeping the query off any index. A
  // status without rows yields no result row, so its field keeps its initial value.
  drift_sync_queue::Counts grouped() {
    drift_sync_queue::Counts counts;
    world.database.queryRows(
        "SELECT status, count(*), sum(error_message LIKE 'CONFLICT_%') FROM pos_sync_queue "
        "NOT INDEXED GROUP BY status",
        {}, [&counts](sqlite3_stmt* row) {
          const std::string status = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
          const qint64 n = sqlite3_column_int64(row, 1);
          // The total takes in every group, even one whose status matches none of the names below.
          counts.total += n;
          if (status == "pending") counts.pending = n;
          if (status == "synced") counts.synced = n;
          if (status == "failed") {
            counts.failed = n;
            // A conflict is a failed row whose error message starts with the prefix, so it counts
            // in both fields. If all messages in the group are NULL the sum is NULL, which SQLite
            // reads back as 0.
            counts.conflict = sqlite3_column_int64(row, 2);
          }
        });
    return counts;
  }

  void expectGrouped(const char* step) {
    const drift_sync_queue::Counts plain = grouped();
    const LocalSyncSummary summary = world.repository.loadSyncSummary();
    // The braces fill Counts by position: total, pending, failed, synced, conflict.
    EXPECT_EQ((drift_sync_queue::Counts{summary.totalCount, summary.pendingCount, summary.failedCount,
                                        summary.syncedCount, summary.conflictCount}),
              plain)
        << step;
    EXPECT_EQ(world.repository.loadShellSnapshot()->pendingSyncCount, plain.pending) << step;
    EXPECT_EQ(world.repository.loadShellSnapshot()->failedSyncCount, plain.failed) << step;
  }

  SyncWorld world;
};

TEST_F(SyncQueueCounts, EqualAGroupByAfterEveryKindOfQueueWrite) {
  expectGrouped("the seeded business");
  for (int i = 0; i < 6; ++i) world.queue(QStringLiteral("row-%1").arg(i), LocalSyncStatus::pending, i);
  // With the next row this adds two failed rows but only one conflict, so the two counts cannot be
  // mixed up unnoticed.
  world.queue("stock", LocalSyncStatus::failed, 10, QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice"),
              Json{{"invoiceLocalId", "inv-x"}});
  world.queue("refused", LocalSyncStatus::failed, 11, QStringLiteral("Invalid payload"));
  expectGrouped("enqueued");
  // Repeated local ids and keys: row-0 stays pending with a new payload, while row-1 moves from
  // pending to synced.
  world.queue("row-0", LocalSyncStatus::pending, 0, std::nullopt, Json{{"n", 2}});
  world.queue("row-1", LocalSyncStatus::synced, 1);
  expectGrouped("the same rows queued again");

  // A push whose reply marks rows synced, failed and in conflict, and leaves others.
  world.server.script(
      "POST", "/api/pos/sync/push",
      pushReply(2, 2,
                R"([{"idempotencyKey":"key-row-0","status":"synced"},)"
                R"({"idempotencyKey":"key-row-2","status":"accepted"},)"
                R"({"idempotencyKey":"key-row-3","status":"failed","message":"Bad"},)"
                R"({"idempotencyKey":"key-refused","status":"conflict","message":"CONFLICT_VERSION"}])"));
  runTask(world.repository.runOnlineSync());
  // Shows that the reply really changed rows; otherwise the comparison could pass on an untouched
  // queue.
  ASSERT_EQ(world.queueRow("row-3").status, LocalSyncStatus::failed);
  expectGrouped("after a push");

  // The owner's review of a stock conflict sends it again.
  world.repository.releaseStockConflictForRetry("stock");
  expectGrouped("after the review");

  // A sale queues its invoice.
  world.database.posCustomers().insert(
      drift_mapping::valueSet(LocalCustomer{.localId = "cust-1", .name = "Anil", .phone = "1"}));
  world.database.posProducts().insert(drift_mapping::valueSet(
      LocalProduct{.localId = "prod-1", .name = "Rice", .category = "G", .unit = "kg", .currentStock = 5}));
  world.repository.createLocalInvoice(
      {.customerLocalId = "cust-1",
       .lines = {{.itemLocalId = "prod-1", .itemName = "Rice", .quantity = 1, .unitPrice = 50}}});
  expectGrouped("after a sale");

  // Rows removed: one, the synced ones, then the whole queue with the core tables.
  world.database.executeUpdate("DELETE FROM pos_sync_queue WHERE local_id = 'row-4'");
  expectGrouped("after one row is removed");
  world.database.execute("DELETE FROM pos_sync_queue WHERE status = 'synced'");
  expectGrouped("after the synced rows are pruned");
  OfflineStateDriftWriter(world.database).clearCoreState();
  expectGrouped("after the core tables are cleared");
  // Matching sides alone would not prove the queue is empty, so this compares with default counts.
  EXPECT_EQ(grouped(), drift_sync_queue::Counts{});
}

}  // namespace
