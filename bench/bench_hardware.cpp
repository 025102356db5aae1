// The hardware area on a large business with a long print history (one printed receipt
// for each of 100,000 invoices, scaled with STORVELLA_BENCH_SCALE): each facade
// operation beside the bare SQL it must run. The summary and a dispatch read only the
// jobs they show or send, so their cost does not grow with the history.
// Targets: summary, dispatch, one preview and a scan at most 5 ms each.

#include <benchmark/benchmark.h>

#include "bench_business.h"
#include "core/offline/drift/drift_record_mapping.h"

namespace {

qint64 historySize() { return BenchBusiness::instance().size.invoices / 5; }

// The newest invoice ids, which the print history and the previews use.
const QList<QString>& invoiceIds() {
  static const QList<QString> ids = [] {
    QList<QString> result;
    BenchBusiness::instance().database->query(
        "SELECT local_id FROM pos_invoices ORDER BY created_at DESC LIMIT ?", {historySize()},
        [&](const SQLite::Statement& row) { result.append(readSqlText(row.getColumn(0))); });
    return result;
  }();
  return ids;
}

// Printed receipts for the history, once per process, and a simulator printer.
BenchBusiness& printingBusiness() {
  static BenchBusiness& b = []() -> BenchBusiness& {
    BenchBusiness& business = BenchBusiness::instance();
    business.repository().saveHardwareSetup(
        {.printerEnabled = true, .connection = HardwarePrinterConnection::simulator, .printerName = "Bench"});
    QList<LocalPrintJob> jobs;
    qint64 n = 0;
    for (const QString& invoiceId : invoiceIds()) {
      LocalPrintJob job;
      job.localId = QStringLiteral("print-h%1").arg(n);
      job.invoiceLocalId = invoiceId;
      job.invoiceNumber = QStringLiteral("N%1").arg(n);
      job.receiptText = QStringLiteral("receipt");
      job.status = LocalSyncStatus::synced;
      job.retryCount = 1;
      job.createdAt = DateTime::fromSeconds(1'700'000'000 + n++);
      jobs.append(job);
    }
    business.core->printJobs.upsertPrintJobs(jobs);
    return business;
  }();
  return b;
}

void BM_LoadHardwareSummary(benchmark::State& state) {
  BenchBusiness& b = printingBusiness();
  for (auto _ : state) benchmark::DoNotOptimize(b.repository().loadHardwareSummary());
}
BENCHMARK(BM_LoadHardwareSummary)->Unit(benchmark::kMillisecond);

// The reads the summary cannot do without: the counts by status and the 20 newest jobs
// of each status.
void BM_LoadHardwareSummaryBareSql(benchmark::State& state) {
  StorvellaDatabase& db = *printingBusiness().database;
  for (auto _ : state) {
    db.query("SELECT status, count(*) FROM pos_print_jobs GROUP BY status", {},
             [](const SQLite::Statement&) {});
    qint64 rows = 0;
    for (const char* status : {"pending", "synced", "failed"}) {
      db.query(
          "SELECT * FROM pos_print_jobs WHERE status = ? ORDER BY created_at DESC, local_id DESC LIMIT 20",
          {QString::fromLatin1(status)}, [&](const SQLite::Statement&) { ++rows; });
    }
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LoadHardwareSummaryBareSql)->Unit(benchmark::kMillisecond);

// A sale's auto print: queue its receipt, then send it.
void BM_QueueAndDispatchOneReceipt(benchmark::State& state) {
  BenchBusiness& b = printingBusiness();
  const QList<QString>& ids = invoiceIds();
  qint64 n = 0;
  for (auto _ : state) {
    b.repository().queuePrintJob(ids.at(n++ % ids.size()));
    // The simulator answers at once, so the run is over when the call returns; no event
    // loop is needed to await it.
    PrintDispatchResult result;
    auto dispatching = [&]() -> QCoro::Task<> {
      QCoro::Task<PrintDispatchResult> printing = b.repository().dispatchPendingPrintJobs();
      result = co_await printing;
    };
    QCoro::Task<> run = dispatching();
    if (!run.isReady()) state.SkipWithError("the simulator printer did not answer at once");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_QueueAndDispatchOneReceipt)->Unit(benchmark::kMillisecond);

// What that must run: the invoice and its lines, the job's insert, the pending jobs and
// the job's update.
void BM_QueueAndDispatchOneReceiptBareSql(benchmark::State& state) {
  StorvellaDatabase& db = *printingBusiness().database;
  const QList<QString>& ids = invoiceIds();
  qint64 n = 0;
  for (auto _ : state) {
    const QString invoiceId = ids.at(n % ids.size());
    db.query("SELECT * FROM pos_invoices WHERE local_id = ?", {invoiceId}, [](const SQLite::Statement&) {});
    db.query("SELECT * FROM pos_invoice_items WHERE invoice_local_id = ? ORDER BY local_id", {invoiceId},
             [](const SQLite::Statement&) {});
    LocalPrintJob job;
    job.localId = QStringLiteral("print-bare-%1").arg(n++);
    job.invoiceLocalId = invoiceId;
    job.receiptText = QStringLiteral("receipt");
    job.createdAt = DateTime::fromSeconds(1'900'000'000);
    db.executeUpdate(drift_mapping::printJobUpsertSql, drift_mapping::printJobParams(job));
    db.query(
        "SELECT * FROM pos_print_jobs WHERE status IN ('pending', 'pending') ORDER BY created_at, local_id",
        {}, [](const SQLite::Statement&) {});
    job.status = LocalSyncStatus::synced;
    db.transaction(
        [&] { db.executeUpdate(drift_mapping::printJobUpsertSql, drift_mapping::printJobParams(job)); });
  }
}
BENCHMARK(BM_QueueAndDispatchOneReceiptBareSql)->Unit(benchmark::kMillisecond);

void BM_LoadInvoicePreview(benchmark::State& state) {
  BenchBusiness& b = printingBusiness();
  const QList<QString>& ids = invoiceIds();
  qint64 n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.repository().loadInvoicePreview(ids.at(n++ % ids.size())));
}
BENCHMARK(BM_LoadInvoicePreview)->Unit(benchmark::kMillisecond);

void BM_FindCatalogItemByScan(benchmark::State& state) {
  BenchBusiness& b = printingBusiness();
  qint64 n = 0;
  for (auto _ : state) {
    const QString code = QStringLiteral("8901%1").arg(n++ % b.size.products, 8, 10, QLatin1Char('0'));
    benchmark::DoNotOptimize(b.repository().findCatalogItemByScan(code));
  }
}
BENCHMARK(BM_FindCatalogItemByScan)->Unit(benchmark::kMillisecond);

// The 500 newest invoices' previews, each with its lines and print history.
void BM_LoadRecentInvoicePreviews(benchmark::State& state) {
  BenchBusiness& b = printingBusiness();
  for (auto _ : state) benchmark::DoNotOptimize(b.repository().loadRecentInvoicePreviews());
}
BENCHMARK(BM_LoadRecentInvoicePreviews)->Unit(benchmark::kMillisecond);

void BM_LoadRecentInvoicePreviewsBareSql(benchmark::State& state) {
  StorvellaDatabase& db = *printingBusiness().database;
  for (auto _ : state) {
    QList<QString> ids;
    db.query("SELECT local_id FROM pos_invoices ORDER BY created_at DESC, local_id DESC LIMIT 500", {},
             [&](const SQLite::Statement& row) { ids.append(readSqlText(row.getColumn(0))); });
    for (const QString& id : ids) {
      db.query("SELECT * FROM pos_invoices WHERE local_id = ?", {id}, [](const SQLite::Statement&) {});
      db.query("SELECT * FROM pos_invoice_items WHERE invoice_local_id = ?", {id},
               [](const SQLite::Statement&) {});
      db.query("SELECT * FROM pos_print_jobs WHERE invoice_local_id = ?", {id},
               [](const SQLite::Statement&) {});
    }
  }
}
BENCHMARK(BM_LoadRecentInvoicePreviewsBareSql)->Unit(benchmark::kMillisecond);

}  // namespace
