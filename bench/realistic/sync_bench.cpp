// The sync screen's summary (newest rows and the counts of the queue) and the pending
// count every write returns.
#include "realistic_business.h"

namespace {

void BM_Realistic_SyncSummary(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().loadSyncSummary());
}
BENCHMARK(BM_Realistic_SyncSummary)->Apply(realisticTiming);

void BM_Realistic_PendingCount(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->core().billingWrite.pendingSyncCount());
}
BENCHMARK(BM_Realistic_PendingCount)->Apply(realisticTiming);

}  // namespace
