#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "core/offline/local_records.h"

class StorvellaDatabase;

// The store of receipt print jobs in pos_print_jobs (times in milliseconds).
class DriftPrintJobRepository {
 public:
  // The queue as the hardware screen sums it up: jobs by status (a name this system
  // never writes counts as pending) and the newest jobs, newest first (same
  // millisecond: local id descending).
  struct QueueSnapshot {
    qint64 pending = 0;
    qint64 failed = 0;
    qint64 synced = 0;
    QList<LocalPrintJob> recentJobs;
  };

  explicit DriftPrintJobRepository(StorvellaDatabase& database) : database_(database) {}

  // Every stored job, oldest first (same millisecond: by local id).
  QList<LocalPrintJob> loadPrintJobs();
  // One invoice's jobs, newest first.
  QList<LocalPrintJob> loadPrintJobsForInvoice(const QString& invoiceLocalId);
  // Inserts each job or replaces the stored one with its local id, all in one
  // transaction; an empty list writes nothing.
  void upsertPrintJobs(const QList<LocalPrintJob>& jobs);
  // Adds the job that `jobAt` builds for the first time from `from` on whose id no
  // stored job has, so a new job never replaces one; returns it.
  LocalPrintJob insertNewPrintJob(const DateTime& from,
                                  const std::function<LocalPrintJob(const DateTime&)>& jobAt);

  // What a dispatch run sends: the pending jobs (with `includeFailed`, the failed ones
  // too), oldest first, through the status index rather than the whole table.
  QList<LocalPrintJob> loadDispatchableJobs(bool includeFailed);
  // Counts every job but reads only the `recentLimit` newest of each status through the
  // status index, so its cost does not grow with the print history.
  QueueSnapshot loadQueueSnapshot(int recentLimit);
  qint64 pendingPrintJobCount();

 private:
  StorvellaDatabase& database_;
};
