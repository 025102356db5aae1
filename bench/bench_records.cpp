// Reading and writing the records' JSON forms: the legacy store and backups move
// every record of a business through them.

#include <benchmark/benchmark.h>

#include <string>

#include "core/offline/local_profiles.h"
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

// `keys` members "<prefix>0": <value>, ... followed by a comma.
std::string members(const char* prefix, int keys, const std::string& value) {
  std::string text;
  for (int i = 0; i < keys; ++i) text += '"' + std::string(prefix) + std::to_string(i) + "\":" + value + ',';
  return text;
}

// A stored state document whose records carry tens of thousands of keys, some of them
// repeated: unknown keys in the business profile, a product's template fields, the
// keys of a queue payload. Reading one used to cost time quadratic in its keys.
std::string manyKeysStateDocument(int keys) {
  LocalProduct product = sampleProduct(1);
  LocalSyncQueueItem item;
  item.localId = QStringLiteral("sync-1");
  item.operationType = QStringLiteral("create_invoice");
  const std::string productText = product.toJson().dump();
  const std::string itemText = item.toJson().dump();
  const std::string fields = members("field", keys, "\"text\"") + members("field", keys / 10, "\"again\"");
  return "{\"businessProfile\":{" + members("extra", keys, "1") + members("extra", keys / 10, "2") +
         "\"businessName\":\"Sharma Stores\",\"template\":\"groceryKirana\"}," +
         "\"products\":[{\"templateFields\":{" + fields + "\"expiryDate\":\"2027-01-31\"}," +
         productText.substr(1) + "],\"syncQueue\":[{\"payload\":{" +
         members("line", keys, "{\"quantity\":1}") + "\"deviceId\":\"dev-1\"}," + itemText.substr(1) + "]}";
}

// Parsing the document and decoding its records, as the legacy store and a backup
// restore read a stored state.
void BM_ManyKeysStateDocumentDecode(benchmark::State& state) {
  const std::string text = manyKeysStateDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::optional<Json> parsed = json::parseUtf8(text);
    benchmark::DoNotOptimize(LocalBusinessProfile::fromJson(json::field(*parsed, "businessProfile")));
    benchmark::DoNotOptimize(LocalProduct::fromJson(json::field(*parsed, "products").at(0)));
    benchmark::DoNotOptimize(LocalSyncQueueItem::fromJson(json::field(*parsed, "syncQueue").at(0)));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ManyKeysStateDocumentDecode)->Arg(2000)->Arg(7000)->Unit(benchmark::kMillisecond);

}  // namespace
