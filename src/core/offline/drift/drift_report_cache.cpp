#include "core/offline/drift/drift_report_cache.h"

#include <QHash>

#include <algorithm>

#include "core/offline/drift/storvella_database.h"

namespace drift_report_cache {
namespace {

const char* const markStale = "UPDATE sv_report_state SET stale = 1 WHERE stale = 0;";

// Today's purchase price of an item id (0 when it is no product, such as a service).
std::string purchasePriceOf(const std::string& itemId) {
  return "coalesce((SELECT purchase_price FROM main.pos_products WHERE local_id = " + itemId + "), 0)";
}

const std::string installStatements[] = {
    "CREATE TEMP TABLE sv_report_state (data_version INTEGER, stale INTEGER NOT NULL)",
    "INSERT INTO sv_report_state VALUES (NULL, 1)",
    "CREATE TEMP TABLE sv_report_invoices (created_at INTEGER NOT NULL, local_id TEXT NOT NULL, "
    "total_amount REAL NOT NULL, credit INTEGER NOT NULL, PRIMARY KEY (created_at, local_id)) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_payments (created_at INTEGER NOT NULL, local_id TEXT NOT NULL, "
    "amount REAL NOT NULL, PRIMARY KEY (created_at, local_id)) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_items (key INTEGER PRIMARY KEY, item_local_id TEXT NOT NULL, "
    "item_name TEXT NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, purchase_price REAL NOT NULL, "
    "UNIQUE (item_local_id, item_name))",
    "CREATE TEMP TABLE sv_report_lines (created_at INTEGER NOT NULL, line_rowid INTEGER NOT NULL, "
    "item_key INTEGER NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, "
    "PRIMARY KEY (created_at, line_rowid)) WITHOUT ROWID",

    // Invoices: a new one is added and a deleted one taken out (lines written before it
    // or left behind make the cache stale, their deletes already do when they go with
    // it); a changed total or method is amended; a re-keyed one makes the cache stale.
    "CREATE TEMP TRIGGER sv_report_invoice_insert AFTER INSERT ON main.pos_invoices BEGIN "
    "INSERT INTO sv_report_invoices VALUES (new.created_at, new.local_id, new.total_amount, "
    "new.payment_method = 'credit'); "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = new.local_id); END",
    "CREATE TEMP TRIGGER sv_report_invoice_delete AFTER DELETE ON main.pos_invoices BEGIN "
    "DELETE FROM sv_report_invoices WHERE created_at = old.created_at AND local_id = old.local_id; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = old.local_id); END",
    "CREATE TEMP TRIGGER sv_report_invoice_rekey AFTER UPDATE OF created_at, local_id ON main.pos_invoices "
    "WHEN old.created_at IS NOT new.created_at OR old.local_id IS NOT new.local_id BEGIN " +
        std::string(markStale) + " END",
    "CREATE TEMP TRIGGER sv_report_invoice_amend AFTER UPDATE OF total_amount, payment_method "
    "ON main.pos_invoices WHEN old.created_at IS new.created_at AND old.local_id IS new.local_id BEGIN "
    "UPDATE sv_report_invoices SET total_amount = new.total_amount, credit = (new.payment_method = 'credit') "
    "WHERE created_at = new.created_at AND local_id = new.local_id; END",

    // Payments are summed when read, so each change is applied exactly.
    "CREATE TEMP TRIGGER sv_report_payment_insert AFTER INSERT ON main.pos_payments BEGIN "
    "INSERT INTO sv_report_payments VALUES (new.created_at, new.local_id, new.amount); END",
    "CREATE TEMP TRIGGER sv_report_payment_delete AFTER DELETE ON main.pos_payments BEGIN "
    "DELETE FROM sv_report_payments WHERE created_at = old.created_at AND local_id = old.local_id; END",
    "CREATE TEMP TRIGGER sv_report_payment_update AFTER UPDATE OF created_at, local_id, amount "
    "ON main.pos_payments BEGIN "
    "DELETE FROM sv_report_payments WHERE created_at = old.created_at AND local_id = old.local_id; "
    "INSERT INTO sv_report_payments VALUES (new.created_at, new.local_id, new.amount); END",

