#include "core/offline/drift/drift_sync_queue_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

#include "core/offline/drift/drift_record_mapping.h"

namespace drift_sync_queue {
namespace {

// What one row adds to each count, as SQL over the row `row` ("new" or "old"); the
// conflict test is the one the sync summary has always counted with.
struct Term {
  const char* column;
  const char* condition;
};
constexpr Term kTerms[] = {
    {"pending", "%1.status = 'pending'"},
    {"failed", "%1.status = 'failed'"},
    {"synced", "%1.status = 'synced'"},
    {"conflict", "%1.status = 'failed' AND %1.error_message LIKE 'CONFLICT_%'"},
};

std::string caseOf(const Term& term, const char* row) {
  QString condition = QString::fromLatin1(term.condition);
  condition.replace(QStringLiteral("%1"), QString::fromLatin1(row));
  return "(CASE WHEN " + condition.toStdString() + " THEN 1 ELSE 0 END)";
}

// "pending = pending + (CASE ...new...) - (CASE ...old...), ..." for the rows given.
std::string movedCounts(const char* added, const char* removed) {
  std::string sql;
  for (const Term& term : kTerms) {
    if (!sql.empty()) sql += ", ";
    sql += std::string(term.column) + " = " + term.column;
    if (added != nullptr) sql += " + " + caseOf(term, added);
    if (removed != nullptr) sql += " - " + caseOf(term, removed);
  }
  return sql;
}

// Every change reports the pending count and the sync screen shows all five counts, and
// counting a long queue walks millions of index entries. So the file keeps the counts in
// the one row of pos_sync_queue_counts, moved by permanent triggers on every insert,
// delete and status or error change of the queue, whichever connection or program
// writes it, and rolled back with the transaction that moved them: a read is one row,
// also right after another program's commit.
constexpr const char* kTriggers[] = {"pos_sync_queue_counts_insert", "pos_sync_queue_counts_delete",
                                     "pos_sync_queue_counts_update"};

// The counts of the queue as it stands, in the counts table's column order: the status
// counts from the status index alone, the conflicts from the failed rows only.
constexpr const char* kCountQueueSql =
    "SELECT coalesce(sum(n), 0), coalesce(sum(CASE WHEN status = 'pending' THEN n END), 0), "
    "coalesce(sum(CASE WHEN status = 'failed' THEN n END), 0), "
    "coalesce(sum(CASE WHEN status = 'synced' THEN n END), 0), "
    "(SELECT count(*) FROM main.pos_sync_queue WHERE status = 'failed' AND error_message LIKE 'CONFLICT_%') "
    "FROM (SELECT status, count(*) AS n FROM main.pos_sync_queue GROUP BY status)";

bool countsInstalled(SQLite::Database& database) {
  SQLite::Statement objects(database,
                            "SELECT count(*) FROM main.sqlite_master WHERE (type = 'table' AND name = "
                            "'pos_sync_queue_counts') OR (type = 'trigger' AND name IN (?, ?, ?))");
  for (int i = 0; i < 3; ++i) objects.bind(i + 1, kTriggers[i]);
  if (!objects.executeStep() || objects.getColumn(0).getInt() != 4) return false;
  return database.execAndGet("SELECT count(*) FROM main.pos_sync_queue_counts").getInt() == 1;
}

}  // namespace

bool countsNeedInstalling(SQLite::Database& database) { return !countsInstalled(database); }

void installCounts(SQLite::Database& database) {
  if (countsInstalled(database)) return;
  // Under the write lock, so no other program's queue write falls between the count and
  // the triggers that carry it on.
  database.exec("BEGIN IMMEDIATE");
  try {
    if (!countsInstalled(database)) {
      for (const char* trigger : kTriggers) database.exec(std::string("DROP TRIGGER IF EXISTS ") + trigger);
      database.exec(
          "CREATE TABLE IF NOT EXISTS pos_sync_queue_counts (id INTEGER PRIMARY KEY CHECK (id = 1), "
          "total INTEGER NOT NULL, pending INTEGER NOT NULL, failed INTEGER NOT NULL, "
          "synced INTEGER NOT NULL, conflict INTEGER NOT NULL)");
      database.exec("DELETE FROM pos_sync_queue_counts");
      database.exec(
          std::string("INSERT INTO pos_sync_queue_counts (total, pending, failed, synced, conflict) ") +
          kCountQueueSql);
      database.exec(
          "CREATE TRIGGER pos_sync_queue_counts_insert AFTER INSERT ON pos_sync_queue BEGIN "
          "UPDATE pos_sync_queue_counts SET total = total + 1, " +
          movedCounts("new", nullptr) + "; END");
      database.exec(
          "CREATE TRIGGER pos_sync_queue_counts_delete AFTER DELETE ON pos_sync_queue BEGIN "
          "UPDATE pos_sync_queue_counts SET total = total - 1, " +
          movedCounts(nullptr, "old") + "; END");
      database.exec(
          "CREATE TRIGGER pos_sync_queue_counts_update AFTER UPDATE OF status, error_message "
          "ON pos_sync_queue BEGIN UPDATE pos_sync_queue_counts SET " +
          movedCounts("new", "old") + "; END");
    }
    database.exec("COMMIT");
  } catch (...) {
    try {
      database.exec("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

void upsert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(item));
}

void insert(StorvellaDatabase& database, const LocalSyncQueueItem& item) {
  database.posSyncQueue().insert(drift_mapping::valueSet(item));
}

// The one row the triggers keep. A read-only connection on a file that no writing
// connection of this version has opened yet counts the queue itself.
Counts counts(DriftConnection& connection) {
  const auto read = [&connection](const char* sql) {
    std::optional<Counts> found;
    connection.query(sql, {}, [&found](const SQLite::Statement& row) {
      found = Counts{row.getColumn(0).getInt64(), row.getColumn(1).getInt64(), row.getColumn(2).getInt64(),
                     row.getColumn(3).getInt64(), row.getColumn(4).getInt64()};
    });
    return found.value_or(Counts{});
  };
  if (connection.readOnly() &&
      isSqlNull(connection.queryValue(
          "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'pos_sync_queue_counts'")))
    return read(kCountQueueSql);
  return read("SELECT total, pending, failed, synced, conflict FROM main.pos_sync_queue_counts");
}

qint64 pendingCount(DriftConnection& connection) { return counts(connection).pending; }

}  // namespace drift_sync_queue
