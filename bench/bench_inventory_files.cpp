// The inventory files on a large business (50,000 products): exporting every product as
// CSV and as a workbook (target: at most 1 s, off the UI thread), planning a 5,000-row
// import file against the whole catalogue (at most 300 ms) and applying that plan (at
// most 2 s). STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench_business.h"
#include "core/offline/offline_repository.h"
#include "core/stock/inventory_import_export_service.h"

namespace {

const QStringList categories{"Grocery",  "Electronics", "Clothing",        "Medicine",
                             "Hardware", "Stationery",  "Food & Beverage", "Other"};

struct Files {
  BenchBusiness& business = BenchBusiness::instance();
  QList<StockListItem> products = business.repository().searchStockItems();
  QTemporaryDir dir;
  QString importPath = dir.filePath("import.csv");

  // An export of the first 5,000 products with new prices: every row updates a product.
  Files() {
    QList<StockListItem> changed = products.mid(0, 5000);
    for (StockListItem& item : changed) item.salePrice += 1;
    QFile file(importPath);
    file.open(QIODevice::WriteOnly);
    file.write(InventoryImportExportService().buildInventoryCsv(changed).toUtf8());
  }
};

Files& files() {
  static Files instance;
  return instance;
}

void BM_ExportCsvAllProducts(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(InventoryImportExportService().buildInventoryCsv(f.products));
  state.counters["products"] = double(f.products.size());
}
BENCHMARK(BM_ExportCsvAllProducts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportXlsxAllProducts(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state)
    benchmark::DoNotOptimize(InventoryImportExportService().buildInventoryXlsx(f.products));
  state.counters["products"] = double(f.products.size());
}
BENCHMARK(BM_ExportXlsxAllProducts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlanImport5000Rows(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        InventoryImportExportService().planImportFile(categories, f.products, f.importPath));
  }
}
BENCHMARK(BM_PlanImport5000Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyImport5000Rows(benchmark::State& state) {
  Files& f = files();
  const InventoryImportPlan plan =
      InventoryImportExportService().planImportFile(categories, f.products, f.importPath);
  for (auto _ : state) benchmark::DoNotOptimize(f.business.repository().applyProductImport(plan));
  state.counters["rows"] = double(plan.items.size());
}
BENCHMARK(BM_ApplyImport5000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
