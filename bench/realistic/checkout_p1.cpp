// A five-line cash sale through the facade on the realistic business, the counter's
// checkout as the billing screen runs it: one sale per simulated second, five different
// products spread over the whole catalogue.
#include <random>

#include "realistic_business.h"

namespace {

// What the sales draw from: ready-made invoice lines, copied unchanged into each sale, and the one
// customer all of them are made out to.
struct CheckoutLines {
  QList<CreateLocalInvoiceLine> stocked;  // products with stock for many sales
  QString customerLocalId;
};

// The function-local static runs the queries on the first call only. Later calls return the same
// lists whatever business they pass, and stock sold since then is not read again.
const CheckoutLines& checkoutLines(RealisticBusiness& business) {
  static const CheckoutLines lines = [&business] {
    CheckoutLines result;
    // The fixed order ties each index to the same product, so the seeded picks repeat on an
    // unchanged catalogue.
    business.database().query(
        "SELECT local_id, name, hsn_code, sale_price, gst_rate FROM pos_products "
        "WHERE current_stock >= 100 AND sale_price > 0 ORDER BY local_id",
        {}, [&](const SQLite::Statement& row) {
          CreateLocalInvoiceLine line;
          line.itemType = BillingItemType::product;
          line.itemLocalId = QString::fromStdString(row.getColumn(0).getString());
          line.itemName = QString::fromStdString(row.getColumn(1).getString());
          if (!row.getColumn(2).isNull()) line.hsnCode = QString::fromStdString(row.getColumn(2).getString());
          line.quantity = 1;
          line.unitPrice = row.getColumn(3).getDouble();
          line.gstRate = row.getColumn(4).getDouble();
          result.stocked.append(line);
        });
    // std::get throws if the value read is not text.
    result.customerLocalId = std::get<QString>(
        business.database().queryValue("SELECT local_id FROM pos_customers ORDER BY local_id LIMIT 1"));
    return result;
  }();
  return lines;
}

void BM_Realistic_Checkout5(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  const CheckoutLines& lines = checkoutLines(*business);
  // Seeded afresh at each call, so every run of the benchmark starts the same sequence of picks.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<qsizetype> pick(0, lines.stocked.size() - 1);
  for (auto _ : state) {
    CreateLocalInvoiceInput input;
    input.customerLocalId = lines.customerLocalId;
    input.paymentMethod = LocalPaymentMethod::cash;
    // Ends only when five different products are in, so at least five must meet the query's
    // limits; a repeated pick is dropped and drawn again.
    while (input.lines.size() < 5) {
      const CreateLocalInvoiceLine& line = lines.stocked[pick(random)];
      const bool taken = std::any_of(input.lines.cbegin(), input.lines.cend(), [&](const auto& other) {
        return other.itemLocalId == line.itemLocalId;
      });
      if (!taken) input.lines.append(line);
    }
    // The fixed clock stands still unless moved.
    business->clock().advanceMicroseconds(1'000'000);
    benchmark::DoNotOptimize(business->repository().createLocalInvoice(input));
  }
}
BENCHMARK(BM_Realistic_Checkout5)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace
