#include "core/offline/drift/drift_reports_read_repository.h"

#include <QMap>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/usecases/inventory_alerts.h"
#include "core/support/text_routines.h"

namespace {

// A range condition on one date column: "1 = 1", plus ">= ?" for a start and "< ?" for
// an end, with the bounds as parameters (Unix seconds) in that order.
struct DateFilter {
  std::string condition;
  SqlParams params;

  DateFilter(const std::string& column, const std::optional<DateTime>& start, const std::optional<DateTime>& end)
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

// There is no index on the invoices' creation time alone; the customer index holds it,
// so a scan of that index finds the invoices of a range without reading every row.
std::string invoicesInRange(const DateFilter& filter) {
  return "SELECT rowid FROM pos_invoices INDEXED BY idx_pos_invoices_customer_created WHERE " + filter.condition;
}

struct InvoiceFigures {
  qint64 count = 0;
  double total = 0;
  double today = 0;
  double credit = 0;
  std::optional<qint64> newestSecond;
};

InvoiceFigures invoiceFigures(StorvellaDatabase& db, const DateFilter& filter, const DateTime& todayStart) {
  InvoiceFigures figures;
  db.query(
      "SELECT count(*), total(total_amount), total(CASE WHEN created_at >= ? THEN total_amount END), "
      "total(CASE WHEN payment_method = 'credit' THEN total_amount END), max(created_at) "
      "FROM pos_invoices WHERE " +
          filter.condition,
      joined({todayStart.secondsSinceEpoch()}, filter.params), [&](const SQLite::Statement& row) {
        figures.count = row.getColumn(0).getInt64();
        figures.total = row.getColumn(1).getDouble();
        figures.today = row.getColumn(2).getDouble();
        figures.credit = row.getColumn(3).getDouble();
        if (!row.getColumn(4).isNull()) figures.newestSecond = row.getColumn(4).getInt64();
      });
  return figures;
}

// The newest invoices, newest first (same second: local id descending). Only the rows
// at or after the creation time of the 8th newest are read.
QList<ReportInvoiceRow> recentInvoices(StorvellaDatabase& db, const DateFilter& filter) {
  const std::string inRange = invoicesInRange(filter);
  const std::string sql =
      "SELECT i.invoice_number, coalesce(c.name, 'Walk-in') AS customer_name, i.total_amount, i.created_at "
      "FROM pos_invoices i LEFT JOIN pos_customers c ON c.local_id = i.customer_local_id "
      "WHERE i.rowid IN (" +
      inRange + " AND created_at >= ifnull((SELECT created_at FROM pos_invoices INDEXED BY " +
      "idx_pos_invoices_customer_created WHERE " + filter.condition +
      " ORDER BY created_at DESC LIMIT 1 OFFSET ?), -9223372036854775808)) "
      "ORDER BY i.created_at DESC, i.local_id DESC LIMIT ?";
  SqlParams params = joined(filter.params, filter.params);
  params.emplace_back(qint64{DriftReportsReadRepository::recentInvoiceLimit - 1});
  params.emplace_back(qint64{DriftReportsReadRepository::recentInvoiceLimit});
  QList<ReportInvoiceRow> rows;
  db.query(sql, params, [&](const SQLite::Statement& row) {
    rows.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)), row.getColumn(2).getDouble(),
                 DateTime::fromSeconds(row.getColumn(3).getInt64())});
  });
  return rows;
}

// Sales per local calendar day of the newest days of the range, oldest first. Reads the
// invoices of the newest 14 calendar days, and further back only while fewer than 14
// days had sales.
QList<DailySalesRow> dailySales(StorvellaDatabase& db, const std::optional<DateTime>& start,
                                const std::optional<DateTime>& end, std::optional<qint64> newestSecond) {
  const qsizetype wanted = DriftReportsReadRepository::dailySalesLimit;
  QMap<qint64, std::pair<DateTime, double>> days;  // by the day's first second
  std::optional<DateTime> upper = end;
  while (newestSecond && days.size() < wanted) {
    DateTime lower = DateTime::fromSeconds(*newestSecond).startOfDay().addDays(-(wanted - days.size() - 1));
    if (start && *start > lower) lower = *start;
    const DateFilter window("created_at", lower, upper);
    DateTime dayStart, dayEnd;  // the day of the row before, so most rows need no calendar work
    db.query("SELECT created_at, total_amount FROM pos_invoices WHERE rowid IN (" + invoicesInRange(window) + ")",
             window.params, [&](const SQLite::Statement& row) {
               const DateTime at = DateTime::fromSeconds(row.getColumn(0).getInt64());
               if (at < dayStart || at >= dayEnd) {
                 dayStart = at.startOfDay();
                 dayEnd = dayStart.addDays(1);
               }
               auto& day = days[dayStart.secondsSinceEpoch()];
               day.first = dayStart;
               day.second += row.getColumn(1).getDouble();
             });
    if (start && lower == *start) break;
    upper = lower;
    const DateFilter before("created_at", start, upper);
    const SqlValue newest = db.queryValue("SELECT max(created_at) FROM pos_invoices WHERE " + before.condition,
                                          before.params);
    newestSecond = isSqlNull(newest) ? std::nullopt : std::optional<qint64>(integerOf(newest));
  }
  QList<DailySalesRow> rows;
  for (auto day = days.cbegin(); day != days.cend(); ++day) rows.append({dateLabel(day->first), day->second});
  return rows.mid(std::max<qsizetype>(0, rows.size() - wanted));
}

