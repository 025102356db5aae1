// The connection caches warmed in slices on a large business (50,000 products, 500,000
// invoices of three lines each), as the loading screen warms them on a new connection:
// the time of the whole warm-up and its number of slices, the longest slice and the
// slices over 100 ms of every iteration (target: none, with the default 50 ms slices),
// then the first dashboard report over 30 days and the first credit list, which should
// find everything built.
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "bench_business.h"
#include "core/offline/drift/drift_cache_warmup.h"

namespace {

double millisecondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

void BM_CacheWarmupInSlices(benchmark::State& state) {
  BenchBusiness& business = BenchBusiness::instance();
  StorvellaDatabase& db = *business.database;
  // A shop's database at rest has its write-ahead log folded back into the file.
  db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  const DateTime end =
      DateTime::fromSeconds(std::get<qint64>(db.queryValue("SELECT max(created_at) FROM pos_invoices")) + 1);
  const OfflineDatabaseState profiles = business.store->load().value_or(OfflineDatabaseState{});
  double longest = 0, longestAt = 0, slices = 0, over100 = 0, firstReport = 0, firstCredits = 0;
  for (auto _ : state) {
    StorvellaDatabase connection(StorvellaDatabase::pathIn(business.dir.path()));
    DriftCacheWarmup warmup(connection);
    QElapsedTimer whole;
    whole.start();
    slices = 0;
    for (bool more = true; more;) {
      QElapsedTimer slice;
      slice.start();
      more = warmup.step();
      const double took = millisecondsOf(slice);
      ++slices;
      if (took > longest) {  // over every iteration
        longest = took;
        longestAt = slices;
      }
      if (took > 100) ++over100;
    }
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);

    QElapsedTimer timer;
    timer.start();
    DriftReportsReadRepository reports(connection);
    benchmark::DoNotOptimize(reports.loadDashboardReport(profiles, end.addDays(-30), end));
    firstReport = millisecondsOf(timer);
    timer.restart();
    DriftCustomerReadRepository customers(connection);
    benchmark::DoNotOptimize(customers.searchCustomerCredits());
    firstCredits = millisecondsOf(timer);
  }
  state.counters["longest_slice_ms"] = longest;
  state.counters["longest_slice_number"] = longestAt;
  state.counters["slices"] = slices;
  state.counters["slices_over_100ms"] = over100;
  state.counters["first_report_30d_ms"] = firstReport;
  state.counters["first_credit_list_ms"] = firstCredits;
}
BENCHMARK(BM_CacheWarmupInSlices)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
