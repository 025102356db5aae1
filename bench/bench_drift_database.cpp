// The typed table layer of the local database: a batch write of a catalogue, a
// look-up by key through the statement cache, and reading a whole table.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "core/offline/drift/storvella_database.h"

namespace {

// Builds one row whose key, name, barcode and timestamp all derive from the index, so index 7
// gives prod-7 and barcode 89017. The values are positional and must stay in the order fromRow
// expects.
PosProductsCompanion sampleProduct(qint64 index) {
  return PosProductsCompanion::fromRow(
      {QStringLiteral("prod-%1").arg(index), QStringLiteral("Product %1").arg(index),
       QStringLiteral("Grocery"), QStringLiteral("piece"), 40.0, 49.5, 120.0, 10.0, std::nullopt,
       std::nullopt, QStringLiteral("8901%1").arg(index), QStringLiteral("0902"), 5.0, std::nullopt,
       QStringLiteral("{}"), 0, DateTime::fromSeconds(1700000000 + index), QStringLiteral("pending")});
}

void fill(StorvellaDatabase& db, qint64 count) {
  QList<PosProductsCompanion> rows;
  rows.reserve(count);
  for (qint64 i = 0; i < count; ++i) rows.append(sampleProduct(i));
  db.posProducts().insertAll(rows);
}

void BM_BatchInsertProducts(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The directory is declared before the database, so the database is destroyed first and its
    // file is no longer in use when the directory is removed.
    QTemporaryDir dir;
    StorvellaDatabase db(StorvellaDatabase::pathIn(dir.path()));
    // A first statement runs while the clock is paused, so work done on first use is not counted
    // as insert time.
    db.queryValue("SELECT 1");
    state.ResumeTiming();
    fill(db, state.range(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchInsertProducts)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SelectProductByKey(benchmark::State& state) {
  QTemporaryDir dir;
  StorvellaDatabase db(StorvellaDatabase::pathIn(dir.path()));
  fill(db, 50000);
  qint64 i = 0;
  for (auto _ : state) {
    // The modulus keeps each key within the 50,000 filled rows: i = 50000 wraps to prod-0, so
    // every look-up finds a row.
    benchmark::DoNotOptimize(
        db.posProducts().selectSingleOrNull("local_id = ?", {QStringLiteral("prod-%1").arg(i++ % 50000)}));
  }
}
BENCHMARK(BM_SelectProductByKey);

void BM_ReadAllProducts(benchmark::State& state) {
  QTemporaryDir dir;
  StorvellaDatabase db(StorvellaDatabase::pathIn(dir.path()));
  fill(db, 50000);
  // Names sort as text, with Product 10 before Product 2, and the time includes that ordering.
  for (auto _ : state) benchmark::DoNotOptimize(db.posProducts().select({}, {}, "name, local_id"));
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ReadAllProducts)->Unit(benchmark::kMillisecond);

}  // namespace
