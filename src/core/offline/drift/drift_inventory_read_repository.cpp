#include "core/offline/drift/drift_inventory_read_repository.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <vector>

#include "core/offline/drift/storvella_database.h"
#include "core/values/json.h"
#include "core/values/shared_texts.h"

namespace {

#define STOCK_LIST_COLUMNS                                                                            \
  "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "   \
  "gst_rate, current_stock, low_stock_alert, barcode, image_path, template_fields_json, sync_status " \
  "FROM pos_products"

// The list's order: name, then local id, both in byte order (SQLite's BINARY collation).
constexpr const char* stockListSql = STOCK_LIST_COLUMNS " ORDER BY name, local_id";
constexpr const char* stockListPageSql = STOCK_LIST_COLUMNS " ORDER BY name, local_id LIMIT ? OFFSET ?";
// The same rows in the table's own order, sorted here: walking the name index costs a
// table lookup for every product (the local id is not in the index) and more than
// twice the time of reading the table straight through.
constexpr const char* stockListUnorderedSql = STOCK_LIST_COLUMNS;

#undef STOCK_LIST_COLUMNS

constexpr const char* stockLedgerSql =
    "SELECT change_type, quantity_change, sync_status, created_at FROM pos_stock_ledger "
    "WHERE product_local_id = ? ORDER BY created_at DESC, local_id DESC LIMIT ?";

std::string_view bytesOf(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text == nullptr ? std::string_view() : std::string_view(text, sqlite3_column_bytes(row, column));
}

QString textOf(sqlite3_stmt* row, int column) {
  const std::string_view bytes = bytesOf(row, column);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QString> optionalText(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return textOf(row, column);
}

// Most products carry no template fields; their "{}" needs no JSON parser.
StringMap templateFieldsOf(sqlite3_stmt* row, int column, SharedTexts& texts) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return {};
  const std::string_view text = bytesOf(row, column);
  if (text.empty() || text == "{}") return {};
  // The stored bytes parse as they are. Text that does not parse takes the way through
  // decoded text, which has always read it (invalid UTF-8 there becomes replacement
  // characters first).
  if (std::optional<StringMap> fields = json::readStringMapUtf8(text, &texts)) return std::move(*fields);
  // Never written by this system; an unreadable text shows as no fields rather than
  // hiding the whole list.
  const std::optional<Json> parsed = json::parse(textOf(row, column));
  return parsed ? json::readStringMap(*parsed) : StringMap();
}

// One shared-text table for each column whose values repeat across a catalogue.
struct SharedColumns {
  SharedTexts category;
  SharedTexts hsnCode;
  SharedTexts unit;
  SharedTexts templateTexts;
};

StockListItem stockListItemOf(sqlite3_stmt* row, SharedColumns& shared) {
  StockListItem item;
  item.id = textOf(row, 0);
  item.name = textOf(row, 1);
  item.category = shared.category(bytesOf(row, 2));
  if (sqlite3_column_type(row, 3) != SQLITE_NULL) item.hsnCode = shared.hsnCode(bytesOf(row, 3));
  item.description = optionalText(row, 4);
  item.sku = optionalText(row, 5);
  item.unit = shared.unit(bytesOf(row, 6));
  item.salePrice = sqlite3_column_double(row, 7);
  item.purchasePrice = sqlite3_column_double(row, 8);
  item.gstRate = sqlite3_column_double(row, 9);
  item.currentStock = sqlite3_column_double(row, 10);
  item.minimumStock = sqlite3_column_double(row, 11);
  item.barcode = optionalText(row, 12);
  item.imagePath = optionalText(row, 13);
  item.templateFields = templateFieldsOf(row, 14, shared.templateTexts);
  return item;
}

// The sort key of one row: its name and local id as stored, kept in one buffer for the
// whole list rather than two allocations a row. `head` holds the name's first eight
// bytes, zero-padded, most significant first: two heads that differ order their names
// as the bytes would, so most comparisons never reach the buffer.
struct SortKey {
  quint64 head;
  quint32 name;
  quint32 nameSize;
  quint32 id;
  quint32 idSize;
};

// SQLite's BINARY collation: bytes compared, a prefix first.
int compareBytes(std::string_view left, std::string_view right) {
  const int common = std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
  if (common != 0) return common;
  return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
}

// Every product in the table's order, sorted by name and local id here; nothing when a
// name or a local id is not text (never written so), or the file keeps its text in
// UTF-16, whose order only SQLite knows.
std::optional<QList<StockListItem>> readSortedHere(StorvellaDatabase& database, qint64 rows) {
  if (database.queryValue("PRAGMA encoding") != SqlValue(QStringLiteral("UTF-8"))) return std::nullopt;
  std::vector<StockListItem> items;
  std::vector<SortKey> keys;
  std::string keyBytes;
  items.reserve(static_cast<std::size_t>(rows));
  keys.reserve(static_cast<std::size_t>(rows));
  keyBytes.reserve(static_cast<std::size_t>(rows) * 48);
  SharedColumns shared;
  bool onlyText = true;
  database.queryRows(stockListUnorderedSql, {}, [&](sqlite3_stmt* row) {
    if (!onlyText) return;
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_TEXT) {
      onlyText = false;
      return;
    }
    const std::string_view id = bytesOf(row, 0);
    const std::string_view name = bytesOf(row, 1);
    const auto at = static_cast<quint32>(keyBytes.size());
    keyBytes.append(name).append(id);
    quint64 head = 0;
    for (std::size_t i = 0; i < 8; ++i)
      head = (head << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    keys.push_back({head, at, static_cast<quint32>(name.size()), static_cast<quint32>(at + name.size()),
                    static_cast<quint32>(id.size())});
    items.push_back(stockListItemOf(row, shared));
  });
  if (!onlyText || keyBytes.size() > std::numeric_limits<quint32>::max()) return std::nullopt;

  std::vector<quint32> order(items.size());
  for (quint32 i = 0; i < order.size(); ++i) order[i] = i;
  const std::string_view all(keyBytes);
  std::sort(order.begin(), order.end(), [&](quint32 left, quint32 right) {
    const SortKey& a = keys[left];
    const SortKey& b = keys[right];
    if (a.head != b.head) return a.head < b.head;
    const int byName = compareBytes(all.substr(a.name, a.nameSize), all.substr(b.name, b.nameSize));
    if (byName != 0) return byName < 0;
    return compareBytes(all.substr(a.id, a.idSize), all.substr(b.id, b.idSize)) < 0;
  });
  QList<StockListItem> sorted;
  sorted.reserve(static_cast<qsizetype>(items.size()));
  for (const quint32 index : order) sorted.append(std::move(items[index]));
  return sorted;
}

}  // namespace

