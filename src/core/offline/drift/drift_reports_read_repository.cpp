#include "core/offline/drift/drift_reports_read_repository.h"

#include <sqlite3.h>

#include <QCoroFuture>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_report_cache.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/usecases/inventory_alerts.h"
#include "core/support/text_routines.h"

namespace {

// A range condition on one date column: "1 = 1", plus ">= ?" for a start and "< ?" for
// an end, with the bounds as parameters (Unix seconds) in that order.
struct DateFilter {
  std::string condition;
  SqlParams params;

  DateFilter(const std::string& column, const std::optional<DateTime>& start,
             const std::optional<DateTime>& end)
      : condition("1 = 1") {
    if (start) {
      condition += " AND " + column + " >= ?";
      params.emplace_back(start->secondsSinceEpoch());
    }
    if (end) {
      condition += " AND " + column + " < ?";
      params.emplace_back(end->secondsSinceEpoch());
    }
  }
};

SqlParams joined(SqlParams first, const SqlParams& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

double realOf(const SqlValue& value) {
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* integer = std::get_if<qint64>(&value)) return static_cast<double>(*integer);
  return 0;
}

qint64 integerOf(const SqlValue& value) {
  if (const auto* integer = std::get_if<qint64>(&value)) return *integer;
  return 0;
}

std::optional<QString> optionalText(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}

// The sold items by their cache key, in the order a fresh pass over the lines meets them,
// with their totals and today's purchase price; names are read only for the top.
struct ItemTotals {
  std::vector<qint64> keys;
  std::vector<double> quantities;
  std::vector<double> amounts;
  std::vector<double> purchasePrices;
};

// What one pass over the range's seconds of the cache gives: the invoice figures, the
// sales of every local calendar day, the ids of the newest invoices and the items sold
// (in the order of their first line in the range, summed in line order).
struct RangePass {
  qint64 count = 0;
  double total = 0;
  double today = 0;
  double credit = 0;
  QMap<qint64, std::pair<DateTime, double>> days;  // by the day's first second
  // The newest invoices, newest first (same second: local id descending).
  QList<std::pair<qint64, QByteArray>> newest;
  ItemTotals items;
};

// A pass under way: what it summed and where it stands.
struct PassState {
  RangePass pass;
  qint64 dayStart = 0, dayEnd = 0;    // the day of the invoice before, so most need no calendar work
  std::vector<qsizetype> indexOfKey;  // item key -> its place in `pass.items`, or -1
  std::array<std::pair<qint64, std::string>, DriftReportsReadRepository::recentInvoiceLimit> latest;
  size_t seen = 0;
  qint64 lastSecond = std::numeric_limits<qint64>::min();  // the last second walked
};

// Walks the seconds of `condition`, in time order, on from `s`. Invoices come ordered by
// creation time, each second's by local id, so the sums run in the order of a statement
// over the invoices by (created_at, local_id), and the newest are the last ones met; the
// lines of each second come in rowid order. The loop reads columns straight from the
// statement.
void walkSeconds(StorvellaDatabase& db, const std::string& condition, const SqlParams& params,
                 qint64 todaySecond, bool withItems, PassState& s) {
  RangePass& pass = s.pass;
  // Looked up again at the first invoice: the map may have been copied out since.
  std::pair<DateTime, double>* day = nullptr;
  ItemTotals& items = pass.items;

  const auto addInvoice = [&](qint64 second, const drift_report_cache::InvoiceEntry& invoice) {
    ++pass.count;
    pass.total += invoice.total;
    if (second >= todaySecond) pass.today += invoice.total;
    if (invoice.credit) pass.credit += invoice.total;
    if (day == nullptr || second < s.dayStart || second >= s.dayEnd) {
      const DateTime start = DateTime::fromSeconds(second).startOfDay();
      s.dayStart = start.secondsSinceEpoch();
      s.dayEnd = start.addDays(1).secondsSinceEpoch();
      day = &pass.days[s.dayStart];
      day->first = start;
    }
    day->second += invoice.total;
    // Each invoice is newer than every one before it: keep the last few.
    auto& slot = s.latest[s.seen++ % s.latest.size()];
    slot.first = second;
    slot.second.assign(invoice.localId);
  };
  const auto addLine = [&](const drift_report_cache::LineEntry& line) {
    if (line.itemKey >= qint64(s.indexOfKey.size())) s.indexOfKey.resize(line.itemKey + 1, -1);
    qsizetype& index = s.indexOfKey[line.itemKey];
    if (index < 0) {
      index = qsizetype(items.keys.size());
      items.keys.push_back(line.itemKey);
      items.quantities.push_back(0);
      items.amounts.push_back(0);
    }
    items.quantities[index] += line.quantity;
    items.amounts[index] += line.amount;
  };

  db.queryRows(std::string("SELECT created_at, invoices, ") + (withItems ? "lines" : "x''") +
                   " FROM temp.sv_report_seconds WHERE " + condition + " ORDER BY created_at",
               params, [&](sqlite3_stmt* statement) {
                 const qint64 second = sqlite3_column_int64(statement, 0);
                 const void* invoices = sqlite3_column_blob(statement, 1);
                 drift_report_cache::forEachInvoice(
                     invoices, sqlite3_column_bytes(statement, 1),
                     [&](const auto& invoice) { addInvoice(second, invoice); });
                 const void* lines = sqlite3_column_blob(statement, 2);
                 drift_report_cache::forEachLine(lines, sqlite3_column_bytes(statement, 2), addLine);
                 s.lastSecond = second;
               });
}

// What the pass gives so far: its figures with the newest invoices and the items'
// purchase prices.
RangePass passResult(StorvellaDatabase& db, const PassState& s) {
  RangePass pass = s.pass;
  for (size_t n = 0; n < std::min(s.seen, s.latest.size()); ++n) {
    const auto& [second, id] = s.latest[(s.seen - 1 - n) % s.latest.size()];
    pass.newest.append({second, QByteArray(id.data(), qsizetype(id.size()))});
  }

  ItemTotals& items = pass.items;
  if (!items.keys.empty()) {
    items.purchasePrices.resize(items.keys.size(), 0);
    db.queryRows("SELECT key, purchase_price FROM temp.sv_report_items WHERE key < ?",
                 {qint64(s.indexOfKey.size())}, [&](sqlite3_stmt* row) {
                   const qsizetype index = s.indexOfKey[sqlite3_column_int64(row, 0)];
                   if (index >= 0) items.purchasePrices[index] = sqlite3_column_double(row, 1);
                 });
  }
  return pass;
}

RangePass rangePass(StorvellaDatabase& db, const DateFilter& filter, const DateTime& todayStart,
                    bool withItems) {
  PassState s;
  walkSeconds(db, filter.condition, filter.params, todayStart.secondsSinceEpoch(), withItems, s);
  return passResult(db, s);
}

// Whether the range holds every second of the cache, and so every invoice: then the
// items come from the all-time totals and the pass need not read any line.
bool holdsEverySecond(StorvellaDatabase& db, const std::optional<DateTime>& start,
                      const std::optional<DateTime>& end) {
  if (start && start->secondsSinceEpoch() >
                   integerOf(db.queryValue("SELECT min(created_at) FROM temp.sv_report_seconds"))) {
    return false;
  }
  return !end || end->secondsSinceEpoch() >
                     integerOf(db.queryValue("SELECT max(created_at) FROM temp.sv_report_seconds"));
}

QList<ReportInvoiceRow> recentInvoices(StorvellaDatabase& db,
                                       const QList<std::pair<qint64, QByteArray>>& newest) {
  QList<ReportInvoiceRow> rows;
  for (const auto& [second, id] : newest) {
    db.query(
        "SELECT i.invoice_number, coalesce(c.name, 'Walk-in') AS customer_name, i.total_amount, i.created_at "
        "FROM pos_invoices i LEFT JOIN pos_customers c ON c.local_id = i.customer_local_id WHERE i.local_id "
        "= ?",
        {QString::fromUtf8(id)}, [&](const SQLite::Statement& row) {
          rows.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)),
                       row.getColumn(2).getDouble(), DateTime::fromSeconds(row.getColumn(3).getInt64())});
        });
  }
  return rows;
}

