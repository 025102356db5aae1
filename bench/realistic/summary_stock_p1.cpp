// The sync summary and the stock list on the realistic business, through the facade.
#include <SQLiteCpp/Database.h>

#include "realistic_business.h"

namespace {

// Another copy's write: a commit by another connection, after which this connection's
// kept counts are counted afresh.
void commitFromAnotherConnection(RealisticBusiness& business) {
  SQLite::Database other(business.databasePath().toStdString(), SQLite::OPEN_READWRITE);
  other.exec(
      "UPDATE pos_sync_queue SET status = status WHERE rowid = (SELECT max(rowid) FROM pos_sync_queue)");
}

// The summary as the sync screen reads it again and again: counts kept, 20 rows read.
void BM_P1_SyncSummary(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  benchmark::DoNotOptimize(business->repository().loadSyncSummary());
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().loadSyncSummary());
}
BENCHMARK(BM_P1_SyncSummary)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first summary after another connection committed: the counts are built afresh.
void BM_P1_SyncSummaryAfterOtherCommit(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    commitFromAnotherConnection(*business);
    state.ResumeTiming();
    benchmark::DoNotOptimize(business->repository().loadSyncSummary());
  }
}
BENCHMARK(BM_P1_SyncSummaryAfterOtherCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole stock list, by name.
void BM_P1_StockListWhole(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().searchStockItems());
}
BENCHMARK(BM_P1_StockListWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first screenful of the stock list.
void BM_P1_StockListFirstScreen(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(business->repository().loadStockListPage(0, state.range(0)));
}
BENCHMARK(BM_P1_StockListFirstScreen)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
