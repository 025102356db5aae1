// The start-up warm-up of a new session on the realistic business, as the loading screen
// runs it (a step, then the event loop), with a scan and a five-line sale at the counter
// every tenth step: the longest step, and the longest scan and sale made while it runs.
#include <algorithm>
#include <chrono>
#include <ctime>

#include "realistic_business.h"

namespace {

enum class WarmupFigure { longestStep, longestSale, longestScan };

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// This thread's CPU time: on a loaded machine a step's wall time also counts the time the
// thread waited for a core.
double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_Realistic_Warmup(benchmark::State& state, WarmupFigure figure) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QStringList& codes = business->barcodes();
  qsizetype nextCode = 0;
  for (auto _ : state) {
    std::unique_ptr<RealisticCounter> session = business->openSession();
    double longestStep = 0;
    double longestStepCpu = 0;
    double longestSale = 0;
    double longestScan = 0;
    int steps = 0;
    const auto began = std::chrono::steady_clock::now();
    try {
      for (bool more = true; more; ++steps) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuMilliseconds();
        more = session->core().cacheWarmup.step();
        longestStep = std::max(longestStep, millisecondsSince(start));
        longestStepCpu = std::max(longestStepCpu, threadCpuMilliseconds() - startCpu);
        if (steps % 10 != 9) continue;
        const auto scanned = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            session->repository().findCatalogItemByScan(codes[nextCode++ % codes.size()]));
        longestScan = std::max(longestScan, millisecondsSince(scanned));
        const CreateLocalInvoiceInput sale = business->nextSale();
        const auto sold = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(session->repository().createLocalInvoice(sale));
        longestSale = std::max(longestSale, millisecondsSince(sold));
      }
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    state.counters["steps"] = steps;
    state.counters["total_s"] = millisecondsSince(began) / 1000;
    state.counters["longest_step_ms"] = longestStep;
    state.counters["longest_step_cpu_ms"] = longestStepCpu;
    state.counters["longest_sale_ms"] = longestSale;
    state.counters["longest_scan_ms"] = longestScan;
    const double reported = figure == WarmupFigure::longestStep   ? longestStep
                            : figure == WarmupFigure::longestSale ? longestSale
                                                                  : longestScan;
    state.SetIterationTime(reported / 1000);
  }
}
// Each iteration is a whole warm-up of many seconds: one is enough.
BENCHMARK_CAPTURE(BM_Realistic_Warmup, longest_step, WarmupFigure::longestStep)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Realistic_Warmup, longest_sale, WarmupFigure::longestSale)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Realistic_Warmup, longest_scan, WarmupFigure::longestScan)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