QList<StockListItem> DriftInventoryReadRepository::searchStockItems() {
  const qint64 rows = std::get<qint64>(database_.queryValue("SELECT count(*) FROM pos_products"));
  if (std::optional<QList<StockListItem>> sorted = readSortedHere(database_, rows)) return std::move(*sorted);
  QList<StockListItem> items;
  items.reserve(rows);
  SharedColumns shared;
  database_.queryRows(stockListSql, {},
                      [&](sqlite3_stmt* row) { items.append(stockListItemOf(row, shared)); });
  return items;
}

namespace {

struct ApartList {
  QList<StockListItem> items;
  std::exception_ptr error;
};

// Runs in the thread pool on a read-only connection of its own.
ApartList stockListApart(const QString& path) {
  ApartList outcome;
  try {
    StorvellaDatabase apart(path, DriftConnection::Access::readOnly);
    outcome.items = DriftInventoryReadRepository(apart).searchStockItems();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

}  // namespace

QCoro::Task<QList<StockListItem>> DriftInventoryReadRepository::searchStockItemsApart() {
  const QString path = database_.filePath();
  // A file not yet written has no tables for a read-only connection to open.
  if (database_.inTransaction() || !QFileInfo::exists(path)) co_return searchStockItems();
  QFuture<ApartList> reading = QtConcurrent::run(&stockListApart, path);
  ApartList outcome = co_await reading;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(outcome.items);
}

QList<StockListItem> DriftInventoryReadRepository::loadStockListPage(qint64 offset, qint64 limit) {
  QList<StockListItem> items;
  if (limit <= 0) return items;
  SharedColumns shared;
  database_.queryRows(stockListPageSql, {SqlValue(limit), SqlValue(std::max<qint64>(offset, 0))},
                      [&](sqlite3_stmt* row) { items.append(stockListItemOf(row, shared)); });
  return items;
}

QList<StockLedgerRow> DriftInventoryReadRepository::loadStockLedger(const QString& productLocalId) {
  QList<StockLedgerRow> rows;
  database_.query(stockLedgerSql, {productLocalId, qint64{stockLedgerLimit}},
                  [&](const SQLite::Statement& row) {
                    rows.append({readSqlText(row.getColumn(0)), row.getColumn(1).getDouble(),
                                 DateTime::fromSeconds(row.getColumn(3).getInt64())});
                  });
  return rows;
}
