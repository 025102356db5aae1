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
#include <thread>

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_report_cache.h"
#include "core/offline/drift/snapshot_readers.h"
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

// The sold items by their key (the cache's, or one given by the reader), in the order a
// pass meets them, with their totals and today's purchase price; names are read only for
// the top. A reader that keys the items itself also keeps their (item id, name) by key.
struct ItemTotals {
  std::vector<qint64> keys;
  std::vector<double> quantities;
  std::vector<double> amounts;
  std::vector<double> purchasePrices;
  std::vector<std::pair<QByteArray, QByteArray>> names;  // by key - 1; empty for the cache's keys
};

// What one pass over the range's invoices gives: the invoice figures, the sales of every
// local calendar day, the ids of the newest invoices and the items sold (in the order of
// their first line in the range, summed in line order).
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

// A pass under way: what it summed and where it stands. Invoices must come ordered by
// creation time, each second's by local id, and the lines of each second in rowid order,
// so every sum runs in one order whichever way the rows were read.
struct PassState {
  RangePass pass;
  qint64 todaySecond = 0;
  qint64 dayStart = 0, dayEnd = 0;    // the day of the invoice before, so most need no calendar work
  std::vector<qsizetype> indexOfKey;  // item key -> its place in `pass.items`, or -1
  std::array<std::pair<qint64, std::string>, DriftReportsReadRepository::recentInvoiceLimit> latest;
  size_t seen = 0;
  qint64 lastSecond = std::numeric_limits<qint64>::min();  // the last second walked
  // Looked up again at the first invoice of each walk: the map may have been copied out since.
  std::pair<DateTime, double>* day = nullptr;

  void beginWalk() { day = nullptr; }

  void addInvoice(qint64 second, std::string_view localId, double total, bool credit) {
    ++pass.count;
    pass.total += total;
    if (second >= todaySecond) pass.today += total;
    if (credit) pass.credit += total;
    if (day == nullptr || second < dayStart || second >= dayEnd) {
      const DateTime start = DateTime::fromSeconds(second).startOfDay();
      dayStart = start.secondsSinceEpoch();
      dayEnd = start.addDays(1).secondsSinceEpoch();
      day = &pass.days[dayStart];
      day->first = start;
    }
    day->second += total;
    // Each invoice is newer than every one before it: keep the last few.
    auto& slot = latest[seen++ % latest.size()];
    slot.first = second;
    slot.second.assign(localId);
  }

  void addLine(qint64 itemKey, double quantity, double amount) {
    ItemTotals& items = pass.items;
    if (itemKey >= qint64(indexOfKey.size())) indexOfKey.resize(itemKey + 1, -1);
    qsizetype& index = indexOfKey[itemKey];
    if (index < 0) {
      index = qsizetype(items.keys.size());
      items.keys.push_back(itemKey);
      items.quantities.push_back(0);
      items.amounts.push_back(0);
    }
    items.quantities[index] += quantity;
    items.amounts[index] += amount;
  }
};

// Walks the seconds of the cache in `condition`, in time order, on from `s`. Each
// second's invoices come by local id and its lines in rowid order. The loop reads columns
// straight from the statement.
void walkSeconds(StorvellaDatabase& db, const std::string& condition, const SqlParams& params, bool withItems,
                 PassState& s) {
  s.beginWalk();
  db.queryRows(std::string("SELECT created_at, invoices, ") + (withItems ? "lines" : "x''") +
                   " FROM temp.sv_report_seconds WHERE " + condition + " ORDER BY created_at",
               params, [&](sqlite3_stmt* statement) {
                 const qint64 second = sqlite3_column_int64(statement, 0);
                 const void* invoices = sqlite3_column_blob(statement, 1);
                 drift_report_cache::forEachInvoice(
                     invoices, sqlite3_column_bytes(statement, 1), [&](const auto& invoice) {
                       s.addInvoice(second, invoice.localId, invoice.total, invoice.credit);
                     });
                 const void* lines = sqlite3_column_blob(statement, 2);
                 drift_report_cache::forEachLine(
                     lines, sqlite3_column_bytes(statement, 2),
                     [&](const auto& line) { s.addLine(line.itemKey, line.quantity, line.amount); });
                 s.lastSecond = second;
               });
}

// What the pass gives so far: its figures with the newest invoices.
RangePass passResult(const PassState& s) {
  RangePass pass = s.pass;
  for (size_t n = 0; n < std::min(s.seen, s.latest.size()); ++n) {
    const auto& [second, id] = s.latest[(s.seen - 1 - n) % s.latest.size()];
    pass.newest.append({second, QByteArray(id.data(), qsizetype(id.size()))});
  }
  return pass;
}

