// The customer area on a large business (5,000 customers, 500,000 invoices with their
// ledgers and queue rows): each facade operation beside the bare SQL it must run.
// Targets: a credit collection and a new customer at most 5 ms each, the credit list of
// every customer at most 100 ms. STORVELLA_BENCH_SCALE=0.1 runs a tenth of the business.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/drift/drift_record_mapping.h"

namespace {

// Customers whose index is 6 mod 7 owe 600: small collections never run them dry.
QString owingCustomer(qint64 n) {
  // Cutting the modulus down to a multiple of 7 keeps the remainder at 6 after wrapping. For 5,000
  // customers it is 4,998: n = 713 gives 4997, and n = 714 gives 5004 % 4998 = 6. With 5,000 it
  // would give 4, a customer outside the group. At least seven customers are needed, otherwise the
  // modulus is 0.
  const qint64 customers = BenchBusiness::instance().size.customers;
  return QStringLiteral("cust-%1").arg((n * 7 + 6) % (customers - customers % 7));
}

void BM_RecordCustomerPayment(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  // Static, so repeated calls of the function continue the rotation instead of starting again at
  // the first customer.
  static qint64 n = 0;
  for (auto _ : state) {
    // At 0.5 a time, a balance of 600 lasts for 1,200 collections. With 5,000 customers the
    // rotation covers 714 of them, which gives 856,800 collections in total, shared with the bare
    // version below, since it draws on the same balances.
    benchmark::DoNotOptimize(
        b.repository().recordCustomerPayment({owingCustomer(n++), 0.5, LocalPaymentMethod::upi, "bench"}));
  }
}
BENCHMARK(BM_RecordCustomerPayment)->Unit(benchmark::kMillisecond);

// The statements a collection cannot do without: the customer, its new balance, the
// ledger entry and the queue row in one transaction, then the pending count.
void BM_RecordCustomerPaymentBareSql(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  StorvellaDatabase& db = *b.database;
  static qint64 n = 1'000'000;
  for (auto _ : state) {
    // The customer comes from n before the increment and the stamp from n after it: the first
    // round takes cust-2806 (of 5,000 customers) with stamp 1000001. The stamp goes into the
    // ledger and queue ids, so it must not repeat within a process.
    const QString id = owingCustomer(n);
    const QString stamp = QString::number(++n);
    db.transaction([&] {
      // The customer is read inside the transaction that writes it back, so the new balance and
      // the ledger entry rest on the same stored row.
      LocalCustomer customer = drift_mapping::fromRow(db.posCustomers().selectSingle("local_id = ?", {id}));
      db.posCustomers().insertOrUpdate(
          drift_mapping::valueSet(customer.copyWith(customer.outstandingBalance - 0.5)));
      // A payment is entered with a negative amount, matching the fall in the balance; the opening
      // entry further down is positive.
      db.posCreditLedger().insert(drift_mapping::valueSet(LocalCreditLedgerEntry{
          "credit-bare-" + stamp, id, "payment", -0.5, LocalPaymentMethod::upi, std::nullopt,
          LocalSyncStatus::pending, DateTime::fromSeconds(1'800'000'000)}));
      db.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(LocalSyncQueueItem{
          "sync-credit-bare-" + stamp, "record_credit_payment", "device-bench-credit-bare-" + stamp,
          Json::object(), LocalSyncStatus::pending, DateTime::fromSeconds(1'800'000'000)}));
    });
    // Counted after the commit, so every iteration finds one more pending row than the last.
    benchmark::DoNotOptimize(
        db.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'"));
  }
}
BENCHMARK(BM_RecordCustomerPaymentBareSql)->Unit(benchmark::kMillisecond);

void BM_CreateCustomer(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  static qint64 n = 0;
  for (auto _ : state) {
    CreateCustomerInput input;
    input.name = QStringLiteral("Bench buyer");
    // Builds ten digits: a 6 and the counter padded to nine, so 41 becomes 6000000041. The bare
    // version starts with 7, which keeps the two series from ever producing the same phone number.
    input.phone = QStringLiteral("6%1").arg(n++, 9, 10, QLatin1Char('0'));
    input.openingBalance = 250;
    benchmark::DoNotOptimize(b.repository().createCustomer(input));
  }
}
BENCHMARK(BM_CreateCustomer)->Unit(benchmark::kMillisecond);

// The duplicate-phone lookup, the customer, its opening entry and queue row, the count.
void BM_CreateCustomerBareSql(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  StorvellaDatabase& db = *b.database;
  static qint64 n = 0;
  for (auto _ : state) {
    const QString phone = QStringLiteral("7%1").arg(n++, 9, 10, QLatin1Char('0'));
    // The line above has already advanced n, so phone 7000000000 belongs to cust-bare-1.
    const QString id = QStringLiteral("cust-bare-%1").arg(n);
    db.transaction([&] {
      // A substring test on phone cannot use an index seek, so every customer is read, and the
      // table grows by one with each iteration. The rows found are dropped; a match would not stop
      // the insert.
      benchmark::DoNotOptimize(db.posCustomers().select("instr(phone, ?) > 0", {phone}));
      db.posCustomers().insertOrUpdate(drift_mapping::valueSet(LocalCustomer{id, "Bench buyer", phone}));
      db.posCreditLedger().insert(drift_mapping::valueSet(
          LocalCreditLedgerEntry{"credit-" + id, id, "opening", 250, std::nullopt, std::nullopt,
                                 LocalSyncStatus::pending, DateTime::fromSeconds(1'800'000'000)}));
      db.posSyncQueue().insertOrUpdate(drift_mapping::valueSet(
          LocalSyncQueueItem{"sync-" + id, "create_customer", "device-bench-" + id, Json::object(),
                             LocalSyncStatus::pending, DateTime::fromSeconds(1'800'000'000)}));
    });
    benchmark::DoNotOptimize(
        db.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'"));
  }
}
BENCHMARK(BM_CreateCustomerBareSql)->Unit(benchmark::kMillisecond);

// The count that ends both bare write benchmarks, timed alone so its share of their figures can be
// told apart. Its cost depends on how many queue rows earlier benchmarks have left.
void BM_PendingCountAlone(benchmark::State& state) {
  StorvellaDatabase& db = *BenchBusiness::instance().database;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        db.queryValue("SELECT count(*) AS count FROM pos_sync_queue WHERE status = 'pending'"));
  }
}
BENCHMARK(BM_PendingCountAlone)->Unit(benchmark::kMillisecond);

// Times the read of the stored state by itself, apart from any database statement.
void BM_StoredStateAlone(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  for (auto _ : state) benchmark::DoNotOptimize(requireOfflineState(*b.store));
}
BENCHMARK(BM_StoredStateAlone)->Unit(benchmark::kMillisecond);

void BM_SearchCustomerCredits(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  qsizetype rows = 0;
  // Benchmarks run in the order they are registered, so the list also holds the customers that the
  // creation benchmarks above have added.
  for (auto _ : state) rows = b.repository().searchCustomerCredits().size();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchCustomerCredits)->Unit(benchmark::kMillisecond);

// The credit list as one statement with two grouped sub-queries over every invoice and
// every credit entry, rows only stepped through.
void BM_CreditListGroupedSql(benchmark::State& state) {
  StorvellaDatabase& db = *BenchBusiness::instance().database;
  // Each sub-query groups before the join, so a customer meets at most one row from each side.
  // Joining the raw tables would multiply them: three invoices of 100 and two credit entries make
  // six rows and a sum of 600 instead of 300. The left joins keep customers without invoices, with
  // purchases of 0 and no dates.
  const char* sql =
      "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
      "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
      "coalesce(inv.total_purchases, 0) AS total_purchases, "
      "inv.last_purchase_at AS last_purchase_at, "
      "credit.oldest_credit_at AS oldest_credit_at "
      "FROM pos_customers c "
      "LEFT JOIN (SELECT customer_local_id, sum(total_amount) AS total_purchases, "
      "max(created_at) AS last_purchase_at FROM pos_invoices GROUP BY customer_local_id"
      ") inv ON inv.customer_local_id = c.local_id "
      "LEFT JOIN (SELECT customer_local_id, min(created_at) AS oldest_credit_at FROM pos_credit_ledger "
      "WHERE type IN ('invoice', 'opening') GROUP BY customer_local_id"
      ") credit ON credit.customer_local_id = c.local_id "
      "WHERE ? = '' OR lower(c.name) LIKE ? OR lower(c.phone) LIKE ? "
      "OR lower(coalesce(c.city, '')) LIKE ? OR lower(coalesce(c.email, '')) LIKE ? "
      "OR lower(coalesce(c.gst_number, '')) LIKE ? "
      "ORDER BY c.name, c.local_id";
  qint64 rows = 0;
  for (auto _ : state) {
    rows = 0;
    // The first value is the plain search text and the other five are patterns. The pattern %%
    // matches any text that is not null, so no customer with a name is filtered out.
    db.query(sql, {QString(), "%%", "%%", "%%", "%%", "%%"}, [&](const SQLite::Statement&) { ++rows; });
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CreditListGroupedSql)->Unit(benchmark::kMillisecond);

// The least SQL the list needs: one pass over the invoices and the customers.
void BM_CreditListBareScans(benchmark::State& state) {
  StorvellaDatabase& db = *BenchBusiness::instance().database;
  for (auto _ : state) {
    double sum = 0;
    // Only the total is taken from each row. Grouping by customer is left out, so this is a lower
    // bound for reading and not a finished list.
    db.query("SELECT customer_local_id, total_amount, created_at FROM pos_invoices", {},
             [&](const SQLite::Statement& s) { sum += s.getColumn(1).getDouble(); });
    db.query("SELECT local_id, name FROM pos_customers ORDER BY name, local_id", {},
             [&](const SQLite::Statement&) {});
    // Keeps the sum in use, so the compiler cannot drop the additions.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_CreditListBareScans)->Unit(benchmark::kMillisecond);

void BM_CustomerHistoryAndLedger(benchmark::State& state) {
  BenchBusiness& b = BenchBusiness::instance();
  static qint64 n = 0;
  for (auto _ : state) {
    // Both reads are for the same customer, and the figure is their sum. The customer changes with
    // every iteration, so one result is not simply read over and over.
    const QString id = owingCustomer(n++);
    benchmark::DoNotOptimize(b.repository().loadCustomerInvoiceHistory(id));
    benchmark::DoNotOptimize(b.repository().loadCustomerCreditLedger(id));
  }
}
BENCHMARK(BM_CustomerHistoryAndLedger)->Unit(benchmark::kMillisecond);

}  // namespace
