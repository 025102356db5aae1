/*
 * Stores receipt print jobs in one table and reads them back in the orders its callers need:
 * newest first for history, oldest first for sending. The queries end with local_id as a
 * tie-breaker, so jobs of the same millisecond have a fixed order. Writing either upserts given
 * jobs or adds a new one under an id checked as free in the same transaction. The queue summary
 * combines a count by status with short reads of the newest jobs.
 */
#include "core/offline/drift/drift_print_job_repository.h"

#include <algorithm>

#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// A macro so that the compiler can join it with each query's ending into one literal. The space
// after the table name is needed, as WHERE or ORDER follows directly.
#define PRINT_JOB_COLUMNS                                                                            \
  "SELECT local_id, invoice_local_id, invoice_number, printer_type, printer_name, printer_address, " \
  "receipt_text, status, retry_count, created_at, last_attempt_at, completed_at, error_message "     \
  "FROM pos_print_jobs "

constexpr const char* jobsOfInvoiceSql =
    PRINT_JOB_COLUMNS "WHERE invoice_local_id = ? ORDER BY created_at DESC, local_id DESC";
// Always takes two statuses; loadDispatchableJobs passes pending twice when failed jobs are not
// wanted.
constexpr const char* dispatchableJobsSql =
    PRINT_JOB_COLUMNS "WHERE status IN (?, ?) ORDER BY created_at, local_id";
constexpr const char* recentJobsSql = PRINT_JOB_COLUMNS "ORDER BY created_at DESC, local_id DESC LIMIT ?";
constexpr const char* recentJobsWithStatusSql =
    PRINT_JOB_COLUMNS "WHERE status = ? ORDER BY created_at DESC, local_id DESC LIMIT ?";

#undef PRINT_JOB_COLUMNS

// A status without jobs yields no row at all, so the snapshot's counters have to start at 0.
constexpr const char* countsByStatusSql = "SELECT status, count(*) FROM pos_print_jobs GROUP BY status";
constexpr const char* countWithStatusSql = "SELECT count(*) FROM pos_print_jobs WHERE status = ?";

QString statusName(LocalSyncStatus status) { return drift_mapping::syncStatusName(status); }

}  // namespace

QList<LocalPrintJob> DriftPrintJobRepository::loadPrintJobs() {
  QList<LocalPrintJob> jobs;
  database_.query(drift_mapping::selectPrintJobsSql, {},
                  [&](const SQLite::Statement& row) { jobs.append(drift_mapping::readPrintJob(row)); });
  return jobs;
}

QList<LocalPrintJob> DriftPrintJobRepository::loadPrintJobsForInvoice(const QString& invoiceLocalId) {
  QList<LocalPrintJob> jobs;
  database_.query(jobsOfInvoiceSql, {invoiceLocalId},
                  [&](const SQLite::Statement& row) { jobs.append(drift_mapping::readPrintJob(row)); });
  return jobs;
}

void DriftPrintJobRepository::upsertPrintJobs(const QList<LocalPrintJob>& jobs) {
  // QList shares its data until one side changes, so this costs little and keeps the loop on its
  // own list even if the caller's is altered meanwhile.
  const QList<LocalPrintJob> copy = jobs;
  if (copy.isEmpty()) return;
  database_.transaction([&] {
    for (const LocalPrintJob& job : copy) {
      database_.executeUpdate(drift_mapping::printJobUpsertSql, drift_mapping::printJobParams(job));
    }
  });
}

