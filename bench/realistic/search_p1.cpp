// The billing screen's catalogue search on the realistic business, per keystroke, through
// the facade: a common word, a rare one, one without a hit, the blank query, a word typed
// letter by letter, and the first search of a session (the connection's index is read).
#include "realistic_business.h"

#include "core/offline/drift/drift_billing_read_repository.h"

namespace {

void BM_Realistic_Search(benchmark::State& state, const char* query) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QString q = QString::fromUtf8(query);
  std::size_t rows = 0;
  for (auto _ : state) {
    const QList<BillingCatalogItem> items = business->repository().searchCatalogItems(q);
    rows = static_cast<std::size_t>(items.size());
    benchmark::DoNotOptimize(items);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(BM_Realistic_Search, common_ri, "ri")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Realistic_Search, rare_saffron, "saffron")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Realistic_Search, none_qzx, "qzx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Realistic_Search, blank, "")->Unit(benchmark::kMillisecond);

// "s", "sa", ... "saffron" and "k", "ka", ... "kashmiri": the time per keystroke.
void BM_Realistic_SearchTypedPrefixes(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const QStringList words = {QStringLiteral("saffron"), QStringLiteral("kashmiri")};
  double keys = 0;
  for (auto _ : state) {
    for (const QString& word : words) {
      for (qsizetype n = 1; n <= word.size(); ++n) {
        benchmark::DoNotOptimize(business->repository().searchCatalogItems(word.left(n)));
        ++keys;
      }
    }
  }
  state.counters["per_key"] =
      benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Realistic_SearchTypedPrefixes)->Unit(benchmark::kMillisecond);

// A search right after this connection renamed a product: the renamed row is read again.
void BM_Realistic_SearchAfterRename(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  StorvellaDatabase& db = business->database();
  const SqlValue id = db.queryValue("SELECT local_id FROM pos_products ORDER BY name LIMIT 1 OFFSET 777");
  const SqlValue name = db.queryValue("SELECT name FROM pos_products WHERE local_id = ?", {id});
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?",
                     {std::get<QString>(name) + QStringLiteral(" Saffron %1").arg(round++ % 2), id});
    state.ResumeTiming();
    benchmark::DoNotOptimize(business->repository().searchCatalogItems(QStringLiteral("saffron")));
  }
  db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?", {name, id});
}
BENCHMARK(BM_Realistic_SearchAfterRename)->Unit(benchmark::kMillisecond);

// A search right after a sale: the sale writes its products' whole rows back with only the
// stock changed, which marks them for the index (here one product, as a statement).
void BM_Realistic_SearchAfterSaleWrite(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  StorvellaDatabase& db = business->database();
  const SqlValue id = db.queryValue("SELECT local_id FROM pos_products ORDER BY name LIMIT 1 OFFSET 777");
  for (auto _ : state) {
    state.PauseTiming();
    db.executeUpdate(
        "UPDATE pos_products SET name = name, category = category, unit = unit, "
        "template_fields_json = template_fields_json, current_stock = current_stock - 1 WHERE local_id = ?",
        {id});
    state.ResumeTiming();
    benchmark::DoNotOptimize(business->repository().searchCatalogItems(QStringLiteral("saffron")));
  }
}
BENCHMARK(BM_Realistic_SearchAfterSaleWrite)->Unit(benchmark::kMillisecond);

// The first search of a session: a new connection to the file reads the whole index (as
// does any search after another connection's commit).
void BM_Realistic_SearchFirstOfSession(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto database = std::make_unique<StorvellaDatabase>(business->databasePath());
    database->queryValue("SELECT 1");
    DriftBillingReadRepository read(*database);
    state.ResumeTiming();
    benchmark::DoNotOptimize(read.searchProductCatalogItems(QStringLiteral("saffron")));
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Realistic_SearchFirstOfSession)->Unit(benchmark::kMillisecond);

}  // namespace
