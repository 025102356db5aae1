// The credit screen's list of customers with what each owes.
#include "realistic_business.h"

namespace {

void BM_Realistic_CreditList(benchmark::State& state, CallMoment moment) {
  qsizetype rows = 0;
  measureAt(state, moment,
            [&](RealisticCounter& counter) { rows = counter.repository().searchCustomerCredits().size(); });
  state.counters["rows"] = double(rows);
}
BENCHMARK_CAPTURE(BM_Realistic_CreditList, first_of_session, CallMoment::firstOfSession)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CreditList, warm, CallMoment::warm)->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CreditList, after_another_commit, CallMoment::afterAnotherCommit)
    ->Apply(realisticTiming);

}  // namespace
