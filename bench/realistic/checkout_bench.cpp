// The sale at the counter on the realistic business: five product lines, cash, the
// walk-in customer, popular products as often as they sell; and the invoice number the
// sale takes.
#include "realistic_business.h"

#include "core/offline/offline_store.h"

namespace {

void BM_Realistic_Checkout_FiveLines(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    const CreateLocalInvoiceInput sale = business->nextSale();
    state.ResumeTiming();
    try {
      benchmark::DoNotOptimize(business->repository().createLocalInvoice(sale));
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
}
BENCHMARK(BM_Realistic_Checkout_FiveLines)->Apply(realisticTiming);

void BM_Realistic_NextInvoiceNumber(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const OfflineDatabaseState stored = requireProfiles(business->counter().store());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        business->core().billingWrite.nextInvoiceNumber(stored, business->clock().now()));
  }
}
BENCHMARK(BM_Realistic_NextInvoiceNumber)->Apply(realisticTiming);

}  // namespace
