#include "core/offline/drift/drift_reports_read_repository.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cstring>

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

// What one pass over the invoices of the range gives: the figures, the sales of every
// local calendar day and the ids of the newest invoices.
struct InvoicePass {
  qint64 count = 0;
  double total = 0;
  double today = 0;
  double credit = 0;
  QMap<qint64, std::pair<DateTime, double>> days;  // by the day's first second
  // The newest invoices so far, newest first (same second: local id descending).
  QList<std::pair<qint64, QByteArray>> newest;
};

bool isNewer(qint64 second, const QByteArray& id, const std::pair<qint64, QByteArray>& other) {
  return second != other.first ? second > other.first : id > other.second;
}

// There is no index on the invoices' creation time, so every range costs a scan of the
// table: it is read once, and the figures, the days and the newest rows come from that
// one pass instead of a statement each.
InvoicePass invoicePass(StorvellaDatabase& db, const DateFilter& filter, const DateTime& todayStart) {
  const qsizetype recentLimit = DriftReportsReadRepository::recentInvoiceLimit;
  const qint64 todaySecond = todayStart.secondsSinceEpoch();
  InvoicePass pass;
  DateTime dayStart, dayEnd;  // the day of the row before, so most rows need no calendar work
  std::pair<DateTime, double>* day = nullptr;
  db.query("SELECT created_at, total_amount, payment_method, local_id FROM pos_invoices WHERE " + filter.condition,
           filter.params, [&](const SQLite::Statement& row) {
             const qint64 second = row.getColumn(0).getInt64();
             const double amount = row.getColumn(1).getDouble();
             ++pass.count;
             pass.total += amount;
             if (second >= todaySecond) pass.today += amount;
             const SQLite::Column method = row.getColumn(2);
             if (method.getBytes() == 6 && std::memcmp(method.getText(), "credit", 6) == 0) pass.credit += amount;

             const DateTime at = DateTime::fromSeconds(second);
             if (day == nullptr || at < dayStart || at >= dayEnd) {
               dayStart = at.startOfDay();
               dayEnd = dayStart.addDays(1);
               day = &pass.days[dayStart.secondsSinceEpoch()];
               day->first = dayStart;
             }
             day->second += amount;

             if (pass.newest.size() == recentLimit && second < pass.newest.last().first) return;
             const SQLite::Column idColumn = row.getColumn(3);
             const QByteArray id(idColumn.getText(), idColumn.getBytes());
             if (pass.newest.size() == recentLimit && !isNewer(second, id, pass.newest.last())) return;
             auto place = std::find_if(pass.newest.begin(), pass.newest.end(),
                                       [&](const auto& other) { return isNewer(second, id, other); });
             pass.newest.insert(place, {second, id});
             if (pass.newest.size() > recentLimit) pass.newest.removeLast();
           });
  return pass;
}

