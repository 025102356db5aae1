// The whole-state load kept for backup and export: every record of every table. Its peak
// memory is measured in a fresh process by realistic_mem.
#include "realistic_business.h"

namespace {

void BM_Realistic_WholeStateLoad(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) {
    std::optional<OfflineDatabaseState> loaded = business->repository().load();
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Realistic_WholeStateLoad)->Apply(realisticTiming)->Iterations(1);

}  // namespace
