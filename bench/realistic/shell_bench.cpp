// Smoke benchmark of the realistic business: opening it and reading the shell snapshot.
#include "realistic_business.h"

namespace {

void BM_Realistic_ShellSnapshot(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().loadShellSnapshot());
}
BENCHMARK(BM_Realistic_ShellSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
