/*
 * Checks that the sync queue's kept counts and its summary agree with the rows of pos_sync_queue
 * after upserts, raw updates and deletes, rollbacks, commits of other connections and the loss of
 * the tables or triggers that do the counting. One fixture calls the count functions directly; the
 * other compares the whole summary, five counts and the newest rows. Each test has its own data
 * directory with a StorvellaDatabase on it, and a bare SQLite::Database on the same file plays
 * another program. Expected values are literals or come from statements that read the table
 * itself, never from the kept counts.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <stdexcept>

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/drift_sync_read_repository.h"
#include "support/temp_data_dir.h"

namespace {

// The pending count is kept by the connection between calls; whatever moves the queue
// must move the count exactly as a fresh count would.
class PendingSyncCountTest : public ::testing::Test {
 protected:
  PendingSyncCountTest() : db_(StorvellaDatabase::pathIn(dir_.path())) {}

  // The idempotency key is derived from the id, "sync-a" giving "dev-sync-a", so different items
  // never share a key and a second upsert of one id carries the same key again.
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

  // Declared before db_ because members are built in this order: the path must exist when db_
  // takes it, and the connection is destroyed before the directory object.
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
  // Of the three upserts only the first moves the count: sync-b is written again as pending and
  // must not be counted twice, and sync-c moves between two statuses that are not pending, so 2
  // becomes 1.
  drift_sync_queue::upsert(db_, item("sync-a", S::synced));   // pending -> synced
  drift_sync_queue::upsert(db_, item("sync-b", S::pending));  // pending -> pending
  drift_sync_queue::upsert(db_, item("sync-c", S::failed));   // synced -> failed
  EXPECT_EQ(counted(), 1);
  // Raw SQL goes past upsert(), so the count has to follow the table and not the function that
  // usually writes it.
  db_.executeUpdate("DELETE FROM pos_sync_queue WHERE local_id = ?", {SqlValue(QStringLiteral("sync-b"))});
  EXPECT_EQ(counted(), 0);
  // The count must rise to 1 with the uncommitted row and return to 0 with the rollback; a number
  // kept in memory and not undone together with the rows would still say 1.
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
    // This connection has no transaction open, so its insert commits at once. db_ already holds a
    // count of 1, and only a count that notices commits from elsewhere reaches 2.
    SQLite::Database other(StorvellaDatabase::pathIn(dir_.path()).toStdString(), SQLite::OPEN_READWRITE);
    other.exec(
        "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
        "created_at) "
        "VALUES ('sync-x', 'create_customer', 'dev-x', '{}', 'pending', 0)");
  }
  EXPECT_EQ(counted(), 2);
  EXPECT_EQ(fresh(), 2);
}

// A file from before the counts were kept (or one whose counts lost a trigger) gets them
// counted once, when it is opened, and kept from then on.
TEST_F(PendingSyncCountTest, AnUpgradedFileCountsItsQueueOnceAndKeepsCounting) {
  using S = LocalSyncStatus;
  // The first statement creates the file with its counting table and triggers, which the cases
  // below then take apart. db_ is closed so that each case gets an opening of its own.
  drift_sync_queue::upsert(db_, item("sync-a", S::pending));
  db_.close();
  // Expected counts in the field order of Counts: total, pending, failed, synced, conflict. NOT
  // INDEXED makes SQLite read the table itself. The sums would be NULL for an empty table, but
  // sync-a is in the queue throughout.
  const auto grouped = [this](SQLite::Database& file) {
    SQLite::Statement rows(
        file,
        "SELECT count(*), sum(status = 'pending'), sum(status = 'failed'), "
        "sum(status = 'synced'), sum(status = 'failed' AND error_message LIKE 'CONFLICT_%') "
        "FROM pos_sync_queue NOT INDEXED");
    rows.executeStep();
    return drift_sync_queue::Counts{rows.getColumn(0).getInt64(), rows.getColumn(1).getInt64(),
                                    rows.getColumn(2).getInt64(), rows.getColumn(3).getInt64(),
                                    rows.getColumn(4).getInt64()};
  };
  const std::string path = StorvellaDatabase::pathIn(dir_.path()).toStdString();
  struct Case {
    const char* what;
    const char* undo;  // what the older file lacks
  };
  const Case cases[] = {
      {"no counts at all",
       "DROP TRIGGER pos_sync_queue_counts_insert; DROP TRIGGER pos_sync_queue_counts_delete; "
       "DROP TRIGGER pos_sync_queue_counts_update; DROP TABLE pos_sync_queue_counts;"},
      {"a trigger lost", "DROP TRIGGER pos_sync_queue_counts_update;"},
      {"the row lost", "DELETE FROM pos_sync_queue_counts;"},
  };
  // Runs on across the cases, because the rows of earlier cases stay in the file and ids must not
  // repeat: the first case uses old-0 to old-3 and new-4, the second starts at old-5.
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drift_sync_queue::Counts expected;
    {
      SQLite::Database file(path, SQLite::OPEN_READWRITE);
      file.exec(c.undo);
      // Rows written while nothing counted them, in every status.
      for (const char* status : {"pending", "failed", "synced", "failed"}) {
        const std::string id = "old-" + std::to_string(next++);
        file.exec(
            "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
            "created_at, error_message) VALUES ('" +
            id + "', 'create_customer', 'dev-" + id + "', '{}', '" + status + "', 0, 'CONFLICT_" + id + "')");
      }
      // With the update trigger gone this change leaves no trace in the counts, so what the table
      // still holds is out of date and has to be counted again. In the first case the queue is now
      // 5 rows: 1 pending, 2 failed, 2 synced, 2 conflicts.
      file.exec("UPDATE pos_sync_queue SET status = 'synced' WHERE local_id = 'sync-a'");
      expected = grouped(file);
    }
    StorvellaDatabase reopened(StorvellaDatabase::pathIn(dir_.path()));
    EXPECT_EQ(drift_sync_queue::counts(reopened), expected);
    // Shows that counting goes on after the recount, for a changed row and a new one. In the first
    // case this gives 6 rows: 2 pending, 3 failed, 1 synced, and still 2 conflicts, as sync-a has
    // no message.
    drift_sync_queue::upsert(reopened, item("sync-a", S::failed));
    drift_sync_queue::upsert(reopened, item(QStringLiteral("new-%1").arg(next++), S::pending));
    SQLite::Database file(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(drift_sync_queue::counts(reopened), grouped(file));
  }
}

// The sync summary keeps its five counts and reads its newest rows through an index;
// both must stay what the plain statements over the whole queue give.
class SyncSummaryTest : public ::testing::Test {
 protected:
  SyncSummaryTest() : db_(StorvellaDatabase::pathIn(dir_.path())), reads_(db_) {}

  // `seconds` is the creation time: several rows share one, so the order within a second
  // (local id descending) is exercised.
  void put(const QString& id, LocalSyncStatus status, qint64 seconds, std::optional<QString> error = {}) {
    LocalSyncQueueItem queued;
    queued.localId = id;
    queued.operationType = QStringLiteral("create_customer");
    queued.idempotencyKey = QStringLiteral("dev-") + id;
    queued.status = status;
    queued.createdAt = DateTime::fromSeconds(seconds);
    queued.errorMessage = std::move(error);
    drift_sync_queue::upsert(db_, queued);
  }

  // On an empty queue each sum is NULL, which sqlite3_column_int64 reads as 0, so the comparison
  // also holds without rows.
  drift_sync_queue::Counts plainCounts() {
    drift_sync_queue::Counts counts;
    db_.queryRows(
        "SELECT count(*), "
        "sum(CASE WHEN status = 'pending' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN status = 'failed' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN status = 'synced' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN status = 'failed' AND error_message LIKE 'CONFLICT_%' THEN 1 ELSE 0 END) "
        "FROM pos_sync_queue NOT INDEXED",
        {}, [&counts](sqlite3_stmt* row) {
          counts = {sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2),
                    sqlite3_column_int64(row, 3), sqlite3_column_int64(row, 4)};
        });
    return counts;
  }
  // The local id breaks ties within a second; without it the order of rows sharing a creation time
  // would be left open and the comparison could fail by chance.
  QStringList plainNewest() {
    QStringList ids;
    db_.query(
        "SELECT local_id FROM pos_sync_queue NOT INDEXED ORDER BY created_at DESC, local_id DESC LIMIT 20",
        {}, [&ids](const SQLite::Statement& row) {
          ids.append(QString::fromStdString(row.getColumn(0).getString()));
        });
    return ids;
  }

  // Compares the summary with the plain statements; `step` names the moment.
  void expectPlain(const char* step) {
    const LocalSyncSummary summary = reads_.loadSyncSummary(OfflineDatabaseState());
    const drift_sync_queue::Counts plain = plainCounts();
    EXPECT_EQ(summary.totalCount, plain.total) << step;
    EXPECT_EQ(summary.pendingCount, plain.pending) << step;
    EXPECT_EQ(summary.failedCount, plain.failed) << step;
    EXPECT_EQ(summary.syncedCount, plain.synced) << step;
    EXPECT_EQ(summary.conflictCount, plain.conflict) << step;
    QStringList newest;
    for (const SyncQueueRow& row : summary.recentItems) newest.append(row.localId);
    EXPECT_EQ(newest, plainNewest()) << step;
  }

  TempDataDir dir_;
  StorvellaDatabase db_;
  DriftSyncReadRepository reads_;
};

TEST_F(SyncSummaryTest, CountsAndNewestRowsMatchThePlainStatementsThroughEveryChange) {
  using S = LocalSyncStatus;
  expectPlain("empty queue");
  // 30 rows over 6 seconds, five to a second, inserted out of order.
  for (int i = 29; i >= 0; --i) {
    // Ten rows of each status. The id is padded to two digits so that its text order is its number
    // order; the newest 20 are then q-29 down to q-10.
    const S status = i % 3 == 0 ? S::pending : i % 3 == 1 ? S::synced : S::failed;
    put(QStringLiteral("q-%1").arg(i, 2, 10, QLatin1Char('0')), status, 1000 + i / 5);
  }
  expectPlain("after inserts");
  // Messages around the conflict pattern: LIKE ignores ASCII case and "_" is any one
  // character; a message alone is no conflict without the failed status.
  const std::pair<const char*, std::optional<QString>> messages[] = {
      {"q-02", QStringLiteral("CONFLICT_STOCK")},  {"q-05", QStringLiteral("conflict_stock")},
      {"q-08", QStringLiteral("CONFLICTX")},       {"q-11", QStringLiteral("CONFLICT")},
      {"q-14", QStringLiteral("STOCK_CONFLICT_")}, {"q-17", std::nullopt},
      {"q-20", QStringLiteral("Conflict_price")},
  };
  for (const auto& [id, message] : messages) {
    // Takes the number back out of the id, "q-02" giving 2, so the row keeps the creation second
    // it was inserted with. All seven ids leave remainder 2 by three and were failed already; four
    // of the messages match the pattern: q-02, q-05, q-08 and q-20.
    const int number = QString::fromLatin1(id).mid(2).toInt();
    put(QString::fromLatin1(id), S::failed, 1000 + number / 5, message);
  }
  put(QStringLiteral("q-01"), S::synced, 1000, QStringLiteral("CONFLICT_STOCK"));
  expectPlain("after error messages");
  // The message alone changes, then the status alone, and a conflict is retried.
  db_.executeUpdate("UPDATE pos_sync_queue SET error_message = 'CONFLICT_A' WHERE local_id = 'q-11'");
  // The message stays while the status leaves failed, so the row must drop out of both the failed
  // and the conflict count. The next line is the reverse: q-01 already has a matching message and
  // becomes a conflict by its status alone.
  db_.executeUpdate("UPDATE pos_sync_queue SET status = 'pending' WHERE local_id = 'q-02'");
  db_.executeUpdate("UPDATE pos_sync_queue SET status = 'failed' WHERE local_id = 'q-01'");
  expectPlain("after updates");
  // Newer rows, one of them in the newest second, and deletes across the statuses.
  put(QStringLiteral("q-99"), S::failed, 1005, QStringLiteral("CONFLICT_Z"));
  // Sorts last within second 1005, behind q-25, although it is written after it.
  put(QStringLiteral("q-00b"), S::pending, 1005);
  // Rows taken from the newest 20 must be made up for by older ones: the list now reaches down to
  // q-09.
  db_.executeUpdate("DELETE FROM pos_sync_queue WHERE local_id IN ('q-05', 'q-29', 'q-13', 'q-20')");
  expectPlain("after deletes");
  // The summary has to show the transaction's own uncommitted changes, with q-50 on top and no
  // synced rows, and then none of them.
  EXPECT_THROW(db_.transaction([&] {
    put(QStringLiteral("q-50"), S::failed, 2000, QStringLiteral("CONFLICT_B"));
    db_.executeUpdate("DELETE FROM pos_sync_queue WHERE status = 'synced'");
    expectPlain("inside the transaction");
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  expectPlain("after the rollback");
  {
    // Two separate commits. 'conflict-x' counts as a conflict because case is ignored and "_"
    // matches the hyphen; the second statement changes several rows at once.
    SQLite::Database other(StorvellaDatabase::pathIn(dir_.path()).toStdString(), SQLite::OPEN_READWRITE);
    other.exec(
        "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
        "created_at, "
        "error_message) VALUES ('q-x', 'create_customer', 'dev-x', '{}', 'failed', 3000, 'conflict-x')");
    other.exec("UPDATE pos_sync_queue SET status = 'synced' WHERE status = 'pending'");
  }
  expectPlain("after another connection's commit");
  // Shares second 3000 with q-x and must come before it, as the larger id.
  put(QStringLiteral("q-y"), S::pending, 3000);
  expectPlain("after a write following the other connection's commit");
  db_.execute("DELETE FROM pos_sync_queue");
  expectPlain("after emptying the queue");
}

// The summary only reads the file: another copy holding the write lock, with a commit
// of its own before that makes the counts be counted afresh, does not hold it up.
TEST_F(SyncSummaryTest, ReadsWhileAnotherConnectionHoldsTheWriteLock) {
  put(QStringLiteral("q-1"), LocalSyncStatus::failed, 1000, QStringLiteral("CONFLICT_STOCK"));
  expectPlain("before");
  SQLite::Database other(StorvellaDatabase::pathIn(dir_.path()).toStdString(), SQLite::OPEN_READWRITE);
  other.exec(
      "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
      "created_at) "
      "VALUES ('q-2', 'create_customer', 'dev-2', '{}', 'pending', 1001)");
  // Takes the write lock at once, before any write. The insert that follows stays uncommitted, so
  // db_ must go on seeing two rows until the COMMIT makes it three.
  other.exec("BEGIN IMMEDIATE");
  other.exec(
      "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
      "created_at) "
      "VALUES ('q-3', 'create_customer', 'dev-3', '{}', 'pending', 1002)");
  db_.execute("PRAGMA busy_timeout = 0");  // a wait for the lock fails at once
  expectPlain("while the other connection writes");
  EXPECT_EQ(reads_.loadSyncSummary(OfflineDatabaseState()).totalCount, 2);
  other.exec("COMMIT");
  expectPlain("after its commit");
  EXPECT_EQ(reads_.loadSyncSummary(OfflineDatabaseState()).totalCount, 3);
}

TEST_F(SyncSummaryTest, NewestRowsAreReadThroughTheCreationIndex) {
  const std::string plan = [this] {
    std::string details;
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step. The statement is spelled
    // out here, not taken from the repository, so the plan is that of this text.
    db_.query(
        "EXPLAIN QUERY PLAN SELECT local_id, operation_type, idempotency_key, payload_json, status, "
        "created_at, "
        "error_message FROM pos_sync_queue ORDER BY created_at DESC, local_id DESC LIMIT ?",
        {SqlValue(qint64{20})},
        [&details](const SQLite::Statement& row) { details += row.getColumn(3).getString() + "\n"; });
    return details;
  }();
  EXPECT_NE(plan.find("idx_pos_sync_queue_created"), std::string::npos) << plan;
}

}  // namespace
