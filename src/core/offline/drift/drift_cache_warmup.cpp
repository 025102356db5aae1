#include "core/offline/drift/drift_cache_warmup.h"

#include <stdexcept>

#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/drift/work_slice.h"

DriftCacheWarmup::DriftCacheWarmup(StorvellaDatabase& database)
    : database_(database), customerPurchases_(database), customerCredit_(database), reports_(database) {}

bool DriftCacheWarmup::step(std::chrono::nanoseconds time) {
  WorkSlice slice(time);
  return step(slice);
}

bool DriftCacheWarmup::step(WorkSlice& slice) {
  // A step inside another transaction could be rolled back after it returned, leaving
  // a build's memory ahead of its tables.
  if (database_.inTransaction()) throw std::logic_error("The cache warm-up runs outside any transaction.");
  // Every step looks at every cache (a current one costs a few small reads), so the last
  // step finds all of them current at once, even after another connection's commit.
  // A read: the steps write only the connection's temporary tables, so the warm-up never
  // holds the file's write lock.
  return database_.readTransaction([&] {
    drift_sync_queue::pendingCount(database_);
    slice.spend();
    return customerPurchases_.step(slice) || customerCredit_.step(slice) ||
           database_.productSearchIndex().warm(slice) || database_.serviceSearchIndex().warm(slice) ||
           reports_.step(slice);
  });
}
