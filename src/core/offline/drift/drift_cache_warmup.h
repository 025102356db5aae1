#pragma once

#include <chrono>

#include "core/offline/drift/drift_customer_credit.h"
#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_report_cache.h"

class StorvellaDatabase;
class WorkSlice;

// Builds the connection's caches while the loading screen shows, a slice at a time, so
// no step holds the UI thread for long: the pending sync count, the customers' purchase
// totals and how long each has owed, the billing searches' indexes (so the first keystroke finds them built),
// then the dashboard's report cache (by far the largest). Each step runs in a transaction of its own on the
// connection whose temporary triggers keep the caches, and returns whether work remains; the caller runs the
// next step from the event loop. A step that returns false found every cache current; a later step checks
// them again.
//
// Writes between steps are safe: a cache stays marked as not built until its last step,
// and a change it cannot follow makes it start again (see each cache's Build). A report,
// search or credit list read before the warm-up ends builds what is missing itself.
class DriftCacheWarmup {
 public:
  // Half the longest step allowed (50 ms): a row that runs past the end of its slice, or a
  // loaded machine, must not take a step over.
  static constexpr std::chrono::milliseconds defaultSlice{25};

  explicit DriftCacheWarmup(StorvellaDatabase& database);

  // One slice of at most `time` (a step always gets at least one row done).
  bool step(std::chrono::nanoseconds time = defaultSlice);
  // One slice bounded by `slice`, for callers that bound it by rows.
  bool step(WorkSlice& slice);

 private:
  StorvellaDatabase& database_;
  drift_customer_purchases::Build customerPurchases_;
  drift_customer_credit::Build customerCredit_;
  drift_report_cache::Build reports_;
};
