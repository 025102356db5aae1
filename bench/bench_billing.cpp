// The counter's hot paths on a large business (50,000 products, 5,000 customers,
// 500,000 invoices): a five-line sale, the next invoice number and the catalogue
// search per keystroke, each beside the bare SQL statements it has to run, issued
// directly. STORVELLA_BENCH_SCALE=0.1 runs a tenth of the business.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/drift/drift_billing_read_repository.h"
#include "core/offline/drift/drift_billing_write_repository.h"
#include "core/offline/drift/drift_service_repository.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_store.h"
#include "core/offline/repositories/billing_repository.h"

namespace {

// The shared generated business, with a clock of its own so every sale has new ids.
struct SalesBench {
  // The references below are set from this member, so it has to stay declared first: members are
  // initialised in declaration order.
  BenchBusiness& business = BenchBusiness::instance();
  std::unique_ptr<OfflineStore>& store = business.store;
  std::unique_ptr<StorvellaDatabase>& database = business.database;
  const BusinessSize& size = business.size;
  // Time starts at 10:00 on 1 December 2024 and moves only through tick(). That leaves 2,642,400
  // one-second steps before the year changes, which matters because the bare checkout has the
  // INV-24-A1- prefix written into its statements.
  FixedClock clock{DateTime::local(2024, 12, 1, 10, 0, 0)};