    // Lines: a new line adds to its item's totals in the order the lines were written, as
    // a fresh sum over the table does; taking a line away cannot be undone exactly in
    // floating point, so a deleted or changed line makes the cache stale.
    "CREATE TEMP TRIGGER sv_report_line_insert AFTER INSERT ON main.pos_invoice_items BEGIN "
    "INSERT OR IGNORE INTO sv_report_items (item_local_id, item_name, quantity, amount, purchase_price) "
    "VALUES (new.item_local_id, new.item_name, 0, 0, " + purchasePriceOf("new.item_local_id") + "); "
    "UPDATE sv_report_items SET quantity = quantity + new.quantity, amount = amount + new.total_price "
    "WHERE item_local_id = new.item_local_id AND item_name = new.item_name; "
    "INSERT INTO sv_report_lines SELECT i.created_at, new.rowid, s.key, new.quantity, new.total_price "
    "FROM main.pos_invoices i, sv_report_items s WHERE i.local_id = new.invoice_local_id "
    "AND s.item_local_id = new.item_local_id AND s.item_name = new.item_name; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND new.rowid < "
    "(SELECT max(rowid) FROM main.pos_invoice_items); END",
    "CREATE TEMP TRIGGER sv_report_line_delete AFTER DELETE ON main.pos_invoice_items BEGIN " +
        std::string(markStale) + " END",
    "CREATE TEMP TRIGGER sv_report_line_update AFTER UPDATE OF invoice_local_id, item_local_id, item_name, "
    "quantity, total_price ON main.pos_invoice_items BEGIN " +
        std::string(markStale) + " END",

