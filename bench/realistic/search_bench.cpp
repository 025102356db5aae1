// The billing screen's catalogue search per keystroke (a common fragment, a rare word,
// a word no product has, the blank box) and the scanner's lookup, hit and miss.
#include <algorithm>
#include <chrono>

#include "realistic_business.h"

namespace {

void BM_Realistic_CatalogueSearch(benchmark::State& state, const char* query) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QString text = QString::fromUtf8(query);
  qsizetype found = 0;
  for (auto _ : state) found = business->repository().searchCatalogItems(text).size();
  state.counters["rows"] = double(found);
}
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, common_ri, "ri")->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, rare_saffron, "saffron")->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, none_qzx, "qzx")->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, blank, "")->Apply(realisticTiming);
// What a cashier may type with LIKE's wildcards in it: one that matches, one that matches
// nothing (every row is tried).
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, wildcard_sa_fron, "sa_fron")->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearch, wildcard_none_q_z, "q%z_x")->Apply(realisticTiming);

// The first keystroke of a session once the loading screen's warm-up has run, and the
// first on a warm counter after another program on the file sold something.
void BM_Realistic_CatalogueSearchMoment(benchmark::State& state, CallMoment moment) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QString query = QStringLiteral("saffron");
  if (moment == CallMoment::afterAnotherCommit) business->repository().searchCatalogItems(query);
  double longestSlice = 0;
  double longestBeforeIndex = 0;  // slices until the search index is built
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<RealisticCounter> session;
    if (moment == CallMoment::firstOfSession) {
      session = business->openSession();
      // The warm-up's slices, the search index's among them, each stay well under 100 ms.
      for (bool more = true; more;) {
        const bool indexBuilt = session->database().productSearchIndex().dataVersion().has_value();
        const auto start = std::chrono::steady_clock::now();
        more = session->core().cacheWarmup.step();
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longestSlice = std::max(longestSlice, took);
        if (!indexBuilt) longestBeforeIndex = std::max(longestBeforeIndex, took);
      }
    } else {
      try {
        business->saleFromAnotherConnection();
      } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        break;
      }
    }
    RealisticCounter& counter = session ? *session : business->counter();
    state.ResumeTiming();
    benchmark::DoNotOptimize(counter.repository().searchCatalogItems(query));
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  if (moment == CallMoment::firstOfSession) {
    state.counters["longest_warmup_slice_ms"] = longestSlice;
    state.counters["longest_slice_to_index_ms"] = longestBeforeIndex;
  }
}
// A session's warm-up takes seconds, outside the measured time: a few sessions are enough.
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearchMoment, first_after_warmup, CallMoment::firstOfSession)
    ->Apply(realisticTiming)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Realistic_CatalogueSearchMoment, after_another_commit, CallMoment::afterAnotherCommit)
    ->Apply(realisticTiming)
    ->Iterations(20);

void BM_Realistic_Scan(benchmark::State& state, bool hit) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QStringList& codes = business->barcodes();
  const QString miss = QStringLiteral("4006381333931");
  qsizetype next = 0;
  for (auto _ : state) {
    const QString& code = hit ? codes[next++ % codes.size()] : miss;
    benchmark::DoNotOptimize(business->repository().findCatalogItemByScan(code));
  }
}
BENCHMARK_CAPTURE(BM_Realistic_Scan, hit, true)->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_Scan, miss, false)->Apply(realisticTiming);

}  // namespace
