// Reading and writing the records' JSON forms: the legacy store and backups move
// every record of a business through them.

#include <benchmark/benchmark.h>

#include "core/offline/local_records.h"

namespace {

LocalProduct sampleProduct(int index) {
  LocalProduct product;
  product.localId = QStringLiteral("prod-%1").arg(1700000000000000LL + index);
  product.name = QStringLiteral("Product %1").arg(index);
  product.category = QStringLiteral("Grocery");
  product.unit = QStringLiteral("piece");
  product.salePrice = 49.5;
  product.purchasePrice = 40;
  product.gstRate = 5;
  product.currentStock = 120;
  product.minimumStock = 10;
  product.barcode = QStringLiteral("89012345%1").arg(index, 5, 10, QLatin1Char('0'));
  product.templateFields.insert(QStringLiteral("expiryDate"), QStringLiteral("2027-01-31"));
  product.updatedAt = DateTime::fromMicroseconds(1700000000123456LL);
  return product;
}

void BM_ProductToJson(benchmark::State& state) {
  const LocalProduct product = sampleProduct(1);
  for (auto _ : state) benchmark::DoNotOptimize(product.toJson());
}
BENCHMARK(BM_ProductToJson);

void BM_ProductFromJson(benchmark::State& state) {
  const Json object = sampleProduct(1).toJson();
  for (auto _ : state) benchmark::DoNotOptimize(LocalProduct::fromJson(object));
}
BENCHMARK(BM_ProductFromJson);

}  // namespace
