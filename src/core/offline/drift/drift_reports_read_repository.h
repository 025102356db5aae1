#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>

#include "core/offline/offline_database_state.h"
#include "core/offline/shell_snapshot.h"
#include "core/offline/stock_list_item.h"
#include "core/reports/report_records.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// The reports dashboard's figures for an optional range (start inclusive, end
// exclusive): the sales figures from the connection's report cache (drift_report_cache.h),
// the rest by aggregate statements over the tables; nothing of the catalogue or the
// invoice list is read beyond what the report shows. Writes nothing to the file.
class DriftReportsReadRepository {
 public:
  static constexpr qsizetype recentInvoiceLimit = 8;
  static constexpr qsizetype alertLimit = 8;
  static constexpr qsizetype topItemLimit = 8;
  static constexpr qsizetype expenseRowLimit = 200;
  static constexpr qsizetype dailySalesLimit = 14;

  DriftReportsReadRepository(StorvellaDatabase& database, const Clock& clock = SystemClock::instance());
  ~DriftReportsReadRepository();

  // A range from a start with at most this many invoices is read from the tables when the
  // cache is not ready.
  static constexpr qint64 tableReadLimit = 50'000;

  // Where the sales figures come from: the connection's cache, or the tables themselves
  // through the creation-time indexes; `automatic` reads the tables for a range from a
  // start with few invoices while the cache is not ready, else the cache. The figures are
  // equal to the last digit either way.
  enum class Source { automatic, cache, tables };

  // `state` supplies the business template for the alerts; every figure comes from the tables.
  DashboardReport loadDashboardReport(const OfflineDatabaseState& state, std::optional<DateTime> start,
                                      std::optional<DateTime> end, Source source = Source::automatic);
  // The same report for a screen that must not hold the UI thread: read here at once when
  // this connection's cache is ready, else (a first report before the warm-up ended)
  // computed in the thread pool on a read-only connection of its own straight from the
  // tables (a range of every invoice by several readers at once), while the UI thread only
  // waits. Errors reach the caller as they would here.
  QCoro::Task<DashboardReport> loadDashboardReportApart(OfflineDatabaseState state,
                                                        std::optional<DateTime> start,
                                                        std::optional<DateTime> end);
  // The newest invoices of all time by creation time, then local id, both descending, in
  // the rows of a report's recent invoices; at most `limit`.
  QList<ReportInvoiceRow> loadNewestInvoices(qsizetype limit);
  // Products at or below their minimum stock, lowest stock first, then by name and local
  // id (the alerts' order); at most `limit`, with only the fields an alert shows.
  QList<StockListItem> loadLowStockItems(qsizetype limit);
  // The products at or below their minimum in the product list's order (name, then local
  // id), at most `limit`, and, in the same pass over the products, how many there are in all.
  struct LowStockRead {
    QList<StockListItem> items;
    qint64 count = 0;
  };
  LowStockRead loadLowStock(qsizetype limit);
  // Customers whose outstanding balance is above 0.
  qint64 countCustomersWithBalance();
  LocalRecordCounts countRecords();

 private:
  bool readsFromTables(const std::optional<DateTime>& start, const std::optional<DateTime>& end);
  // `inParts`: a range of every invoice may be read by several readers of one snapshot.
  DashboardReport loadReportFromTables(const OfflineDatabaseState& state,
                                       const std::optional<DateTime>& start,
                                       const std::optional<DateTime>& end, bool inParts);
  DashboardReport loadReport(const OfflineDatabaseState& state, const std::optional<DateTime>& start,
                             const std::optional<DateTime>& end, bool mayKeepPass);

  StorvellaDatabase& database_;
  const Clock& clock_;
  // The all-time pass of the last report, which the next one may go on from.
  std::unique_ptr<struct DriftAllTimePass> allTime_;
};
