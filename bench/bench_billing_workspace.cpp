// The billing counter's state on a large business (50,000 products, 5,000 customers,
// 500,000 invoices): the screen's opening load, one scan from the code to the line in the
// cart with the totals read, and the checkout of a five-line cart from the Save press to
// the emptied, reloaded cart (the preview left out). Each of these is one step on the UI
// thread; the "longest_ms" counter is the slowest iteration (target: under 100 ms). The
// caches are warmed first, as the root does while its loading screen shows.
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

#include "bench_business.h"
#include "features/billing/billing_workspace_state.h"
#include "ui_step_watch.h"

namespace {

OnboardingProfile profileOf(const OfflineDatabaseState& state) {
  OnboardingProfile profile;
  profile.businessTemplate = state.businessProfile.businessTemplate;
  profile.businessName = state.businessProfile.businessName;
  profile.ownerName = state.businessProfile.ownerName;
  profile.categoryLabel = QStringLiteral("Retail");
  return profile;
}

// The business after the start-up warm-up, as the shell finds it.
BenchBusiness& warmedBusiness() {
  static BenchBusiness& business = []() -> BenchBusiness& {
    BenchBusiness& b = BenchBusiness::instance();
    while (b.core->cacheWarmup.step()) {
    }
    return b;
  }();
  return business;
}

std::unique_ptr<BillingWorkspaceState> makeState(BenchBusiness& business) {
  auto state = std::make_unique<BillingWorkspaceState>(
      profileOf(business.generated.profiles),
      BillingWorkspaceState::Services{.repository = business.repository()});
  state->loadBillingData();
  return state;
}

QString barcodeOf(qint64 product) { return QStringLiteral("8901%1").arg(product, 8, 10, QLatin1Char('0')); }

// A product for each call, spread over the catalogue, never the same twice in a row.
qint64 nextProduct(const BusinessSize& size) {
  static qint64 n = 0;
  ++n;
  return (n * 7919) % size.products;
}

void BM_BillingOpen(benchmark::State& state) {
  BenchBusiness& business = warmedBusiness();
  LongestStep longest;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto opened = makeState(business);
    longest.add(clock.nsecsElapsed());
    benchmark::DoNotOptimize(opened->catalogItems().size());
  }
  state.counters["longest_ms"] = longest.milliseconds();
}
BENCHMARK(BM_BillingOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScanToCart(benchmark::State& state) {
  BenchBusiness& business = warmedBusiness();
  auto billing = makeState(business);
  LongestStep longest;
  int lines = 0;
  for (auto _ : state) {
    if (lines == 50) {
      state.PauseTiming();
      billing = makeState(business);
      lines = 0;
      state.ResumeTiming();
    }
    QElapsedTimer clock;
    clock.start();
    const bool added = billing->scanAndAdd(barcodeOf(nextProduct(business.size)));
    benchmark::DoNotOptimize(billing->total());
    benchmark::DoNotOptimize(billing->gstBreakdown().size());
    longest.add(clock.nsecsElapsed());
    if (!added) state.SkipWithError("scan found nothing");
    ++lines;
  }
  state.counters["longest_ms"] = longest.milliseconds();
}
BENCHMARK(BM_ScanToCart)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_CheckoutFiveLines(benchmark::State& state) {
  BenchBusiness& business = warmedBusiness();
  auto billing = makeState(business);
  LongestStep longest;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 5; ++i) billing->scanAndAdd(barcodeOf(nextProduct(business.size)));
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<void> saving = billing->saveInvoice();
    longest.add(clock.nsecsElapsed());
    if (!saving.isReady() || !billing->cart().isEmpty() || billing->errorText()) {
      state.SkipWithError("the save did not finish");
      break;
    }
  }
  state.counters["longest_ms"] = longest.milliseconds();
}
BENCHMARK(BM_CheckoutFiveLines)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