  // The single instance keeps its clock for the whole process. The checkout benchmarks therefore
  // continue from each other's last second instead of starting again at an instant whose ids are
  // already stored.
  static SalesBench& instance() {
    static SalesBench bench;
    return bench;
  }
  // A new second for every sale, so ids never collide.
  DateTime tick() {
    // The bare checkout numbers its lines us + 0 to us + 4, so a step must be longer than four
    // microseconds. One full second also moves the created_at values, which are stored in seconds.
    clock.advanceMicroseconds(1'000'000);
    return clock.now();
  }
  // Five products spread over the catalogue (late names included), different each sale.
  QList<qint64> productsOfSale(qint64 sale) const {
    QList<qint64> picked;
    // With 50,000 products, sale 0 picks 49999, 9999, 19999, 29999 and 39999, and sale 1 picks
    // 7918, 17918 and so on. The five differ as long as there are at least five products; below
    // that the spacing products / 5 is 0 and all five are the same.
    for (qint64 j = 0; j < 5; ++j)
      picked.append((sale * 7919 + j * (size.products / 5) + size.products - 1) % size.products);
    return picked;
  }
  CreateLocalInvoiceInput sale(qint64 n) const {
    CreateLocalInvoiceInput input;
    // Customers are taken in rotation: with 5,000 of them, sale 5,000 is again for cust-0.
    input.customerLocalId = QStringLiteral("cust-%1").arg(n % size.customers);
    input.paymentMethod = LocalPaymentMethod::cash;
    for (qint64 i : productsOfSale(n)) {
      // The amount 10 + i % 500 runs from 10 to 509; product 49999, for example, gets 509.
      input.lines.append({BillingItemType::product, QStringLiteral("prod-%1").arg(i), QStringLiteral("Item"),
                          std::nullopt, 1, 10 + (i % 500), 5});
    }
    return input;
  }
};

// Shared by the three checkout benchmarks and never reset. The library may call a benchmark
// function several times while it settles on an iteration count, and each call goes on with new
// sales.
qint64 saleCounter = 0;

void BM_Checkout_FiveLines(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  DriftBillingWriteRepository repository(*b.database, b.clock);
  // Loaded once, outside the timed loop, so the cost of reading the store is not part of this
  // figure. Every sale is handed the same snapshot.
  const OfflineDatabaseState stored = *b.store->load();
  for (auto _ : state) {
    b.tick();
    benchmark::DoNotOptimize(repository.createLocalInvoice(b.sale(saleCounter++), stored));
  }
}
// Sales are not undone, so the benchmarks registered after this one run on a database that already
// holds its invoices, stock entries and queue rows.
BENCHMARK(BM_Checkout_FiveLines)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same sale as statements only: read the five products with their places in the
// name order and the customer, number the invoice, write one transaction, count.
void BM_Checkout_FiveLines_BareStatements(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  StorvellaDatabase& db = *b.database;
  // The callback below reads by position: column 1 is name and column 6 is current_stock.
  // Reordering this list means changing those indexes too.
  const std::string productColumns =
      "SELECT local_id, name, category, unit, purchase_price, sale_price, current_stock, low_stock_alert, "
      "description, sku, barcode, hsn_code, gst_rate, image_path, template_fields_json, cloud_version, "
      "updated_at, sync_status FROM pos_products WHERE local_id = ?";
  for (auto _ : state) {
    const DateTime now = b.tick();
    const qint64 us = now.microsecondsSinceEpoch();
    const qint64 n = saleCounter++;
    QList<std::pair<QString, double>> sold;
    for (qint64 i : b.productsOfSale(n)) {
      const QString id = QStringLiteral("prod-%1").arg(i);
      QString name;
      double stock = 0;
      db.query(productColumns, {id}, [&](const SQLite::Statement& row) {
        name = readSqlText(row.getColumn(1));
        stock = row.getColumn(6).getDouble();
      });
      // Counts the rows that come before this product in (name, local_id) order, which is its
      // zero-based place. If one product is named A and prod-1 and prod-2 are both named B, prod-2
      // gets 1 + 1 = 2. The result is dropped; only the work counts.
      benchmark::DoNotOptimize(
          db.queryValue("SELECT (SELECT count(*) FROM pos_products WHERE name < ?1) + "
                        "(SELECT count(*) FROM pos_products WHERE name = ?1 AND local_id < ?2)",
                        {name, id}));
      sold.append({id, stock});
    }
    const QString customer = QStringLiteral("cust-%1").arg(n % b.size.customers);
    benchmark::DoNotOptimize(
        db.queryValue("SELECT name, phone FROM pos_customers WHERE local_id = ?", {customer}));
    // The character '.' directly follows '-' in ASCII, so this half-open range holds exactly the
    // numbers that start with INV-24-A1-. The largest text is also the largest serial while
    // serials keep their six padded digits.
    const SqlValue last = db.queryValue(
        "SELECT invoice_number FROM pos_invoices WHERE invoice_number >= ? AND invoice_number < ? "
        "ORDER BY invoice_number DESC LIMIT 1",
        {QStringLiteral("INV-24-A1-"), QStringLiteral("INV-24-A1.")});
    // The prefix is ten characters long, so INV-24-A1-000041 leaves 000041, and the next serial is
    // 42, padded again to 000042. At least one invoice with this prefix must exist, because
    // std::get throws when the value is not text.
    const qint64 serial = std::get<QString>(last).mid(10).toLongLong() + 1;
    const QString number = QStringLiteral("INV-24-A1-") + QString::number(serial).rightJustified(6, '0');
    benchmark::DoNotOptimize(db.queryValue("SELECT 1 FROM pos_invoices WHERE invoice_number = ?", {number}));
    const QString invoiceId = QStringLiteral("inv-%1").arg(us);
    // The five stock updates, the invoice, five items, five ledger entries, the payment and the
    // queue row make 18 writes under one commit. Committed singly, they would measure mostly
    // commit cost.
    db.transaction([&] {
      for (const auto& [id, stock] : sold) {
        // Writes an absolute stock worked out from the earlier read, so 40 becomes 39. This holds
        // only while nothing else changes the product between that read and this update.
        db.executeUpdate(
            "UPDATE pos_products SET current_stock = ?, sync_status = 'pending', updated_at = ? "
            "WHERE local_id = ?",
            {stock - 1, now.secondsSinceEpoch(), id});
      }
      // The fixed totals agree with the fixed items below: five lines of 20 with 1 GST each give
      // 100 + 5 = 105, which is also the payment's amount.
      db.executeUpdate(
          "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
          "discount_amount, total_amount, payment_method, payment_status, due_date, notes, sync_status, "
          "created_at) VALUES (?, ?, ?, 100, 5, 0, 105, 'cash', 'paid', NULL, NULL, 'pending', ?)",
          {invoiceId, number, customer, now.secondsSinceEpoch()});
      // Gives each line its own id within the sale, shared by the item and its stock entry under
      // different prefixes.
      qint64 k = 0;
      for (const auto& [id, stock] : sold) {
        db.executeUpdate(
            "INSERT INTO pos_invoice_items (local_id, invoice_local_id, item_local_id, item_name, hsn_code, "
            "quantity, unit_price, gst_rate, gst_amount, discount, total_price) "
            "VALUES (?, ?, ?, 'Item', NULL, 1, 20, 5, 1, 0, 21)",
            {QStringLiteral("item-%1").arg(us + k), invoiceId, id});
        db.executeUpdate(
            "INSERT INTO pos_stock_ledger (local_id, product_local_id, change_type, quantity_change, "
            "sync_status, created_at) VALUES (?, ?, 'sale', -1, 'pending', ?)",
            {QStringLiteral("stock-%1").arg(us + k), id, now.secondsSinceEpoch()});
        ++k;
      }
      db.executeUpdate(
          "INSERT INTO pos_payments (local_id, invoice_local_id, amount, method, sync_status, "
          "created_at) VALUES (?, ?, 105, 'cash', 'pending', ?)",
          {QStringLiteral("pay-%1").arg(us), invoiceId, now.secondsSinceEpoch()});
      // The invoice id doubles as the idempotency key, so it is unique per sale. The payload is a
      // constant, which leaves the cost of serialising a real one out of this baseline.
      db.executeUpdate(
          "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, "
          "status, created_at, error_message) VALUES (?, 'create_invoice', ?, ?, 'pending', ?, NULL)",
          {QStringLiteral("sync-%1").arg(us), invoiceId, QStringLiteral("{\"lines\":[]}"),
           now.secondsSinceEpoch()});
    });
    // Runs after the commit, so it includes the row just queued, and it has one more row to count
    // after every sale.
    benchmark::DoNotOptimize(
        db.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'"));
  }
}
BENCHMARK(BM_Checkout_FiveLines_BareStatements)->Unit(benchmark::kMillisecond)->MinTime(2);

// The whole facade path: the legacy store read before and its profile save after.
void BM_Checkout_FiveLines_WithLegacyStore(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  DriftBillingReadRepository read(*b.database);
  DriftBillingWriteRepository write(*b.database, b.clock);
  DriftServiceRepository services(*b.database);
  BillingRepository repository(*b.store, read, write, services);
  for (auto _ : state) {
    b.tick();
    // No stored state is passed in here, unlike in the first checkout benchmark, so obtaining it
    // falls inside the timed call.
    benchmark::DoNotOptimize(repository.createLocalInvoice(b.sale(saleCounter++)));
  }
}
BENCHMARK(BM_Checkout_FiveLines_WithLegacyStore)->Unit(benchmark::kMillisecond)->MinTime(2);

// arg 0: a year with every stored invoice; arg 1: the first sale of a new year.
void BM_NextInvoiceNumber(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  DriftBillingWriteRepository repository(*b.database, b.clock);
  const OfflineDatabaseState stored = *b.store->load();
  // Passes the time explicitly, so the shared clock neither matters nor moves.
  const DateTime time =
      state.range(0) == 0 ? DateTime::local(2024, 12, 31, 23, 0, 0) : DateTime::local(2025, 1, 1, 9, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(repository.nextInvoiceNumber(stored, time));
  // One more call after timing puts the resulting number beside the figure, so a reader can see
  // which year's series was measured.
  state.SetLabel(repository.nextInvoiceNumber(stored, time).toStdString());
}
BENCHMARK(BM_NextInvoiceNumber)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The one index lookup a number needs at least.
void BM_NextInvoiceNumber_BareStatement(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  const QString prefix = state.range(0) == 0 ? QStringLiteral("INV-24-A1-") : QStringLiteral("INV-25-A1-");
  for (auto _ : state) {
    // The upper bound swaps the prefix's last character: INV-25-A1- becomes INV-25-A1. with a full
    // stop.
    benchmark::DoNotOptimize(b.database->queryValue(
        "SELECT invoice_number FROM pos_invoices WHERE invoice_number >= ? AND invoice_number < ? "
        "ORDER BY invoice_number DESC LIMIT 1",
        {prefix, prefix.chopped(1) + QLatin1Char('.')}));
  }
}
BENCHMARK(BM_NextInvoiceNumber_BareStatement)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The case-blind text lookup, for comparison.
void BM_NextInvoiceNumber_LikeLookup(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  const QString prefix = state.range(0) == 0 ? QStringLiteral("INV-24-A1-") : QStringLiteral("INV-25-A1-");
  for (auto _ : state) {
    // SQLite's LIKE ignores ASCII case by default, so the pattern cannot become a range on an
    // ordinary case-sensitive index. When no number matches, every invoice has to be tested before
    // the statement can return nothing.
    benchmark::DoNotOptimize(
        b.database->queryValue("SELECT invoice_number FROM pos_invoices WHERE invoice_number LIKE ? ORDER BY "
                               "invoice_number DESC LIMIT 1",
                               {prefix + QLatin1Char('%')}));
  }
}
BENCHMARK(BM_NextInvoiceNumber_LikeLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both search benchmarks pick a query by index, so a change in the number of entries must be
// matched in their two DenseRange(0, 3) calls.
const char* const kQueries[] = {"zqxv", "product 04", "", "grocery"};

void BM_CatalogSearch(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  DriftBillingReadRepository repository(*b.database);
  const QString query = QString::fromLatin1(kQueries[state.range(0)]);
  qsizetype rows = 0;
  for (auto _ : state) rows = repository.searchProductCatalogItems(query).size();
  state.SetLabel(std::string("query '") + kQueries[state.range(0)] + "'");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CatalogSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The matching statement written out, with its four lower-cased LIKE tests per row.
void BM_CatalogSearch_LiteralStatement(benchmark::State& state) {
  SalesBench& b = SalesBench::instance();
  const QString q = QString::fromLatin1(kQueries[state.range(0)]);
  // For grocery the pattern is %grocery%. The leading wildcard rules out an index seek, so rows
  // have to be tested one by one.
  const QString p = QLatin1Char('%') + q + QLatin1Char('%');
  qsizetype rows = 0;
  for (auto _ : state) {
    // Reset on every pass so that the counter reports the rows of one search, at most 20, and not
    // a sum over all iterations.
    rows = 0;
    b.database->query(
        "SELECT local_id, name, category, hsn_code, unit, sale_price, gst_rate, current_stock, "
        "template_fields_json FROM pos_products WHERE ? = '' OR lower(name) LIKE ? OR lower(category) LIKE ? "
        "OR lower(unit) LIKE ? OR lower(coalesce(template_fields_json, '')) LIKE ? ORDER BY name, local_id "
        "LIMIT ?",
        {q, p, p, p, p, qint64{20}}, [&](const SQLite::Statement&) { ++rows; });
  }
  state.SetLabel(std::string("query '") + kQueries[state.range(0)] + "'");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CatalogSearch_LiteralStatement)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
