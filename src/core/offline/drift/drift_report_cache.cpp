#include "core/offline/drift/drift_report_cache.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <string>
#include <vector>

#include "core/offline/drift/storvella_database.h"

namespace drift_report_cache {

void damaged() { throw std::runtime_error("The report cache holds a damaged entry."); }

namespace {

// ---- Packed entries ----

void appendInvoice(std::string& out, std::string_view id, double total, bool credit) {
  const auto idSize = static_cast<std::uint32_t>(id.size());
  out.append(reinterpret_cast<const char*>(&idSize), 4);
  out.append(id);
  out.append(reinterpret_cast<const char*>(&total), 8);
  out.push_back(credit ? 1 : 0);
}

void appendLine(std::string& out, qint64 key, double quantity, double amount) {
  if (key < 0 || key > qint64(UINT32_MAX)) damaged();
  const auto packedKey = static_cast<std::uint32_t>(key);
  out.append(reinterpret_cast<const char*>(&packedKey), 4);
  out.append(reinterpret_cast<const char*>(&quantity), 8);
  out.append(reinterpret_cast<const char*>(&amount), 8);
}

std::string_view textOf(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text == nullptr ? std::string_view() : std::string_view(text, sqlite3_value_bytes(value));
}

void resultBlob(sqlite3_context* context, const std::string& blob) {
  sqlite3_result_blob64(context, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

// The invoices of `blob` with `id` left out, and `replacement` (when given) put in its
// place in local id order; ids compare byte by byte, as SQLite's BINARY collation does.
template <class Put>
void rewriteInvoices(sqlite3_context* context, sqlite3_value* blob, std::string_view id, Put&& put) {
  const void* data = sqlite3_value_blob(blob);
  const int size = sqlite3_value_bytes(blob);
  std::string out;
  out.reserve(size_t(size) + id.size() + 13);
  bool placed = false;
  try {
    forEachInvoice(data, size, [&](const InvoiceEntry& entry) {
      if (!placed && id <= entry.localId) {
        put(out);
        placed = true;
      }
      if (entry.localId != id) appendInvoice(out, entry.localId, entry.total, entry.credit);
    });
  } catch (const std::runtime_error& error) {
    sqlite3_result_error(context, error.what(), -1);
    return;
  }
  if (!placed) put(out);
  resultBlob(context, out);
}

// sv_report_invoice_put(invoices, local_id, total, credit)
void invoicePutCall(sqlite3_context* context, int, sqlite3_value** argv) {
  const std::string_view id = textOf(argv[1]);
  const double total = sqlite3_value_double(argv[2]);
  const bool credit = sqlite3_value_int(argv[3]) != 0;
  rewriteInvoices(context, argv[0], id, [&](std::string& out) { appendInvoice(out, id, total, credit); });
}

// sv_report_invoice_remove(invoices, local_id)
void invoiceRemoveCall(sqlite3_context* context, int, sqlite3_value** argv) {
  rewriteInvoices(context, argv[0], textOf(argv[1]), [](std::string&) {});
}

// sv_report_line(item_key, quantity, amount)
void lineCall(sqlite3_context* context, int, sqlite3_value** argv) {
  std::string out;
  try {
    appendLine(out, sqlite3_value_int64(argv[0]), sqlite3_value_double(argv[1]), sqlite3_value_double(argv[2]));
  } catch (const std::runtime_error& error) {
    sqlite3_result_error(context, error.what(), -1);
    return;
  }
  resultBlob(context, out);
}

// ---- Tables and triggers ----

const char* const markStale = "UPDATE sv_report_state SET stale = 1 WHERE stale = 0;";

// Today's purchase price of an item id (0 when it is no product, such as a service).
std::string purchasePriceOf(const std::string& itemId) {
  return "coalesce((SELECT purchase_price FROM main.pos_products WHERE local_id = " + itemId + "), 0)";
}

// The second an invoice id was created in (NULL for no such invoice).
std::string secondOf(const std::string& invoiceId) {
  return "(SELECT created_at FROM main.pos_invoices WHERE local_id = " + invoiceId + ")";
}

const std::string installStatements[] = {
    "CREATE TEMP TABLE sv_report_state (data_version INTEGER, stale INTEGER NOT NULL, "
    "invoice_count INTEGER NOT NULL)",
    "INSERT INTO sv_report_state VALUES (NULL, 1, 0)",
    "CREATE TEMP TABLE sv_report_seconds (created_at INTEGER NOT NULL PRIMARY KEY, invoices BLOB NOT NULL, "
    "lines BLOB NOT NULL) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_payments (created_at INTEGER NOT NULL, local_id TEXT NOT NULL, "
    "amount REAL NOT NULL, PRIMARY KEY (created_at, local_id)) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_items (key INTEGER PRIMARY KEY, item_local_id TEXT NOT NULL, "
    "item_name TEXT NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, purchase_price REAL NOT NULL, "
    "UNIQUE (item_local_id, item_name))",

    // Invoices: a new one is added to its second and a deleted one taken out (lines
    // written before it or left behind make the cache stale, their deletes already do
    // when they go with it); a changed total or method is amended; a re-keyed one makes
    // the cache stale.
    "CREATE TEMP TRIGGER sv_report_invoice_insert AFTER INSERT ON main.pos_invoices BEGIN "
    "INSERT OR IGNORE INTO sv_report_seconds VALUES (new.created_at, x'', x''); "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_put(invoices, new.local_id, new.total_amount, "
    "new.payment_method = 'credit') WHERE created_at = new.created_at; "
    "UPDATE sv_report_state SET invoice_count = invoice_count + 1; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = new.local_id); END",
    "CREATE TEMP TRIGGER sv_report_invoice_delete AFTER DELETE ON main.pos_invoices BEGIN "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_remove(invoices, old.local_id) "
    "WHERE created_at = old.created_at; "
    "DELETE FROM sv_report_seconds WHERE created_at = old.created_at AND length(invoices) = 0 "
    "AND length(lines) = 0; "
    "UPDATE sv_report_state SET invoice_count = invoice_count - 1; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = old.local_id); END",
    "CREATE TEMP TRIGGER sv_report_invoice_rekey AFTER UPDATE OF created_at, local_id ON main.pos_invoices "
    "WHEN old.created_at IS NOT new.created_at OR old.local_id IS NOT new.local_id BEGIN " +
        std::string(markStale) + " END",
    "CREATE TEMP TRIGGER sv_report_invoice_amend AFTER UPDATE OF total_amount, payment_method "
    "ON main.pos_invoices WHEN old.created_at IS new.created_at AND old.local_id IS new.local_id BEGIN "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_put(invoices, new.local_id, new.total_amount, "
    "new.payment_method = 'credit') WHERE created_at = new.created_at; END",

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
    // a fresh sum over the table does, and is appended to its invoice's second (a line
    // whose invoice is missing counts for all time but in no range); taking a line away
    // cannot be undone exactly in floating point, so a deleted or changed line, or one
    // written out of rowid order, makes the cache stale.
    "CREATE TEMP TRIGGER sv_report_line_insert AFTER INSERT ON main.pos_invoice_items BEGIN "
    "INSERT OR IGNORE INTO sv_report_items (item_local_id, item_name, quantity, amount, purchase_price) "
    "VALUES (new.item_local_id, new.item_name, 0, 0, " + purchasePriceOf("new.item_local_id") + "); "
    "UPDATE sv_report_items SET quantity = quantity + new.quantity, amount = amount + new.total_price "
    "WHERE item_local_id = new.item_local_id AND item_name = new.item_name; "
    "UPDATE sv_report_seconds SET lines = lines || sv_report_line((SELECT key FROM sv_report_items "
    "WHERE item_local_id = new.item_local_id AND item_name = new.item_name), new.quantity, new.total_price) "
    "WHERE created_at = " + secondOf("new.invoice_local_id") + "; "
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
  for (const std::string& statement : installStatements) db.execute(statement);
}

// ---- Rebuild ----

QByteArray bytesOf(sqlite3_stmt* statement, int column) {
  return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                    sqlite3_column_bytes(statement, column));
}

QByteArray viewOf(sqlite3_stmt* statement, int column) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
}

struct Invoice {
  qint64 createdAt;
  QByteArray localId;
  double total;
  bool credit;
};

struct Second {
  qint64 createdAt;
  std::string invoices;
  std::string lines;
};

struct ItemTotal {
  QByteArray itemId;
  QByteArray name;
  double quantity = 0;
  double amount = 0;
};

// The invoices grouped by second (each second's by local id); returns where each
// invoice id's second is.
QHash<QByteArray, qsizetype> rebuildSeconds(StorvellaDatabase& db, std::vector<Second>& seconds) {
  std::vector<Invoice> invoices;
  db.queryRows("SELECT created_at, local_id, total_amount, payment_method = 'credit' FROM main.pos_invoices", {},
               [&](sqlite3_stmt* row) {
                 invoices.push_back({sqlite3_column_int64(row, 0), bytesOf(row, 1), sqlite3_column_double(row, 2),
                                     sqlite3_column_int(row, 3) != 0});
               });
  std::sort(invoices.begin(), invoices.end(), [](const Invoice& a, const Invoice& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.localId < b.localId;
  });
  QHash<QByteArray, qsizetype> secondOfInvoice;
  secondOfInvoice.reserve(qsizetype(invoices.size()));
  for (const Invoice& invoice : invoices) {
    if (seconds.empty() || seconds.back().createdAt != invoice.createdAt) seconds.push_back({invoice.createdAt, {}, {}});
    appendInvoice(seconds.back().invoices, std::string_view(invoice.localId.constData(), invoice.localId.size()),
                  invoice.total, invoice.credit);
    secondOfInvoice.insert(invoice.localId, qsizetype(seconds.size()) - 1);
  }
  return secondOfInvoice;
}

// One pass over the lines in rowid order: each (item id, name) gets its key at its first
// line and its totals summed in line order, as a fresh read of the table sums them, and
// each line goes to its invoice's second.
void rebuildItemsAndLines(StorvellaDatabase& db, std::vector<Second>& seconds,
                          const QHash<QByteArray, qsizetype>& secondOfInvoice) {
  QList<ItemTotal> totals;
  QHash<QByteArray, qsizetype> firstOfItem;  // item id -> its first total; names of one id chain on
  QList<qsizetype> nextOfItem;
  db.queryRows("SELECT rowid, invoice_local_id, item_local_id, item_name, quantity, total_price "
               "FROM main.pos_invoice_items ORDER BY rowid",
               {}, [&](sqlite3_stmt* row) {
                 const QByteArray id = viewOf(row, 2);
                 const QByteArray name = viewOf(row, 3);
                 qsizetype index = firstOfItem.value(id, -1);
                 while (index >= 0 && totals[index].name != name) index = nextOfItem[index];
                 if (index < 0) {
                   index = totals.size();
                   totals.append({QByteArray(id.constData(), id.size()), QByteArray(name.constData(), name.size())});
                   const auto first = firstOfItem.constFind(id);
                   nextOfItem.append(first == firstOfItem.constEnd() ? -1 : *first);
                   firstOfItem.insert(totals.last().itemId, index);
                 }
                 const double quantity = sqlite3_column_double(row, 4);
                 const double amount = sqlite3_column_double(row, 5);
                 totals[index].quantity += quantity;
                 totals[index].amount += amount;
                 const auto second = secondOfInvoice.constFind(viewOf(row, 1));
                 if (second != secondOfInvoice.constEnd()) appendLine(seconds[*second].lines, index + 1, quantity, amount);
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
}

void rebuild(StorvellaDatabase& db, const SqlValue& dataVersion) {
  for (const char* table : {"sv_report_seconds", "sv_report_payments", "sv_report_items"}) {
    db.execute(std::string("DELETE FROM ") + table);
  }
  db.execute("INSERT INTO sv_report_payments SELECT created_at, local_id, amount FROM main.pos_payments");

  std::vector<Second> seconds;
  const QHash<QByteArray, qsizetype> secondOfInvoice = rebuildSeconds(db, seconds);
  rebuildItemsAndLines(db, seconds, secondOfInvoice);
  // In key order the B-tree only ever appends.
  DriftConnection::StatementLease insertSecond = db.prepare("INSERT INTO sv_report_seconds VALUES (?, ?, ?)");
  for (const Second& second : seconds) {
    insertSecond->bind(1, static_cast<int64_t>(second.createdAt));
    insertSecond->bindNoCopy(2, second.invoices.data(), int(second.invoices.size()));
    insertSecond->bindNoCopy(3, second.lines.data(), int(second.lines.size()));
    insertSecond->exec();
    insertSecond->reset();
  }
  db.executeUpdate("UPDATE sv_report_state SET data_version = ?, stale = 0, invoice_count = ?",
                   {dataVersion, qint64(secondOfInvoice.size())});
}

}  // namespace

void registerFunctions(SQLite::Database& database) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  sqlite3* handle = database.getHandle();
  const struct {
    const char* name;
    int arguments;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
  } functions[] = {{"sv_report_invoice_put", 4, &invoicePutCall},
                   {"sv_report_invoice_remove", 2, &invoiceRemoveCall},
                   {"sv_report_line", 3, &lineCall}};
  for (const auto& function : functions) {
    if (sqlite3_create_function_v2(handle, function.name, function.arguments, flags, nullptr, function.call, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
      throw SQLite::Exception(handle);
    }
  }
}

void refresh(StorvellaDatabase& database) {
  install(database);
  const SqlValue dataVersion = database.queryValue("PRAGMA data_version");
  const bool current = database.queryValue("SELECT data_version FROM sv_report_state WHERE stale = 0") == dataVersion;
  if (!current) rebuild(database, dataVersion);
}

qint64 invoiceCount(StorvellaDatabase& database) {
  return std::get<qint64>(database.queryValue("SELECT invoice_count FROM sv_report_state"));
}

}  // namespace drift_report_cache