// The newest 14 days with sales, oldest first.
QList<DailySalesRow> dailySales(const QMap<qint64, std::pair<DateTime, double>>& days) {
  QList<DailySalesRow> rows;
  auto day = days.cend();
  for (qsizetype n = 0; n < DriftReportsReadRepository::dailySalesLimit && day != days.cbegin(); ++n) {
    --day;
    rows.prepend({dateLabel(day->first), day->second});
  }
  return rows;
}

struct TopItems {
  QList<TopItemRow> rows;
  double costOfGoods = 0;
};

// Every item sold of all time, in the order of its first line, from the connection's
// cache (kept in line order, as a fresh pass over the lines sums them).
ItemTotals allTimeItemTotals(StorvellaDatabase& db) {
  ItemTotals totals;
  db.queryRows("SELECT key, quantity, amount, purchase_price FROM temp.sv_report_items ORDER BY key", {},
               [&](sqlite3_stmt* row) {
                 totals.keys.push_back(sqlite3_column_int64(row, 0));
                 totals.quantities.push_back(sqlite3_column_double(row, 1));
                 totals.amounts.push_back(sqlite3_column_double(row, 2));
                 totals.purchasePrices.push_back(sqlite3_column_double(row, 3));
               });
  return totals;
}

struct NamedItem {
  QByteArray itemId;
  QByteArray name;
  double quantity;
  double amount;
};

