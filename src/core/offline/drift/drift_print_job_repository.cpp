#include "core/offline/drift/drift_print_job_repository.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

#define PRINT_JOB_COLUMNS                                                                            \
  "SELECT local_id, invoice_local_id, invoice_number, printer_type, printer_name, printer_address, " \
  "receipt_text, status, retry_count, created_at, last_attempt_at, completed_at, error_message "     \
  "FROM pos_print_jobs "

constexpr const char* jobsOfInvoiceSql =
    PRINT_JOB_COLUMNS "WHERE invoice_local_id = ? ORDER BY created_at DESC, local_id DESC";
constexpr const char* dispatchableJobsSql =
    PRINT_JOB_COLUMNS "WHERE status IN (?, ?) ORDER BY created_at, local_id";
constexpr const char* recentJobsSql = PRINT_JOB_COLUMNS "ORDER BY created_at DESC, local_id DESC LIMIT ?";

#undef PRINT_JOB_COLUMNS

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
  const QList<LocalPrintJob> copy = jobs;
  if (copy.isEmpty()) return;
  database_.transaction([&] {
    for (const LocalPrintJob& job : copy) {
      database_.executeUpdate(drift_mapping::printJobUpsertSql, drift_mapping::printJobParams(job));
    }
  });
}

QList<LocalPrintJob> DriftPrintJobRepository::loadDispatchableJobs(bool includeFailed) {
  const QString pending = statusName(LocalSyncStatus::pending);
  const QString second = includeFailed ? statusName(LocalSyncStatus::failed) : pending;
  QList<LocalPrintJob> jobs;
  database_.query(dispatchableJobsSql, {pending, second},
                  [&](const SQLite::Statement& row) { jobs.append(drift_mapping::readPrintJob(row)); });
  return jobs;
}

QList<LocalPrintJob> DriftPrintJobRepository::loadRecentPrintJobs(int limit) {
  QList<LocalPrintJob> jobs;
  database_.query(recentJobsSql, {qint64{limit}},
                  [&](const SQLite::Statement& row) { jobs.append(drift_mapping::readPrintJob(row)); });
  return jobs;
}

DriftPrintJobRepository::StatusCounts DriftPrintJobRepository::countPrintJobsByStatus() {
  StatusCounts counts;
  database_.query(countsByStatusSql, {}, [&](const SQLite::Statement& row) {
    const qint64 count = row.getColumn(1).getInt64();
    switch (drift_mapping::readSyncStatus(readSqlText(row.getColumn(0)))) {
      case LocalSyncStatus::pending: counts.pending += count; break;
      case LocalSyncStatus::failed: counts.failed += count; break;
      case LocalSyncStatus::synced: counts.synced += count; break;
    }
  });
  return counts;
}

qint64 DriftPrintJobRepository::pendingPrintJobCount() {
  return std::get<qint64>(database_.queryValue(countWithStatusSql, {statusName(LocalSyncStatus::pending)}));
}