// The items' purchase prices as the cache holds them.
void cachedPurchasePrices(StorvellaDatabase& db, const PassState& s, ItemTotals& items) {
  if (items.keys.empty()) return;
  items.purchasePrices.resize(items.keys.size(), 0);
  db.queryRows("SELECT key, purchase_price FROM temp.sv_report_items WHERE key < ?",
               {qint64(s.indexOfKey.size())}, [&](sqlite3_stmt* row) {
                 const qsizetype index = s.indexOfKey[sqlite3_column_int64(row, 0)];
                 if (index >= 0) items.purchasePrices[index] = sqlite3_column_double(row, 1);
               });
}

RangePass rangePass(StorvellaDatabase& db, const DateFilter& filter, qint64 todaySecond, bool withItems) {
  PassState s;
  s.todaySecond = todaySecond;
  walkSeconds(db, filter.condition, filter.params, withItems, s);
  RangePass pass = passResult(s);
  cachedPurchasePrices(db, s, pass.items);
  return pass;
}

// ---- The same figures read straight from the tables ----

// Item keys given in the order the (item id, name) pairs are first met, from 1. Each key
// keeps the pair's hash, so keys made elsewhere are looked up without hashing again.
class ItemKeys {
 public:
  static size_t hashOf(const QByteArray& id, const QByteArray& name) { return qHashMulti(0, id, name); }

  qint64 keyOf(const QByteArray& id, const QByteArray& name) { return keyOf(id, name, hashOf(id, name)); }
  qint64 keyOf(const QByteArray& id, const QByteArray& name, size_t hash) {
    const auto found = first_.constFind(hash);
    const qint64 chain = found == first_.constEnd() ? 0 : *found;
    for (qint64 key = chain; key != 0; key = next_[size_t(key - 1)]) {
      const auto& [keptId, keptName] = names[size_t(key - 1)];
      if (keptId == id && keptName == name) return key;
    }
    names.emplace_back(QByteArray(id.constData(), id.size()), QByteArray(name.constData(), name.size()));
    hashes.push_back(hash);
    next_.push_back(chain);
    const qint64 key = qint64(names.size());
    first_.insert(hash, key);
    return key;
  }

  std::vector<std::pair<QByteArray, QByteArray>> names;  // by key - 1
  std::vector<size_t> hashes;                            // by key - 1

 private:
  QHash<size_t, qint64> first_;  // hash -> the newest key with it; older ones chain on
  std::vector<qint64> next_;     // by key - 1
};

QByteArray columnView(sqlite3_stmt* statement, int column) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
}

struct TableInvoice {
  qint64 createdAt;
  std::string localId;
  double total;
  bool credit;
};

struct TableLine {
  qint64 createdAt;  // of its invoice
  qint64 row;
  qint64 key;
  double quantity;
  double amount;
};

// Ids compare byte by byte, as SQLite's BINARY collation and the cache do.
bool invoiceBefore(const TableInvoice& a, const TableInvoice& b) {
  return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.localId < b.localId;
}

bool lineBefore(const TableLine& a, const TableLine& b) {
  return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.row < b.row;
}

// Today's purchase price of each item's product (0 for no product), as the cache keeps it.
// Beyond a few thousand items one pass over the products costs less than a lookup each.
void tablePurchasePrices(StorvellaDatabase& db, ItemTotals& items) {
  items.purchasePrices.assign(items.keys.size(), 0);
  if (items.keys.size() > 2000) {
    // Product id -> its first item; the items of one id (under other names) chain on.
    QHash<QByteArray, qsizetype> firstItem;
    firstItem.reserve(qsizetype(items.keys.size()));
    std::vector<qsizetype> nextItem(items.keys.size(), -1);
    for (size_t i = 0; i < items.keys.size(); ++i) {
      qsizetype& first = firstItem[items.names[size_t(items.keys[i] - 1)].first];
      if (first != 0) nextItem[i] = first - 1;
      first = qsizetype(i) + 1;  // stored one up, so 0 is "none yet"
    }
    db.queryRows("SELECT local_id, purchase_price FROM pos_products", {}, [&](sqlite3_stmt* row) {
      const auto found = firstItem.constFind(columnView(row, 0));
      if (found == firstItem.constEnd()) return;
      for (qsizetype i = *found - 1; i >= 0; i = nextItem[size_t(i)])
        items.purchasePrices[size_t(i)] = sqlite3_column_double(row, 1);
    });
    return;
  }
  DriftConnection::StatementLease priceOf =
      db.prepare("SELECT coalesce((SELECT purchase_price FROM pos_products WHERE local_id = ?), 0)");
  for (size_t i = 0; i < items.keys.size(); ++i) {
    const QByteArray& id = items.names[size_t(items.keys[i] - 1)].first;
    priceOf->bind(1, std::string(id.constData(), size_t(id.size())));
    if (priceOf->executeStep()) items.purchasePrices[i] = priceOf->getColumn(0).getDouble();
    priceOf->reset();
  }
}