// The top items, largest amount first (ties by name, then item id), and the cost of
// everything sold at today's purchase prices. Only the items whose amount reaches the
// eighth largest can be shown, so only theirs are named.
TopItems topItems(StorvellaDatabase& db, const ItemTotals& totals) {
  TopItems result;
  if (totals.keys.empty()) return result;
  for (size_t i = 0; i < totals.keys.size(); ++i)
    result.costOfGoods += totals.quantities[i] * totals.purchasePrices[i];

  const size_t shown = std::min<size_t>(totals.keys.size(), DriftReportsReadRepository::topItemLimit);
  std::vector<double> amounts = totals.amounts;
  std::nth_element(amounts.begin(), amounts.begin() + (shown - 1), amounts.end(), std::greater<>());
  const double lowestShown = amounts[shown - 1];

  std::vector<NamedItem> candidates;
  DriftConnection::StatementLease nameOf =
      db.prepare("SELECT item_local_id, item_name FROM temp.sv_report_items WHERE key = ?");
  for (size_t i = 0; i < totals.keys.size(); ++i) {
    if (!(totals.amounts[i] >= lowestShown)) continue;
    nameOf->bind(1, static_cast<int64_t>(totals.keys[i]));
    if (nameOf->executeStep()) {
      const SQLite::Column id = nameOf->getColumn(0);
      const SQLite::Column name = nameOf->getColumn(1);
      candidates.push_back({QByteArray(id.getText(), id.getBytes()),
                            QByteArray(name.getText(), name.getBytes()), totals.quantities[i],
                            totals.amounts[i]});
    }
    nameOf->reset();
  }
  std::sort(candidates.begin(), candidates.end(), [](const NamedItem& a, const NamedItem& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    return a.name != b.name ? a.name < b.name : a.itemId < b.itemId;
  });
  for (size_t i = 0; i < std::min(shown, candidates.size()); ++i) {
    result.rows.append({QString::fromUtf8(candidates[i].name), candidates[i].quantity, candidates[i].amount});
  }
  return result;
}

QList<ExpenseRow> expenseRows(StorvellaDatabase& db, const DateFilter& filter) {
  QList<ExpenseRow> rows;
  db.query(
      "SELECT local_id, category, amount, vendor_name, description, payment_method, created_at "
      "FROM pos_expenses WHERE " +
          filter.condition + " ORDER BY created_at DESC, local_id DESC LIMIT ?",
      joined(filter.params, {qint64{DriftReportsReadRepository::expenseRowLimit}}),
      [&](const SQLite::Statement& row) {
        rows.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)),
                     row.getColumn(2).getDouble(), optionalText(row.getColumn(3)),
                     optionalText(row.getColumn(4)),
                     drift_mapping::readPaymentMethod(readSqlText(row.getColumn(5))),
                     DateTime::fromSeconds(row.getColumn(6).getInt64())});
      });
  return rows;
}

constexpr const char* lowStockCondition = "current_stock <= low_stock_alert";

// The products at or below their minimum, lowest stock first (then as the catalogue
// lists them); only the fields an alert shows.
QList<StockListItem> lowStockItems(StorvellaDatabase& db, qsizetype limit) {
  QList<StockListItem> items;
  db.query(
      std::string("SELECT local_id, name, unit, current_stock, low_stock_alert FROM pos_products WHERE ") +
          lowStockCondition + " ORDER BY current_stock, name, local_id LIMIT ?",
      {qint64{limit}}, [&](const SQLite::Statement& row) {
        StockListItem item;
        item.id = readSqlText(row.getColumn(0));
        item.name = readSqlText(row.getColumn(1));
        item.unit = readSqlText(row.getColumn(2));
        item.currentStock = row.getColumn(3).getDouble();
        item.minimumStock = row.getColumn(4).getDouble();
        items.append(item);
      });
  return items;
}