QList<ReportInvoiceRow> recentInvoices(StorvellaDatabase& db, const QList<std::pair<qint64, QByteArray>>& newest) {
  QList<ReportInvoiceRow> rows;
  for (const auto& [second, id] : newest) {
    db.query(
        "SELECT i.invoice_number, coalesce(c.name, 'Walk-in') AS customer_name, i.total_amount, i.created_at "
        "FROM pos_invoices i LEFT JOIN pos_customers c ON c.local_id = i.customer_local_id WHERE i.local_id = ?",
        {QString::fromUtf8(id)}, [&](const SQLite::Statement& row) {
          rows.append({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)), row.getColumn(2).getDouble(),
                        DateTime::fromSeconds(row.getColumn(3).getInt64())});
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

struct ItemTotal {
  QByteArray itemId;
  QByteArray name;
  double quantity = 0;
  double amount = 0;
};

// Items sold in the range, largest amount first, and their cost at today's purchase
// prices (0 for an item that is no product, such as a service). The invoices of the
// range are found first and their lines joined to them; when the range holds every
// invoice the lines alone are read, since every line belongs to an invoice (foreign
// keys are enforced). The
// lines are summed by item id and name here: a hash beats the statement's sort.
TopItems topItems(StorvellaDatabase& db, const std::optional<DateTime>& start, const std::optional<DateTime>& end,
                  bool wholeHistory) {
  const DateFilter filter("i.created_at", start, end);
  const std::string sql =
      wholeHistory ? std::string("SELECT item_local_id, item_name, quantity, total_price FROM pos_invoice_items")
                   : "SELECT ii.item_local_id, ii.item_name, ii.quantity, ii.total_price FROM pos_invoices i "
                     "CROSS JOIN pos_invoice_items ii ON ii.invoice_local_id = i.local_id WHERE " +
                         filter.condition;
  QList<ItemTotal> totals;
  QHash<QByteArray, qsizetype> firstOfItem;  // item id -> its first total; names of one id chain on
  QList<qsizetype> nextOfItem;
  db.query(sql, wholeHistory ? SqlParams{} : filter.params, [&](const SQLite::Statement& row) {
    const SQLite::Column idColumn = row.getColumn(0);
    const SQLite::Column nameColumn = row.getColumn(1);
    const QByteArray id = QByteArray::fromRawData(idColumn.getText(), idColumn.getBytes());
    const QByteArray name = QByteArray::fromRawData(nameColumn.getText(), nameColumn.getBytes());
    qsizetype index = firstOfItem.value(id, -1);
    while (index >= 0 && totals[index].name != name) index = nextOfItem[index];
    if (index < 0) {
      index = totals.size();
      totals.append({QByteArray(id.constData(), id.size()), QByteArray(name.constData(), name.size())});
      const auto first = firstOfItem.constFind(id);
      nextOfItem.append(first == firstOfItem.constEnd() ? -1 : *first);
      firstOfItem.insert(totals.last().itemId, index);
    }
    totals[index].quantity += row.getColumn(2).getDouble();
    totals[index].amount += row.getColumn(3).getDouble();
  });

  TopItems result;
  if (totals.isEmpty()) return result;
  QHash<QByteArray, double> purchasePrices;
  purchasePrices.reserve(firstOfItem.size());
  db.query("SELECT local_id, purchase_price FROM pos_products", {}, [&](const SQLite::Statement& row) {
    const SQLite::Column id = row.getColumn(0);
    const QByteArray key = QByteArray::fromRawData(id.getText(), id.getBytes());
    if (firstOfItem.contains(key)) purchasePrices.insert(QByteArray(key.constData(), key.size()), row.getColumn(1).getDouble());
  });
  for (const ItemTotal& item : totals) result.costOfGoods += item.quantity * purchasePrices.value(item.itemId, 0);

  const qsizetype shown = std::min<qsizetype>(totals.size(), DriftReportsReadRepository::topItemLimit);
  std::partial_sort(totals.begin(), totals.begin() + shown, totals.end(), [](const ItemTotal& a, const ItemTotal& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    return a.name != b.name ? a.name < b.name : a.itemId < b.itemId;
  });
  for (qsizetype i = 0; i < shown; ++i) {
    result.rows.append({QString::fromUtf8(totals[i].name), totals[i].quantity, totals[i].amount});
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
  const InvoicePass pass = invoicePass(database_, invoices, todayStart);
  report.totalSales = pass.total;
  report.todaySales = pass.today;
  report.creditSales = pass.credit;
  report.invoiceCount = pass.count;
  if (pass.count > 0) {
    const bool wholeHistory =
        (!start && !end) || pass.count == integerOf(database_.queryValue("SELECT count(*) FROM pos_invoices"));
    const TopItems items = topItems(database_, start, end, wholeHistory);
    report.topItems = items.rows;
    report.costOfGoods = items.costOfGoods;
    report.recentInvoices = recentInvoices(database_, pass.newest);
    report.dailySales = dailySales(pass.days);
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
