// The stock area on a large business (50,000 products, 500,000 invoices and their queue
// rows): each operation beside the bare statements it must run, issued directly.
// Targets: an edit and an adjustment at most 5 ms, the stock list at most 150 ms, the
// barcode check and the scan look-up about 1 ms. STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/drift/drift_barcode_lookup.h"
#include "core/offline/drift/drift_inventory_read_repository.h"
#include "core/offline/drift/drift_inventory_write_repository.h"
#include "core/offline/repositories/inventory_repository.h"

namespace {

struct Inventory {
  BenchBusiness& business = BenchBusiness::instance();
  StorvellaDatabase& db = *business.database;
  DriftInventoryReadRepository read{db};
  DriftInventoryWriteRepository write{db};
  InventoryRepository repository{*business.store, read, write};
  qint64 products = BusinessSize::fromEnvironment().products;

  // A shop's database at rest has its write-ahead log folded back into the file; the
  // generator's one large transaction leaves it all in the log.
  Inventory() { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); }

  QString productId(qint64 i) const { return QStringLiteral("prod-%1").arg(i % products); }
  QString barcode(qint64 i) const {
    return QStringLiteral("8901%1").arg(i % products, 8, 10, QLatin1Char('0'));
  }
};

Inventory& inventory() {
  static Inventory instance;
  return instance;
}

constexpr const char* plainBarcodeSql =
    "SELECT local_id FROM pos_products WHERE lower(coalesce(barcode, '')) = ? AND local_id != ? LIMIT 1";
constexpr const char* plainScanSql =
    "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "
    "gst_rate, "
    "current_stock, low_stock_alert, barcode, image_path, template_fields_json, sync_status FROM "
    "pos_products "
    "WHERE lower(coalesce(barcode, '')) = ? LIMIT 1";
constexpr const char* scanByIdSql =
    "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "
    "gst_rate, "
    "current_stock, low_stock_alert, barcode, image_path, template_fields_json, sync_status FROM "
    "pos_products "
    "WHERE local_id = ? LIMIT 1";
constexpr const char* pendingCountSql =
    "SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'";

UpdateProductInput editOf(const Inventory& inv, qint64 i) {
  return {.productLocalId = inv.productId(i),
          .name = QStringLiteral("Product %1").arg(i % inv.products, 6, 10, QLatin1Char('0')),
          .category = "Grocery",
          .barcode = inv.barcode(i),
          .unit = "piece",
          .salePrice = 10.0 + i % 7,
          .purchasePrice = 8,
          .gstRate = 5,
          .minimumStock = 5};
}

void BM_UpdateProduct(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(inv.repository.updateProduct(editOf(inv, i++ * 7919)));
}
BENCHMARK(BM_UpdateProduct)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_AdjustStock(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    const qint64 n = i++;
    benchmark::DoNotOptimize(
        inv.repository.adjustStock({inv.productId(n / 2 * 7919), n % 2 == 0 ? 1.0 : -1.0, QString()}));
  }
}
BENCHMARK(BM_AdjustStock)->Unit(benchmark::kMillisecond)->Iterations(200);

// The commit of one small change on its own (the disk's share of every write).
void BM_BareSmallCommit(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    inv.db.transaction([&] {
      inv.db.executeUpdate("UPDATE pos_products SET updated_at = ? WHERE local_id = ?",
                           {qint64{1700000000} + i, inv.productId(i * 7919)});
    });
    ++i;
  }
}
BENCHMARK(BM_BareSmallCommit)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BarePendingCount(benchmark::State& state) {
  Inventory& inv = inventory();
  for (auto _ : state) benchmark::DoNotOptimize(inv.db.queryValue(pendingCountSql));
}
BENCHMARK(BM_BarePendingCount)->Unit(benchmark::kMillisecond);

void BM_StockList(benchmark::State& state) {
  Inventory& inv = inventory();
  qsizetype rows = 0;
  for (auto _ : state) rows = inv.repository.searchStockItems().size();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StockList)->Unit(benchmark::kMillisecond)->Iterations(10);

// The stock list's statement stepped through without building a single row.
void BM_BareStockListSelect(benchmark::State& state) {
  Inventory& inv = inventory();
  for (auto _ : state) {
    qint64 rows = 0;
    inv.db.query(
        "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "
        "gst_rate, "
        "current_stock, low_stock_alert, barcode, image_path, template_fields_json, sync_status FROM "
        "pos_products "
        "ORDER BY name, local_id",
        {}, [&](const SQLite::Statement&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_BareStockListSelect)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BarcodeCheckIndexed(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drift_barcode::findProductWithBarcode(inv.db, inv.barcode(i * 7919), "prod-x"));
    ++i;
  }
}
BENCHMARK(BM_BarcodeCheckIndexed)->Unit(benchmark::kMicrosecond);

// A barcode with letters: sixteen index ranges.
void BM_BarcodeCheckIndexedLetters(benchmark::State& state) {
  Inventory& inv = inventory();
  for (auto _ : state) {
    benchmark::DoNotOptimize(drift_barcode::findProductWithBarcode(inv.db, "abcdefgh-123", "prod-x"));
  }
}
BENCHMARK(BM_BarcodeCheckIndexedLetters)->Unit(benchmark::kMicrosecond);

void BM_BareBarcodeCheckPlain(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inv.db.queryValue(plainBarcodeSql, {inv.barcode(i * 7919), QString("prod-x")}));
    ++i;
  }
}
BENCHMARK(BM_BareBarcodeCheckPlain)->Unit(benchmark::kMillisecond);

// The scan look-up's read: the indexed barcode match, then the row by its key.
void BM_ScanLookupIndexed(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    const std::optional<QString> id = drift_barcode::findProductWithBarcode(inv.db, inv.barcode(i++ * 7919));
    inv.db.query(scanByIdSql, {*id},
                 [](const SQLite::Statement& row) { benchmark::DoNotOptimize(row.getColumn(0)); });
  }
}
BENCHMARK(BM_ScanLookupIndexed)->Unit(benchmark::kMicrosecond);

void BM_BareScanLookupPlain(benchmark::State& state) {
  Inventory& inv = inventory();
  qint64 i = 0;
  for (auto _ : state) {
    inv.db.query(plainScanSql, {inv.barcode(i++ * 7919)},
                 [](const SQLite::Statement& row) { benchmark::DoNotOptimize(row.getColumn(0)); });
  }
}
BENCHMARK(BM_BareScanLookupPlain)->Unit(benchmark::kMillisecond);

}  // namespace
