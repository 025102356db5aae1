// The stock screen's list of every product. The facade offers no first page of it, so
// the first screenful costs what the whole list costs.
#include "realistic_business.h"

namespace {

void BM_Realistic_StockList_Whole(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  qsizetype rows = 0;
  for (auto _ : state) rows = business->repository().searchStockItems().size();
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Realistic_StockList_Whole)->Apply(realisticTiming);

}  // namespace
