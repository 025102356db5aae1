// The reports dashboard on a large business (50,000 products, 500,000 invoices of three
// lines each, a sale every 30 seconds over about six months): the report for the last
// 30 days, for a year (the whole history) and with no range, each beside the bare
// aggregate statements it runs. Targets: 30 days at most 100 ms, all time at most 500 ms.
// STORVELLA_BENCH_SCALE=0.1 runs a tenth.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/drift/drift_reports_read_repository.h"

namespace {

struct Reports {
  BenchBusiness& business = BenchBusiness::instance();
  StorvellaDatabase& db = *business.database;
  DateTime newest;

  Reports() {
    // A shop's database at rest has its write-ahead log folded back into the file.
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    newest =
        DateTime::fromSeconds(std::get<qint64>(db.queryValue("SELECT max(created_at) FROM pos_invoices")));
  }
  DateTime end() const { return newest.addSeconds(1); }
};

Reports& reports() {
  static Reports instance;
  return instance;
}

void runReport(benchmark::State& state, std::optional<int> days) {
  Reports& r = reports();
  const std::optional<DateTime> start = days ? std::optional(r.end().addDays(-*days)) : std::nullopt;
  const std::optional<DateTime> end = days ? std::optional(r.end()) : std::nullopt;
  // The first report of a connection builds its report cache; BM_DashboardFirstReport measures that.
  const DashboardReport report = r.business.repository().loadDashboardReport(start, end);
  for (auto _ : state) benchmark::DoNotOptimize(r.business.repository().loadDashboardReport(start, end));
  state.counters["invoices"] = double(report.invoiceCount);
}

void BM_DashboardLast30Days(benchmark::State& state) { runReport(state, 30); }
BENCHMARK(BM_DashboardLast30Days)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DashboardLastYear(benchmark::State& state) { runReport(state, 365); }
BENCHMARK(BM_DashboardLastYear)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DashboardAllTime(benchmark::State& state) { runReport(state, std::nullopt); }
BENCHMARK(BM_DashboardAllTime)->Unit(benchmark::kMillisecond)->Iterations(5);

// A connection's first report over 30 days, which also builds the connection's report
// cache from the tables (one pass over the invoices, payments and lines).
void BM_DashboardFirstReport(benchmark::State& state) {
  Reports& r = reports();
  const OfflineDatabaseState business = r.business.store->load().value_or(OfflineDatabaseState{});
  for (auto _ : state) {
    StorvellaDatabase connection(StorvellaDatabase::pathIn(r.business.dir.path()));
    DriftReportsReadRepository reports(connection);
    benchmark::DoNotOptimize(reports.loadDashboardReport(business, r.end().addDays(-30), r.end()));
  }
}
BENCHMARK(BM_DashboardFirstReport)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bare statements of the 30-day report, issued directly.
void runStatement(benchmark::State& state, const char* sql, int days) {
  Reports& r = reports();
  const SqlParams params{r.end().addDays(-days).secondsSinceEpoch(), r.end().secondsSinceEpoch()};
  for (auto _ : state) {
    double sink = 0;
    r.db.query(sql, params, [&](const SQLite::Statement& row) { sink += row.getColumn(0).getDouble(); });
    benchmark::DoNotOptimize(sink);
  }
}

void BM_Sql30DaysInvoiceTotals(benchmark::State& state) {
  runStatement(state,
               "SELECT total(total_amount), count(*), total(CASE WHEN payment_method = 'credit' THEN "
               "total_amount END) FROM pos_invoices WHERE created_at >= ? AND created_at < ?",
               30);
}
BENCHMARK(BM_Sql30DaysInvoiceTotals)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Sql30DaysPayments(benchmark::State& state) {
  runStatement(state, "SELECT total(amount) FROM pos_payments WHERE created_at >= ? AND created_at < ?", 30);
}
BENCHMARK(BM_Sql30DaysPayments)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Sql30DaysTopItemsInvoicesFirst(benchmark::State& state) {
  runStatement(state,
               "SELECT total(ii.total_price) FROM pos_invoices i CROSS JOIN pos_invoice_items ii "
               "ON ii.invoice_local_id = i.local_id WHERE i.created_at >= ? AND i.created_at < ? "
               "GROUP BY ii.item_local_id, ii.item_name",
               30);
}
BENCHMARK(BM_Sql30DaysTopItemsInvoicesFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sql30DaysItemLinesInvoicesFirst(benchmark::State& state) {
  runStatement(state,
               "SELECT ii.total_price, ii.item_local_id, ii.item_name, ii.quantity FROM pos_invoices i "
               "CROSS JOIN pos_invoice_items ii ON ii.invoice_local_id = i.local_id "
               "WHERE i.created_at >= ? AND i.created_at < ?",
               30);
}
BENCHMARK(BM_Sql30DaysItemLinesInvoicesFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SqlAllTimeItemTotals(benchmark::State& state) {
  Reports& r = reports();
  for (auto _ : state) {
    double sink = 0;
    r.db.query("SELECT total(total_price) FROM pos_invoice_items GROUP BY item_local_id, item_name", {},
               [&](const SQLite::Statement& row) { sink += row.getColumn(0).getDouble(); });
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_SqlAllTimeItemTotals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
