// What the screens' state costs: the facade's load over a large business (50,000
// products, 5,000 customers, 500,000 invoices with 1.5 million lines, their ledgers,
// payments and queue rows). STORVELLA_BENCH_SCALE=0.1 runs a tenth of it.

#include <benchmark/benchmark.h>

#include "bench_business.h"

namespace {

void BM_FacadeLoad(benchmark::State& state) {
  BenchBusiness& business = BenchBusiness::instance();
  OfflineRepository& repository = business.repository();
  qint64 records = 0;
  for (auto _ : state) {
    const std::optional<OfflineDatabaseState> loaded = repository.load();
    records = LegacyToDriftMigrationService::entityCount(*loaded);
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["table_rows"] = static_cast<double>(business.generated.rows);
  state.counters["generate_s"] = business.generated.seconds;
  state.counters["rss_after_generate_MiB"] = business.residentAfterGenerationMiB;
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_FacadeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