// Every line of all time in rowid order, keyed and summed as the cache's build does.
ItemTotals tableAllTimeItemTotals(StorvellaDatabase& db) {
  ItemKeys keys;
  ItemTotals totals;
  db.queryRows("SELECT item_local_id, item_name, quantity, total_price FROM pos_invoice_items ORDER BY rowid",
               {}, [&](sqlite3_stmt* row) {
                 const qint64 key = keys.keyOf(columnView(row, 0), columnView(row, 1));
                 if (key > qint64(totals.keys.size())) {
                   totals.keys.push_back(key);
                   totals.quantities.push_back(0);
                   totals.amounts.push_back(0);
                 }
                 totals.quantities[size_t(key - 1)] += sqlite3_column_double(row, 2);
                 totals.amounts[size_t(key - 1)] += sqlite3_column_double(row, 3);
               });
  totals.names = std::move(keys.names);
  tablePurchasePrices(db, totals);
  return totals;
}

// The payments of the range summed by (created_at, local_id), the order of the cache's
// table, one after another as SQL's sum() adds them.
double tableCollected(StorvellaDatabase& db, const DateFilter& filter) {
  std::vector<std::tuple<qint64, std::string, double>> payments;
  db.queryRows("SELECT created_at, local_id, amount FROM pos_payments WHERE " + filter.condition,
               filter.params, [&](sqlite3_stmt* row) {
                 const QByteArray id = columnView(row, 1);
                 payments.emplace_back(sqlite3_column_int64(row, 0), std::string(id.constData(), id.size()),
                                       sqlite3_column_double(row, 2));
               });
  std::sort(payments.begin(), payments.end());
  double sum = 0;
  for (const auto& payment : payments) sum += std::get<2>(payment);
  return sum;
}