    // Products: each cached item carries its product's purchase price for the cost of
    // goods. The UNIQUE (item_local_id, item_name) index finds an id's items.
    "CREATE TEMP TRIGGER sv_report_product_insert AFTER INSERT ON main.pos_products BEGIN "
    "UPDATE sv_report_items SET purchase_price = coalesce(new.purchase_price, 0) "
    "WHERE item_local_id = new.local_id; END",
    "CREATE TEMP TRIGGER sv_report_product_delete AFTER DELETE ON main.pos_products BEGIN "
    "UPDATE sv_report_items SET purchase_price = 0 WHERE item_local_id = old.local_id; END",
    "CREATE TEMP TRIGGER sv_report_product_update AFTER UPDATE OF local_id, purchase_price ON main.pos_products "
    "BEGIN "
    "UPDATE sv_report_items SET purchase_price = 0 "
    "WHERE item_local_id = old.local_id AND old.local_id IS NOT new.local_id; "
    "UPDATE sv_report_items SET purchase_price = coalesce(new.purchase_price, 0) "
    "WHERE item_local_id = new.local_id; END",
};

void install(StorvellaDatabase& db) {
  const SqlValue installed =
      db.queryValue("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_report_state'");
  if (!std::holds_alternative<std::monostate>(installed)) return;
  // The cache of a large business is tens of megabytes: let its pages stay in memory
  // rather than spill to a temporary file (the default temp cache is 2 MiB).
  db.execute("PRAGMA temp.cache_size = -131072");
  for (const std::string& statement : installStatements) db.execute(statement);
}

struct ItemTotal {
  QByteArray itemId;
  QByteArray name;
  double quantity = 0;
  double amount = 0;
};

struct Line {
  qint64 createdAt;
  qint64 rowid;
  qint64 key;
  double quantity;
  double amount;
};

// One pass over the lines in rowid order: each (item id, name) gets its key at its first
// line and its totals summed in line order, as a fresh read of the table sums them.
void rebuildItemsAndLines(StorvellaDatabase& db) {
  QHash<QByteArray, qint64> invoiceTimes;
  db.query("SELECT local_id, created_at FROM main.pos_invoices", {}, [&](const SQLite::Statement& row) {
    const SQLite::Column id = row.getColumn(0);
    invoiceTimes.insert(QByteArray(id.getText(), id.getBytes()), row.getColumn(1).getInt64());
  });

  QList<ItemTotal> totals;
  QHash<QByteArray, qsizetype> firstOfItem;  // item id -> its first total; names of one id chain on
  QList<qsizetype> nextOfItem;
  std::vector<Line> lines;
  lines.reserve(invoiceTimes.size() * 3);
  db.query("SELECT rowid, invoice_local_id, item_local_id, item_name, quantity, total_price "
           "FROM main.pos_invoice_items ORDER BY rowid",
           {}, [&](const SQLite::Statement& row) {
             const SQLite::Column idColumn = row.getColumn(2);
             const SQLite::Column nameColumn = row.getColumn(3);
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
             const double quantity = row.getColumn(4).getDouble();
             const double amount = row.getColumn(5).getDouble();
             totals[index].quantity += quantity;
             totals[index].amount += amount;
             const SQLite::Column invoice = row.getColumn(1);
             const auto time = invoiceTimes.constFind(QByteArray::fromRawData(invoice.getText(), invoice.getBytes()));
             // A line whose invoice is missing counts for all time but in no range.
             if (time != invoiceTimes.constEnd()) {
               lines.push_back({*time, row.getColumn(0).getInt64(), index + 1, quantity, amount});
             }
           });

  DriftConnection::StatementLease insertItem =
      db.prepare("INSERT INTO sv_report_items (key, item_local_id, item_name, quantity, amount, purchase_price) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, " + purchasePriceOf("?2") + ")");
  for (qsizetype i = 0; i < totals.size(); ++i) {
    insertItem->bind(1, static_cast<int64_t>(i + 1));
    insertItem->bindNoCopy(2, totals[i].itemId.constData());
    insertItem->bindNoCopy(3, totals[i].name.constData());
    insertItem->bind(4, totals[i].quantity);
    insertItem->bind(5, totals[i].amount);
    insertItem->exec();
    insertItem->reset();
  }

  // In key order the B-tree only ever appends.
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.rowid < b.rowid;
  });
  DriftConnection::StatementLease insertLine = db.prepare("INSERT INTO sv_report_lines VALUES (?, ?, ?, ?, ?)");
  for (const Line& line : lines) {
    insertLine->bind(1, static_cast<int64_t>(line.createdAt));
    insertLine->bind(2, static_cast<int64_t>(line.rowid));
    insertLine->bind(3, static_cast<int64_t>(line.key));
    insertLine->bind(4, line.quantity);
    insertLine->bind(5, line.amount);
    insertLine->exec();
    insertLine->reset();
  }
}

void rebuild(StorvellaDatabase& db, const SqlValue& dataVersion) {
  for (const char* table : {"sv_report_invoices", "sv_report_payments", "sv_report_items", "sv_report_lines"}) {
    db.execute(std::string("DELETE FROM ") + table);
  }
  db.execute(
      "INSERT INTO sv_report_invoices SELECT created_at, local_id, total_amount, payment_method = 'credit' "
      "FROM main.pos_invoices");
  db.execute("INSERT INTO sv_report_payments SELECT created_at, local_id, amount FROM main.pos_payments");
  rebuildItemsAndLines(db);
  db.executeUpdate("UPDATE sv_report_state SET data_version = ?, stale = 0", {dataVersion});
}

}  // namespace

void refresh(StorvellaDatabase& database) {
  install(database);
  const SqlValue dataVersion = database.queryValue("PRAGMA data_version");
  const bool current = database.queryValue("SELECT data_version FROM sv_report_state WHERE stale = 0") == dataVersion;
  if (!current) rebuild(database, dataVersion);
}

}  // namespace drift_report_cache
