// Opening the realistic business: a new session up to the shell's first read, and that
// read on a warm connection.
#include "realistic_business.h"

namespace {

void BM_Realistic_ShellSnapshot(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().loadShellSnapshot());
}
BENCHMARK(BM_Realistic_ShellSnapshot)->Apply(realisticTiming);

// A new connection on the file, opened by the shell's first read (the program's start,
// without the legacy store's first-run steps).
void BM_Realistic_SessionStart(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) {
    std::unique_ptr<RealisticCounter> session = business->openSession();
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Realistic_SessionStart)->Apply(realisticTiming);

}  // namespace