// Today's purchase price of every product, read on a reader of the caller's snapshot by a
// thread of its own while the caller reads the lines.
class PricesAside {
 public:
  explicit PricesAside(StorvellaDatabase& db)
      : readers_(db.filePath(), 1, &drift_change_counts::salesFingerprint) {
    if (!readers_.agreeWith(drift_change_counts::salesFingerprint(db))) return;
    thread_ = std::thread([this] {
      try {
        readers_.run(1, [this](StorvellaDatabase& reader, int) {
          reader.queryRows(
              "SELECT local_id, purchase_price FROM pos_products", {}, [this](sqlite3_stmt* row) {
                const QByteArray id = columnView(row, 0);
                prices_.insert(QByteArray(id.constData(), id.size()), sqlite3_column_double(row, 1));
              });
        });
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  }
  ~PricesAside() {
    if (thread_.joinable()) thread_.join();
  }
  PricesAside(const PricesAside&) = delete;
  PricesAside& operator=(const PricesAside&) = delete;

  // Prices the items; false when the reader saw another snapshot (the caller prices them).
  bool price(ItemTotals& items) {
    if (!thread_.joinable()) return false;
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    items.purchasePrices.resize(items.keys.size());
    for (size_t i = 0; i < items.keys.size(); ++i)
      items.purchasePrices[i] = prices_.value(items.names[size_t(items.keys[i] - 1)].first, 0);
    return true;
  }

 private:
  SnapshotReaders readers_;
  QHash<QByteArray, double> prices_;
  std::exception_ptr error_;
  std::thread thread_;
};

// The sales figures of a range read through the creation-time indexes of the invoices
// and payments, summed in the cache's order. `everyInvoice`: the range holds every
// invoice, whose items are then all-time totals (as the cache's report gives them).
// The stretch of rowids [first, last] that holds every row of `from` (a table, or a join
// whose rowid is named in `rowid`) matching `condition`, read off a covering index; none
// when no row matches or the stretch holds far more rows than match. Sales mostly come in
// time order, so a range's invoices, and their lines, lie in one short stretch: reading it
// straight (the condition still picks the rows) costs a fraction of one index lookup per row.
std::optional<std::pair<qint64, qint64>> denseStretch(StorvellaDatabase& db, const std::string& rowid,
                                                      const std::string& from, const std::string& condition,
                                                      const SqlParams& params) {
  std::optional<std::pair<qint64, qint64>> stretch;
  db.queryRows("SELECT min(" + rowid + "), max(" + rowid + "), count(*) FROM " + from + " WHERE " + condition,
               params, [&](sqlite3_stmt* row) {
                 const qint64 count = sqlite3_column_int64(row, 2);
                 if (count == 0) return;
                 const qint64 first = sqlite3_column_int64(row, 0);
                 const qint64 last = sqlite3_column_int64(row, 1);
                 if (last - first + 1 <= 2 * count + 1000) stretch.emplace(first, last);
               });
  return stretch;
}

RangePass tableRangePass(StorvellaDatabase& db, const std::optional<DateTime>& start,
                         const std::optional<DateTime>& end, qint64 todaySecond, bool everyInvoice,
                         bool mayUseReaders) {
  const DateFilter range("created_at", start, end);
  // The invoices by rowid when they lie close together (the unary + keeps the planner on
  // the rowids), else along the creation-time index.
  const std::optional<std::pair<qint64, qint64>> invoiceRows =
      everyInvoice ? std::nullopt : denseStretch(db, "rowid", "pos_invoices", range.condition, range.params);
  const DateFilter rowRange("+created_at", start, end);
  std::string invoiceCondition = range.condition;
  SqlParams invoiceParams = range.params;
  if (invoiceRows) {
    invoiceCondition = "rowid BETWEEN ? AND ? AND " + rowRange.condition;
    invoiceParams = joined({invoiceRows->first, invoiceRows->second}, rowRange.params);
  }
  std::vector<TableInvoice> invoices;
  db.queryRows(
      "SELECT created_at, local_id, total_amount, payment_method = 'credit' FROM pos_invoices WHERE " +
          invoiceCondition,
      invoiceParams, [&](sqlite3_stmt* row) {
        const QByteArray id = columnView(row, 1);
        invoices.push_back({sqlite3_column_int64(row, 0), std::string(id.constData(), id.size()),
                            sqlite3_column_double(row, 2), sqlite3_column_int(row, 3) != 0});
      });
  std::sort(invoices.begin(), invoices.end(), invoiceBefore);
  PassState s;
  s.todaySecond = todaySecond;
  for (const TableInvoice& invoice : invoices)
    s.addInvoice(invoice.createdAt, invoice.localId, invoice.total, invoice.credit);

  // Many lines name many items, which one pass over the products prices at less cost
  // than a lookup each; it runs meanwhile.
  std::optional<PricesAside> prices;
  if (mayUseReaders && !everyInvoice && invoices.size() > 1000) prices.emplace(db);
  ItemKeys keys;
  if (!everyInvoice && !invoices.empty()) {
    const DateFilter lineRange(invoiceRows ? "+i.created_at" : "i.created_at", start, end);
    std::string lineCondition = lineRange.condition;
    SqlParams lineParams = lineRange.params;
    if (invoiceRows) {
      lineCondition = "i.rowid BETWEEN ? AND ? AND " + lineRange.condition;
      lineParams = joined({invoiceRows->first, invoiceRows->second}, lineRange.params);
    }
    const char* const joinedLines =
        "pos_invoices i CROSS JOIN pos_invoice_items ii ON ii.invoice_local_id = i.local_id";
    // The lines of close invoices are close too: found on the invoice index alone, then
    // read by rowid and kept when their invoice is in the range.
    const std::optional<std::pair<qint64, qint64>> lineRows =
        invoiceRows ? denseStretch(db, "ii.rowid", joinedLines, lineCondition, lineParams) : std::nullopt;
    std::vector<TableLine> lines;
    const auto addLine = [&](sqlite3_stmt* row, qint64 createdAt) {
      lines.push_back({createdAt, sqlite3_column_int64(row, 1), 0, sqlite3_column_double(row, 4),
                       sqlite3_column_double(row, 5)});
      // Keyed in the order read; only the order met below counts for the sums.
      lines.back().key = keys.keyOf(columnView(row, 2), columnView(row, 3));
    };
    if (lineRows) {
      QHash<QByteArray, qint64> createdAtOf;
      createdAtOf.reserve(qsizetype(invoices.size()));
      for (const TableInvoice& invoice : invoices)
        createdAtOf.insert(QByteArray::fromRawData(invoice.localId.data(), qsizetype(invoice.localId.size())),
                           invoice.createdAt);
      db.queryRows(
          "SELECT invoice_local_id, rowid, item_local_id, item_name, quantity, total_price "
          "FROM pos_invoice_items WHERE rowid BETWEEN ? AND ?",
          {lineRows->first, lineRows->second}, [&](sqlite3_stmt* row) {
            const auto invoice = createdAtOf.constFind(columnView(row, 0));
            if (invoice != createdAtOf.constEnd()) addLine(row, *invoice);
          });
    } else {
      db.queryRows(
          "SELECT i.created_at, ii.rowid, ii.item_local_id, ii.item_name, ii.quantity, ii.total_price FROM " +
              std::string(joinedLines) + " WHERE " + lineCondition,
          lineParams, [&](sqlite3_stmt* row) { addLine(row, sqlite3_column_int64(row, 0)); });
    }
    std::sort(lines.begin(), lines.end(), lineBefore);
    for (const TableLine& line : lines) s.addLine(line.key, line.quantity, line.amount);
  }
  RangePass pass = passResult(s);
  pass.items.names = std::move(keys.names);
  if (!pass.items.keys.empty() && !(prices && prices->price(pass.items))) tablePurchasePrices(db, pass.items);
  return pass;
}

// ---- All time in parts, on readers of one snapshot ----

// A table's rowids cut into `parts` stretches of about equal width: [first, last] of each.
std::vector<std::pair<qint64, qint64>> rowStretches(StorvellaDatabase& db, const char* table, int parts) {
  std::vector<std::pair<qint64, qint64>> stretches;
  // Two statements: SQLite finds a lone min() or max() of the rowid at once, both together by a scan.
  const SqlValue lowest = db.queryValue(std::string("SELECT min(rowid) FROM ") + table);
  const SqlValue highest = db.queryValue(std::string("SELECT max(rowid) FROM ") + table);
  if (isSqlNull(lowest)) return stretches;
  const qint64 low = std::get<qint64>(lowest);
  const qint64 high = std::get<qint64>(highest);
  const qint64 width = (high - low) / parts + 1;
  for (qint64 first = low; first <= high; first += width)
    stretches.emplace_back(first, std::min(high, first + width - 1));
  return stretches;
}

// Rows with a creation time and a local id, kept in one buffer per part.
struct TimedId {
  qint64 createdAt;
  size_t offset;
  int size;
  double amount;
  bool credit;
};

struct TimedPart {
  std::string ids;
  std::vector<TimedId> rows;

  std::string_view idOf(const TimedId& row) const {
    return std::string_view(ids).substr(row.offset, size_t(row.size));
  }
  void add(sqlite3_stmt* row, double amount, bool credit) {
    const QByteArray id = columnView(row, 1);
    rows.push_back({sqlite3_column_int64(row, 0), ids.size(), int(id.size()), amount, credit});
    ids.append(id.constData(), size_t(id.size()));
  }
  // By (created_at, local id), the order the cache sums in.
  void sort() {
    std::sort(rows.begin(), rows.end(), [this](const TimedId& a, const TimedId& b) {
      return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : idOf(a) < idOf(b);
    });
  }
};

struct TimedRef {
  qint64 createdAt;
  std::string_view id;
  double amount;
  bool credit;
};

// Every part's rows in one list ordered by (created_at, local id); each part is sorted.
std::vector<TimedRef> mergedByTime(const std::vector<TimedPart>& parts) {
  std::vector<TimedRef> merged;
  std::vector<size_t> bounds{0};
  for (const TimedPart& part : parts) {
    for (const TimedId& row : part.rows)
      merged.push_back({row.createdAt, part.idOf(row), row.amount, row.credit});
    bounds.push_back(merged.size());
  }
  const auto before = [](const TimedRef& a, const TimedRef& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  };
  // Parts follow rowids, which mostly follow time: neighbouring parts seldom overlap.
  while (bounds.size() > 2) {
    std::vector<size_t> next{0};
    for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
      if (i + 2 < bounds.size()) {
        std::inplace_merge(merged.begin() + qsizetype(bounds[i]), merged.begin() + qsizetype(bounds[i + 1]),
                           merged.begin() + qsizetype(bounds[i + 2]), before);
        next.push_back(bounds[i + 2]);
      } else {
        next.push_back(bounds[i + 1]);
      }
    }
    bounds = std::move(next);
  }
  return merged;
}

struct LinePart {
  ItemKeys keys;
  struct Line {
    qint64 key;
    double quantity;
    double amount;
  };
  std::vector<Line> lines;  // in rowid order
};

struct AllTimeFigures {
  RangePass pass;
  ItemTotals items;
  double collected = 0;
};

// The figures of a range that holds every invoice, from every invoice and line and the
// range's payments, read in rowid stretches by the readers; the parts are put together and summed in the
// order a single pass sums them.
AllTimeFigures allTimeInParts(StorvellaDatabase& db, SnapshotReaders& readers, qint64 todaySecond,
                              const DateFilter& range) {
  const int parts = readers.size() * 3;
  // One stretch of lines a reader: each stretch keys nearly every item again, and its keys
  // are then looked up once more to put the stretches together.
  const auto lineStretches = rowStretches(db, "pos_invoice_items", readers.size());
  const auto invoiceStretches = rowStretches(db, "pos_invoices", parts);
  const auto paymentStretches = rowStretches(db, "pos_payments", parts);
  std::vector<LinePart> lineParts(lineStretches.size());
  std::vector<TimedPart> invoiceParts(invoiceStretches.size());
  std::vector<TimedPart> paymentParts(paymentStretches.size());
  QHash<QByteArray, double> purchasePrices;
  const int lineTasks = int(lineStretches.size());
  const int invoiceTasks = int(invoiceStretches.size());
  const int paymentTasks = int(paymentStretches.size());
  readers.run(1 + lineTasks + invoiceTasks + paymentTasks, [&](StorvellaDatabase& reader, int task) {
    if (task == 0) {
      reader.queryRows("SELECT local_id, purchase_price FROM pos_products", {}, [&](sqlite3_stmt* row) {
        const QByteArray id = columnView(row, 0);
        purchasePrices.insert(QByteArray(id.constData(), id.size()), sqlite3_column_double(row, 1));
      });
      return;
    }
    task -= 1;
    if (task < lineTasks) {
      LinePart& part = lineParts[size_t(task)];
      reader.queryRows(
          "SELECT item_local_id, item_name, quantity, total_price FROM pos_invoice_items "
          "WHERE rowid BETWEEN ? AND ? ORDER BY rowid",
          {lineStretches[size_t(task)].first, lineStretches[size_t(task)].second}, [&](sqlite3_stmt* row) {
            part.lines.push_back({part.keys.keyOf(columnView(row, 0), columnView(row, 1)),
                                  sqlite3_column_double(row, 2), sqlite3_column_double(row, 3)});
          });
      return;
    }
    task -= lineTasks;
    if (task < invoiceTasks) {
      TimedPart& part = invoiceParts[size_t(task)];
      reader.queryRows(
          "SELECT created_at, local_id, total_amount, payment_method = 'credit' FROM pos_invoices "
          "WHERE rowid BETWEEN ? AND ?",
          {invoiceStretches[size_t(task)].first, invoiceStretches[size_t(task)].second},
          [&](sqlite3_stmt* row) {
            part.add(row, sqlite3_column_double(row, 2), sqlite3_column_int(row, 3) != 0);
          });
      part.sort();
      return;
    }
    task -= invoiceTasks;
    TimedPart& part = paymentParts[size_t(task)];
    // A range that holds every invoice need not hold every payment (a later collection).
    reader.queryRows(
        "SELECT created_at, local_id, amount FROM pos_payments WHERE rowid BETWEEN ? AND ? AND " +
            range.condition,
        joined({paymentStretches[size_t(task)].first, paymentStretches[size_t(task)].second}, range.params),
        [&](sqlite3_stmt* row) { part.add(row, sqlite3_column_double(row, 2), false); });
    part.sort();
  });

  AllTimeFigures figures;
  PassState s;
  s.todaySecond = todaySecond;
  for (const TimedRef& invoice : mergedByTime(invoiceParts))
    s.addInvoice(invoice.createdAt, invoice.id, invoice.amount, invoice.credit);
  figures.pass = passResult(s);
  for (const TimedRef& payment : mergedByTime(paymentParts)) figures.collected += payment.amount;

  // Keys as one pass in rowid order gives them: each part's new items in the order it met them.
  ItemKeys keys;
  ItemTotals& items = figures.items;
  std::vector<qint64> keyOfLocal;
  for (const LinePart& part : lineParts) {
    keyOfLocal.assign(part.keys.names.size() + 1, 0);
    for (size_t local = 0; local < part.keys.names.size(); ++local) {
      keyOfLocal[local + 1] =
          keys.keyOf(part.keys.names[local].first, part.keys.names[local].second, part.keys.hashes[local]);
      if (keyOfLocal[local + 1] > qint64(items.keys.size())) {
        items.keys.push_back(keyOfLocal[local + 1]);
        items.quantities.push_back(0);
        items.amounts.push_back(0);
      }
    }
    for (const LinePart::Line& line : part.lines) {
      const size_t index = size_t(keyOfLocal[size_t(line.key)] - 1);
      items.quantities[index] += line.quantity;
      items.amounts[index] += line.amount;
    }
  }
  items.names = std::move(keys.names);
  items.purchasePrices.resize(items.keys.size());
  for (size_t i = 0; i < items.keys.size(); ++i)
    items.purchasePrices[i] = purchasePrices.value(items.names[i].first, 0);
  return figures;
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
  std::optional<DriftConnection::StatementLease> nameOf;
  if (totals.names.empty())
    nameOf.emplace(db.prepare("SELECT item_local_id, item_name FROM temp.sv_report_items WHERE key = ?"));
  for (size_t i = 0; i < totals.keys.size(); ++i) {
    if (!(totals.amounts[i] >= lowestShown)) continue;
    if (!totals.names.empty()) {
      const auto& [id, name] = totals.names[size_t(totals.keys[i] - 1)];
      candidates.push_back({id, name, totals.quantities[i], totals.amounts[i]});
      continue;
    }
    (*nameOf)->bind(1, static_cast<int64_t>(totals.keys[i]));
    if ((*nameOf)->executeStep()) {
      const SQLite::Column id = (*nameOf)->getColumn(0);
      const SQLite::Column name = (*nameOf)->getColumn(1);
      candidates.push_back({QByteArray(id.getText(), id.getBytes()),
                            QByteArray(name.getText(), name.getBytes()), totals.quantities[i],
                            totals.amounts[i]});
    }
    (*nameOf)->reset();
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

// The report from its sales figures (`items`: those its top items and cost of goods
// come from) and the figures every report reads from the tables.
DashboardReport finishReport(StorvellaDatabase& db, const OfflineDatabaseState& state, const DateTime& now,
                             const DateFilter& range, const RangePass& pass, const ItemTotals& items,
                             double collected) {
  DashboardReport report;
  report.totalSales = pass.total;
  report.todaySales = pass.today;
  report.creditSales = pass.credit;
  report.invoiceCount = pass.count;
  if (pass.count > 0) {
    const TopItems top = topItems(db, items);
    report.topItems = top.rows;
    report.costOfGoods = top.costOfGoods;
    report.recentInvoices = recentInvoices(db, pass.newest);
    report.dailySales = dailySales(pass.days);
  }
  report.collected = collected;
  // The figure counts every expense of the range; the list shows the newest 200.
  report.expenses =
      realOf(db.queryValue("SELECT total(amount) FROM pos_expenses WHERE " + range.condition, range.params));
  report.expenseRows = expenseRows(db, range);
  report.totalOutstanding = realOf(db.queryValue(
      "SELECT CAST(coalesce(sum(outstanding_balance), 0) AS REAL) AS total FROM pos_customers"));
  report.productCount = integerOf(db.queryValue("SELECT count(*) AS count FROM pos_products"));
  report.lowStockCount =
      integerOf(db.queryValue(std::string("SELECT count(*) FROM pos_products WHERE ") + lowStockCondition));
  report.inventoryAlerts = inventoryAlerts(db, state.businessProfile.businessTemplate, now,
                                           lowStockItems(db, InventoryAlertCollector::lowStockLimit));
  return report;
}

}  // namespace

QList<ReportInvoiceRow> DriftReportsReadRepository::loadNewestInvoices(qsizetype limit) {
  // Walks the creation-time index from its end: as many rows as asked, whatever the table holds.
  return database_.readTransaction([&] {
    QList<std::pair<qint64, QByteArray>> newest;
    database_.query(
        "SELECT created_at, local_id FROM pos_invoices ORDER BY created_at DESC, local_id DESC LIMIT ?",
        {qint64{limit}}, [&](const SQLite::Statement& row) {
          newest.append({row.getColumn(0).getInt64(), readSqlText(row.getColumn(1)).toUtf8()});
        });
    return recentInvoices(database_, newest);
  });
}

QList<StockListItem> DriftReportsReadRepository::loadLowStockItems(qsizetype limit) {
  return lowStockItems(database_, limit);
}

DriftReportsReadRepository::LowStockRead DriftReportsReadRepository::loadLowStock(qsizetype limit) {
  // The window counts every matching row before the limit cuts the list: one scan.
  LowStockRead read;
  database_.query(std::string("SELECT local_id, name, unit, current_stock, low_stock_alert, count(*) OVER () "
                              "FROM pos_products WHERE ") +
                      lowStockCondition + " ORDER BY name, local_id LIMIT ?",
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

LocalRecordCounts DriftReportsReadRepository::countRecords() {
  LocalRecordCounts counts;
  counts.products = integerOf(database_.queryValue("SELECT count(*) FROM pos_products"));
  counts.customers = integerOf(database_.queryValue("SELECT count(*) FROM pos_customers"));
  counts.invoices = integerOf(database_.queryValue("SELECT count(*) FROM pos_invoices"));
  return counts;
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
    kept->state.todaySecond = todaySecond;
  }
  try {
    walkSeconds(database, "created_at > ?", {kept->state.lastSecond}, false, kept->state);
    kept->number = ++lastNumber;
    drift_report_cache::markPassed(database, kept->number);
  } catch (...) {
    kept.reset();
    throw;
  }
  RangePass pass = passResult(kept->state);
  cachedPurchasePrices(database, kept->state, pass.items);
  return pass;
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
    // Straight from the tables: a cache built here would end with the connection.
    outcome.report = DriftReportsReadRepository(apart, clock)
                         .loadDashboardReport(state, start, end, DriftReportsReadRepository::Source::tables);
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
                                                                std::optional<DateTime> end, Source source) {
  // Within a write transaction what the pass sums could yet be rolled back.
  const bool mayKeepPass = !database_.inTransaction();
  return database_.readTransaction([&] {
    if (source == Source::tables || (source == Source::automatic && readsFromTables(start, end))) {
      // Readers of the file see none of a write transaction's rows.
      return loadReportFromTables(state, start, end, mayKeepPass);
    }
    drift_report_cache::refresh(database_);
    return loadReport(state, start, end, mayKeepPass);
  });
}

// A range from a start (today, a week, this month) whose invoices are few is read through
// the creation-time indexes in less time than the cache takes to build; a longer one, or
// any range once the cache is ready, reads the cache.
bool DriftReportsReadRepository::readsFromTables(const std::optional<DateTime>& start,
                                                 const std::optional<DateTime>& end) {
  if (!start || drift_report_cache::readyToRead(database_)) return false;
  const DateFilter range("created_at", start, end);
  const qint64 counted = integerOf(database_.queryValue(
      "SELECT count(*) FROM (SELECT 1 FROM pos_invoices WHERE " + range.condition + " LIMIT ?)",
      joined(range.params, {qint64{tableReadLimit + 1}})));
  return counted <= tableReadLimit;
}

DashboardReport DriftReportsReadRepository::loadReportFromTables(const OfflineDatabaseState& state,
                                                                 const std::optional<DateTime>& start,
                                                                 const std::optional<DateTime>& end,
                                                                 bool inParts) {
  const DateTime now = clock_.now();
  const DateTime todayStart = now.toLocal().startOfDay();
  // Whether the range holds every invoice: it starts at or before the first and ends after the last.
  bool everyInvoice = true;
  if (start) {
    const SqlValue first = database_.queryValue("SELECT min(created_at) FROM pos_invoices");
    everyInvoice = isSqlNull(first) || start->secondsSinceEpoch() <= integerOf(first);
  }
  if (end && everyInvoice) {
    const SqlValue last = database_.queryValue("SELECT max(created_at) FROM pos_invoices");
    everyInvoice = isSqlNull(last) || end->secondsSinceEpoch() > integerOf(last);
  }
  const DateFilter range("created_at", start, end);
  if (everyInvoice && inParts) {
    // Every sale is read: by several readers at once when they see what this connection sees.
    SnapshotReaders readers(database_.filePath(), SnapshotReaders::defaultCount(),
                            &drift_change_counts::salesFingerprint);
    if (readers.agreeWith(drift_change_counts::salesFingerprint(database_))) {
      const AllTimeFigures figures =
          allTimeInParts(database_, readers, todayStart.secondsSinceEpoch(), range);
      return finishReport(database_, state, now, range, figures.pass, figures.items, figures.collected);
    }
  }
  const RangePass pass =
      tableRangePass(database_, start, end, todayStart.secondsSinceEpoch(), everyInvoice, inParts);
  const ItemTotals items = pass.count > 0 && everyInvoice ? tableAllTimeItemTotals(database_) : pass.items;
  return finishReport(database_, state, now, range, pass, items, tableCollected(database_, range));
}

DashboardReport DriftReportsReadRepository::loadReport(const OfflineDatabaseState& state,
                                                       const std::optional<DateTime>& start,
                                                       const std::optional<DateTime>& end, bool mayKeepPass) {
  const DateTime now = clock_.now();
  const DateTime todayStart = now.toLocal().startOfDay();
  const DateFilter range("created_at", start, end);

  const bool everySecond = holdsEverySecond(database_, start, end);
  const RangePass pass = mayKeepPass && !start && !end
                             ? allTimePass(database_, allTime_, todayStart.secondsSinceEpoch())
                             : rangePass(database_, range, todayStart.secondsSinceEpoch(), !everySecond);
  // A range that holds every invoice sums every line, as all time does.
  const bool wholeHistory =
      pass.count > 0 && (everySecond || pass.count == drift_report_cache::invoiceCount(database_));
  const double collected = realOf(database_.queryValue(
      "SELECT CAST(coalesce(sum(amount), 0) AS REAL) AS total FROM temp.sv_report_payments WHERE " +
          range.condition,
      range.params));
  return finishReport(database_, state, now, range, pass,
                      wholeHistory ? allTimeItemTotals(database_) : pass.items, collected);
}