// Most products carry no template fields; their "{}" needs no JSON parser.
StringMap templateFieldsOf(const SQLite::Column& column) {
  if (column.isNull()) return {};
  const char* text = column.getText();
  if (text[0] == '\0' || (text[0] == '{' && text[1] == '}' && text[2] == '\0')) return {};
  return drift_mapping::readStringMap(readSqlText(column));
}

// Products in catalogue order and then batches, each read only while it can still
// add an alert.
QList<InventoryAlertRow> inventoryAlerts(StorvellaDatabase& db, BusinessTemplate businessTemplate,
                                         const DateTime& now, const QList<StockListItem>& lowStock) {
  InventoryAlertCollector collector(businessTemplate, now, DriftReportsReadRepository::alertLimit);
  collector.addLowStock(lowStock);
  if (collector.wantsProducts()) {
    DriftConnection::StatementLease products =
        db.prepare("SELECT name, template_fields_json FROM pos_products ORDER BY name, local_id");
    while (collector.wantsProducts() && products->executeStep()) {
      collector.addProduct(readSqlText(products->getColumn(0)), templateFieldsOf(products->getColumn(1)));
    }
  }
  if (collector.wantsBatches()) {
    // Later expiries give no alert; the collector decides the exact day count.
    const qint64 horizon = now.addSeconds((expiryAlertDays + 1) * 86'400).secondsSinceEpoch() + 1;
    DriftConnection::StatementLease batches = db.prepare(
        "SELECT p.name, b.batch_number, b.expiry_date FROM pos_product_batches b "
        "JOIN pos_products p ON p.local_id = b.product_local_id "
        "WHERE b.expiry_date IS NOT NULL AND b.expiry_date < ? ORDER BY b.rowid");
    bindSqlParams(*batches, {horizon});
    while (collector.wantsBatches() && batches->executeStep()) {
      collector.addBatch(readSqlText(batches->getColumn(0)), readSqlText(batches->getColumn(1)),
                         DateTime::fromSeconds(batches->getColumn(2).getInt64()));
    }
  }
  return collector.alerts();
}

}  // namespace

QList<StockListItem> DriftReportsReadRepository::loadLowStockItems(qsizetype limit) {
  return lowStockItems(database_, limit);
}

DriftReportsReadRepository::LowStockRead DriftReportsReadRepository::loadLowStock(qsizetype limit) {
  // The window counts every matching row before the limit cuts the list: one scan.
  LowStockRead read;
  database_.query(std::string("SELECT local_id, name, unit, current_stock, low_stock_alert, count(*) OVER () "
                              "FROM pos_products WHERE ") +
                      lowStockCondition + " ORDER BY current_stock, name, local_id LIMIT ?",
                  {qint64{limit}}, [&](const SQLite::Statement& row) {
                    StockListItem item;
                    item.id = readSqlText(row.getColumn(0));
                    item.name = readSqlText(row.getColumn(1));
                    item.unit = readSqlText(row.getColumn(2));
                    item.currentStock = row.getColumn(3).getDouble();
                    item.minimumStock = row.getColumn(4).getDouble();
                    read.count = row.getColumn(5).getInt64();
                    read.items.append(item);
                  });
  return read;
}

qint64 DriftReportsReadRepository::countCustomersWithBalance() {
  return integerOf(database_.queryValue("SELECT count(*) FROM pos_customers WHERE outstanding_balance > 0"));
}

// The all-time pass of the last report, kept so the next one walks only the seconds
// added after it (a sale now lands past every second walked).
struct DriftAllTimePass {
  qint64 number = 0;  // as recorded in the cache (drift_report_cache::markPassed)
  qint64 todaySecond = 0;
  PassState state;
};

namespace {

// The sales figures of all time, going on from the last report's pass when they can.
RangePass allTimePass(StorvellaDatabase& database, std::unique_ptr<DriftAllTimePass>& kept,
                      qint64 todaySecond) {
  static std::atomic<qint64> lastNumber{0};
  if (!kept || kept->todaySecond != todaySecond ||
      !drift_report_cache::untouchedSince(database, kept->number, kept->state.lastSecond)) {
    kept = std::make_unique<DriftAllTimePass>();
    kept->todaySecond = todaySecond;
  }
  try {
    walkSeconds(database, "created_at > ?", {kept->state.lastSecond}, todaySecond, false, kept->state);
    kept->number = ++lastNumber;
    drift_report_cache::markPassed(database, kept->number);
  } catch (...) {
    kept.reset();
    throw;
  }
  return passResult(database, kept->state);
}

}  // namespace

