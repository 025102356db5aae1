// The stock screen's reads: the first screenful it shows at once and the list of every
// product it reads behind it.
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

void BM_Realistic_StockList_FirstPage(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  qsizetype rows = 0;
  for (auto _ : state) rows = business->repository().loadStockListPage(0, 50).size();
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Realistic_StockList_FirstPage)->Apply(realisticTiming);

}  // namespace