LocalPrintJob DriftPrintJobRepository::insertNewPrintJob(
    const DateTime& from, const std::function<LocalPrintJob(const DateTime&)>& jobAt) {
  // The shared statement without its conflict clause: a taken id fails instead of replacing.
  static const std::string insertSql = [] {
    // The cut depends on this exact spelling. If the shared statement stopped containing it, find
    // would return npos, substr would keep the whole text and a taken id would replace a job
    // again.
    const std::string upsert = drift_mapping::printJobUpsertSql;
    return upsert.substr(0, upsert.find(" ON CONFLICT"));
  }();
  LocalPrintJob job;
  database_.transaction([&] {
    // jobAt may run several times, so it should only build the job, and its id must depend on t or
    // a taken id would never give way to a free one.
    drift_ids::firstFreeTime(database_, from, [&](const DateTime& t) {
      job = jobAt(t);
      return QList<drift_ids::NewRow>{{"pos_print_jobs", job.localId}};
    });
    database_.executeUpdate(insertSql, drift_mapping::printJobParams(job));
  });
  return job;
}

QList<LocalPrintJob> DriftPrintJobRepository::loadDispatchableJobs(bool includeFailed) {
  const QString pending = statusName(LocalSyncStatus::pending);
  const QString second = includeFailed ? statusName(LocalSyncStatus::failed) : pending;
  QList<LocalPrintJob> jobs;
  database_.query(dispatchableJobsSql, {pending, second},
                  [&](const SQLite::Statement& row) { jobs.append(drift_mapping::readPrintJob(row)); });
  return jobs;
}

DriftPrintJobRepository::QueueSnapshot DriftPrintJobRepository::loadQueueSnapshot(int recentLimit) {
  QueueSnapshot snapshot;
  bool otherNames = false;
  database_.query(countsByStatusSql, {}, [&](const SQLite::Statement& row) {
    const QString name = readSqlText(row.getColumn(0));
    const qint64 count = row.getColumn(1).getInt64();
    // Turns the name into a status and back: "pending" survives, while an unknown name is read as
    // pending, comes back different and sets the flag.
    otherNames = otherNames || name != drift_mapping::syncStatusName(drift_mapping::readSyncStatus(name));
    switch (drift_mapping::readSyncStatus(name)) {
      // Added rather than assigned, because unknown names form groups of their own that land here
      // too.
      case LocalSyncStatus::pending: snapshot.pending += count; break;
      case LocalSyncStatus::failed: snapshot.failed += count; break;
      case LocalSyncStatus::synced: snapshot.synced += count; break;
    }
  });

  const auto append = [&](const SQLite::Statement& row) {
    snapshot.recentJobs.append(drift_mapping::readPrintJob(row));
  };
  if (otherNames) {
    // Rows this system never wrote: no status range covers them, so read by time alone.
    database_.query(recentJobsSql, {qint64{recentLimit}}, append);
    return snapshot;
  }
  // The newest of each status, merged: a few index ranges instead of a sort of the table.
  for (const LocalSyncStatus status :
       {LocalSyncStatus::pending, LocalSyncStatus::synced, LocalSyncStatus::failed}) {
    // Each status needs the full limit, since the newest jobs may all share one. With a limit of
    // 20, up to 60 rows are read and 20 kept.
    database_.query(recentJobsWithStatusSql, {statusName(status), qint64{recentLimit}}, append);
  }
  // The rows arrive as three sorted runs, so the order of the SQL is applied again across them:
  // time descending, then local id descending.
  std::sort(snapshot.recentJobs.begin(), snapshot.recentJobs.end(),
            [](const LocalPrintJob& a, const LocalPrintJob& b) {
              const qint64 am = a.createdAt.millisecondsSinceEpoch();
              const qint64 bm = b.createdAt.millisecondsSinceEpoch();
              return am != bm ? am > bm : a.localId > b.localId;
            });
  // Guarded because resize would otherwise lengthen a short list with empty jobs.
  if (snapshot.recentJobs.size() > recentLimit) snapshot.recentJobs.resize(recentLimit);
  return snapshot;
}

qint64 DriftPrintJobRepository::pendingPrintJobCount() {
  // count(*) gives one integer row even for an empty table, so the get finds a qint64.
  return std::get<qint64>(database_.queryValue(countWithStatusSql, {statusName(LocalSyncStatus::pending)}));
}