namespace {

struct ApartOutcome {
  std::optional<DashboardReport> report;
  std::exception_ptr error;
};

// Runs in the thread pool on copies of everything it reads: the path, the state and the
// time of the call.
ApartOutcome reportApart(const QString& path, const DateTime& now, const OfflineDatabaseState& state,
                         const std::optional<DateTime>& start, const std::optional<DateTime>& end) {
  ApartOutcome outcome;
  try {
    StorvellaDatabase apart(path, DriftConnection::Access::readOnly);
    const FixedClock clock(now);
    outcome.report = DriftReportsReadRepository(apart, clock).loadDashboardReport(state, start, end);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

}  // namespace

QCoro::Task<DashboardReport> DriftReportsReadRepository::loadDashboardReportApart(
    OfflineDatabaseState state, std::optional<DateTime> start, std::optional<DateTime> end) {
  if (database_.inTransaction() || drift_report_cache::readyToRead(database_)) {
    co_return loadDashboardReport(state, start, end);
  }
  // The arguments are copied into the task; no lambda captures the coroutine's frame.
  QFuture<ApartOutcome> computing =
      QtConcurrent::run(&reportApart, database_.filePath(), clock_.now(), state, start, end);
  ApartOutcome outcome = co_await computing;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.report);
}

DriftReportsReadRepository::DriftReportsReadRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

DriftReportsReadRepository::~DriftReportsReadRepository() = default;

DashboardReport DriftReportsReadRepository::loadDashboardReport(const OfflineDatabaseState& state,
                                                                std::optional<DateTime> start,
                                                                std::optional<DateTime> end) {
  // Within a write transaction what the pass sums could yet be rolled back.
  const bool mayKeepPass = !database_.inTransaction();
  return database_.readTransaction([&] {
    drift_report_cache::refresh(database_);
    return loadReport(state, start, end, mayKeepPass);
  });
}

DashboardReport DriftReportsReadRepository::loadReport(const OfflineDatabaseState& state,
                                                       const std::optional<DateTime>& start,
                                                       const std::optional<DateTime>& end, bool mayKeepPass) {
  const DateTime now = clock_.now();
  const DateTime todayStart = now.toLocal().startOfDay();
  const DateFilter range("created_at", start, end);

  DashboardReport report;
  const bool everySecond = holdsEverySecond(database_, start, end);
  const RangePass pass = mayKeepPass && !start && !end
                             ? allTimePass(database_, allTime_, todayStart.secondsSinceEpoch())
                             : rangePass(database_, range, todayStart, !everySecond);
  report.totalSales = pass.total;
  report.todaySales = pass.today;
  report.creditSales = pass.credit;
  report.invoiceCount = pass.count;
  if (pass.count > 0) {
    // A range that holds every invoice sums every line, as all time does.
    const bool wholeHistory = everySecond || pass.count == drift_report_cache::invoiceCount(database_);
    const TopItems items = topItems(database_, wholeHistory ? allTimeItemTotals(database_) : pass.items);
    report.topItems = items.rows;
    report.costOfGoods = items.costOfGoods;
    report.recentInvoices = recentInvoices(database_, pass.newest);
    report.dailySales = dailySales(pass.days);
  }

  report.collected = realOf(database_.queryValue(
      "SELECT CAST(coalesce(sum(amount), 0) AS REAL) AS total FROM temp.sv_report_payments WHERE " +
          range.condition,
      range.params));
  // The figure counts every expense of the range; the list shows the newest 200.
  report.expenses = realOf(
      database_.queryValue("SELECT total(amount) FROM pos_expenses WHERE " + range.condition, range.params));
  report.expenseRows = expenseRows(database_, range);
  report.totalOutstanding = realOf(database_.queryValue(
      "SELECT CAST(coalesce(sum(outstanding_balance), 0) AS REAL) AS total FROM pos_customers"));
  report.productCount = integerOf(database_.queryValue("SELECT count(*) AS count FROM pos_products"));
  report.lowStockCount = integerOf(
      database_.queryValue(std::string("SELECT count(*) FROM pos_products WHERE ") + lowStockCondition));
  report.inventoryAlerts = inventoryAlerts(database_, state.businessProfile.businessTemplate, now,
                                           lowStockItems(database_, InventoryAlertCollector::lowStockLimit));
  return report;
}