struct TopItems {
  QList<TopItemRow> rows;
  double costOfGoods = 0;
};

// Items sold in the range, largest amount first, and their cost at today's purchase
// prices (0 for an item that is no product, such as a service). The invoices of the
// range are found first and their lines joined to them; over all time the lines alone
// are read, since every line belongs to an invoice (foreign keys are enforced).
TopItems topItems(StorvellaDatabase& db, const std::optional<DateTime>& start, const std::optional<DateTime>& end) {
  const bool wholeHistory = !start && !end;
  const DateFilter filter("i.created_at", start, end);
  const std::string lines =
      wholeHistory ? std::string("SELECT item_local_id, item_name, quantity, total_price FROM pos_invoice_items")
                   : "SELECT ii.item_local_id, ii.item_name, ii.quantity, ii.total_price FROM pos_invoices i "
                     "CROSS JOIN pos_invoice_items ii ON ii.invoice_local_id = i.local_id WHERE " +
                         filter.condition;
  const std::string sql =
      "SELECT t.item_name, t.quantity, t.amount, coalesce(p.purchase_price, 0) "
      "FROM (SELECT item_local_id, item_name, total(quantity) AS quantity, total(total_price) AS amount "
      "FROM (" +
      lines +
      ") GROUP BY item_local_id, item_name) t "
      "LEFT JOIN pos_products p ON p.local_id = t.item_local_id "
      "ORDER BY t.amount DESC, t.item_name, t.item_local_id";
  TopItems result;
  db.query(sql, wholeHistory ? SqlParams{} : filter.params, [&](const SQLite::Statement& row) {
    const double quantity = row.getColumn(1).getDouble();
    result.costOfGoods += quantity * row.getColumn(3).getDouble();
    if (result.rows.size() < DriftReportsReadRepository::topItemLimit) {
      result.rows.append({readSqlText(row.getColumn(0)), quantity, row.getColumn(2).getDouble()});
    }
  });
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
        rows.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)), row.getColumn(2).getDouble(),
                     optionalText(row.getColumn(3)), optionalText(row.getColumn(4)),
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
  db.query(std::string("SELECT local_id, name, unit, current_stock, low_stock_alert FROM pos_products WHERE ") +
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

DashboardReport DriftReportsReadRepository::loadDashboardReport(const OfflineDatabaseState& state,
                                                                std::optional<DateTime> start,
                                                                std::optional<DateTime> end) {
  const DateTime now = clock_.now();
  const DateTime todayStart = now.toLocal().startOfDay();
  const DateFilter invoices("created_at", start, end);

  DashboardReport report;
  const InvoiceFigures figures = invoiceFigures(database_, invoices, todayStart);
  report.totalSales = figures.total;
  report.todaySales = figures.today;
  report.creditSales = figures.credit;
  report.invoiceCount = figures.count;
  if (figures.count > 0) {
    const TopItems items = topItems(database_, start, end);
    report.topItems = items.rows;
    report.costOfGoods = items.costOfGoods;
    report.recentInvoices = recentInvoices(database_, invoices);
    report.dailySales = dailySales(database_, start, end, figures.newestSecond);
  }

  const DateFilter payments("created_at", start, end);
  report.collected = realOf(database_.queryValue(
      "SELECT CAST(coalesce(sum(amount), 0) AS REAL) AS total FROM pos_payments WHERE " + payments.condition,
      payments.params));
  // The figure counts every expense of the range; the list shows the newest 200.
  report.expenses = realOf(database_.queryValue(
      "SELECT total(amount) FROM pos_expenses WHERE " + payments.condition, payments.params));
  report.expenseRows = expenseRows(database_, payments);
  report.totalOutstanding = realOf(database_.queryValue(
      "SELECT CAST(coalesce(sum(outstanding_balance), 0) AS REAL) AS total FROM pos_customers"));
  report.productCount = integerOf(database_.queryValue("SELECT count(*) AS count FROM pos_products"));
  report.lowStockCount = integerOf(
      database_.queryValue(std::string("SELECT count(*) FROM pos_products WHERE ") + lowStockCondition));
  report.inventoryAlerts = inventoryAlerts(database_, state.businessProfile.businessTemplate, now,
                                           lowStockItems(database_, InventoryAlertCollector::lowStockLimit));
  return report;
}
