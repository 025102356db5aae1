#include "core/offline/drift/drift_report_cache.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/drift/work_slice.h"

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
    appendLine(out, sqlite3_value_int64(argv[0]), sqlite3_value_double(argv[1]),
               sqlite3_value_double(argv[2]));
  } catch (const std::runtime_error& error) {
    sqlite3_result_error(context, error.what(), -1);
    return;
  }
  resultBlob(context, out);
}

// ---- Tables and triggers ----

const char* const markStale = "UPDATE sv_report_state SET stale = 1 WHERE stale = 0;";
// Every write to the sales counts, so a build in slices knows when rows it has read changed.
const std::string countWrite = "UPDATE sv_report_state SET writes = writes + 1;";

const char* const salesTables[] = {"pos_invoices", "pos_invoice_items", "pos_payments"};

// An insert of this connection moves the table's frontier, so rows another connection
// adds later are told from it by their rowid alone. Rows of another connection between
// the frontier and this one (its commit not caught up before this write, see
// followOtherWrites) would be summed after this one's: the cache is stale then.
std::string advanceFrontier(const std::string& table) {
  return " UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS (SELECT 1 FROM "
         "sv_report_frontiers f, "
         "main." +
         table + " t WHERE f.tbl = '" + table +
         "' AND t.rowid > f.row AND t.rowid < new.rowid); "
         "UPDATE sv_report_frontiers SET row = new.rowid, local_id = new.local_id WHERE tbl = '" +
         table + "' AND new.rowid > row;";
}

// A second of sv_report_seconds changed: the earliest changed since a reader's pass
// (markPassed) is kept, so the pass can tell whether it may go on from where it stopped.
// `second` is SQL; NULL (no such second) changes nothing.
std::string touch(const std::string& second) {
  return " UPDATE sv_report_state SET touched = CASE WHEN " + second + " IS NULL OR touched <= " + second +
         " THEN touched ELSE " + second + " END;";
}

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
    "invoice_count INTEGER NOT NULL, writes INTEGER NOT NULL, seen_sales INTEGER, seen_prices INTEGER, "
    // The last reader's pass (markPassed) and the earliest second changed since.
    "pass INTEGER, touched INTEGER)",
    "INSERT INTO sv_report_state VALUES (NULL, 1, 0, 0, NULL, NULL, NULL, NULL)",
    // The newest row of each sales table the cache holds; this connection's inserts move it.
    "CREATE TEMP TABLE sv_report_frontiers (tbl TEXT PRIMARY KEY, row INTEGER NOT NULL, local_id TEXT)",
    "CREATE TEMP TABLE sv_report_seconds (created_at INTEGER NOT NULL PRIMARY KEY, invoices BLOB NOT NULL, "
    "lines BLOB NOT NULL) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_payments (created_at INTEGER NOT NULL, local_id TEXT NOT NULL, "
    "amount REAL NOT NULL, PRIMARY KEY (created_at, local_id)) WITHOUT ROWID",
    "CREATE TEMP TABLE sv_report_items (key INTEGER PRIMARY KEY, item_local_id TEXT NOT NULL, "
    "item_name TEXT NOT NULL, quantity REAL NOT NULL, amount REAL NOT NULL, purchase_price REAL NOT NULL, "
    "UNIQUE (item_local_id, item_name))",

    // New rows are applied only to a current cache: a stale one is built again before it
    // is read, and a build in progress reads the rows up to its ceilings and applies those
    // past them when it ends, so a sale between its steps does not start it again.
    //
    // Invoices: a new one is added to its second and a deleted one taken out (lines
    // written before it or left behind make the cache stale, their deletes already do
    // when they go with it); a changed total or method is amended; a re-keyed one makes
    // the cache stale.
    "CREATE TEMP TRIGGER sv_report_invoice_insert AFTER INSERT ON main.pos_invoices "
    "WHEN (SELECT stale FROM sv_report_state) = 0 BEGIN "
    "INSERT OR IGNORE INTO sv_report_seconds VALUES (new.created_at, x'', x''); "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_put(invoices, new.local_id, new.total_amount, "
    "new.payment_method = 'credit') WHERE created_at = new.created_at; "
    "UPDATE sv_report_state SET invoice_count = invoice_count + 1, writes = writes + 1; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = new.local_id); " +
        advanceFrontier("pos_invoices") + touch("new.created_at") + " END",
    "CREATE TEMP TRIGGER sv_report_invoice_delete AFTER DELETE ON main.pos_invoices BEGIN "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_remove(invoices, old.local_id) "
    "WHERE created_at = old.created_at; "
    "DELETE FROM sv_report_seconds WHERE created_at = old.created_at AND length(invoices) = 0 "
    "AND length(lines) = 0; "
    "UPDATE sv_report_state SET invoice_count = invoice_count - 1, writes = writes + 1; "
    "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND EXISTS "
    "(SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = old.local_id); " +
        touch("old.created_at") + " END",
    "CREATE TEMP TRIGGER sv_report_invoice_rekey AFTER UPDATE OF created_at, local_id ON main.pos_invoices "
    "WHEN old.created_at IS NOT new.created_at OR old.local_id IS NOT new.local_id BEGIN " +
        std::string(markStale) + countWrite + " END",
    "CREATE TEMP TRIGGER sv_report_invoice_amend AFTER UPDATE OF total_amount, payment_method "
    "ON main.pos_invoices WHEN old.created_at IS new.created_at AND old.local_id IS new.local_id BEGIN "
    "UPDATE sv_report_seconds SET invoices = sv_report_invoice_put(invoices, new.local_id, new.total_amount, "
    "new.payment_method = 'credit') WHERE created_at = new.created_at; " +
        countWrite + touch("new.created_at") + " END",

    // Payments are summed when read, so each change is applied exactly.
    "CREATE TEMP TRIGGER sv_report_payment_insert AFTER INSERT ON main.pos_payments "
    "WHEN (SELECT stale FROM sv_report_state) = 0 BEGIN "
    "INSERT INTO sv_report_payments VALUES (new.created_at, new.local_id, new.amount); " +
        countWrite + advanceFrontier("pos_payments") + " END",
    "CREATE TEMP TRIGGER sv_report_payment_delete AFTER DELETE ON main.pos_payments BEGIN "
    "DELETE FROM sv_report_payments WHERE created_at = old.created_at AND local_id = old.local_id; " +
        countWrite + " END",
    "CREATE TEMP TRIGGER sv_report_payment_update AFTER UPDATE OF created_at, local_id, amount "
    "ON main.pos_payments BEGIN "
    "DELETE FROM sv_report_payments WHERE created_at = old.created_at AND local_id = old.local_id; "
    "INSERT INTO sv_report_payments VALUES (new.created_at, new.local_id, new.amount); " +
        countWrite + " END",

    // Lines: a new line adds to its item's totals in the order the lines were written, as
    // a fresh sum over the table does, and is appended to its invoice's second (a line
    // whose invoice is missing counts for all time but in no range); taking a line away
    // cannot be undone exactly in floating point, so a deleted or changed line, or one
    // written out of rowid order, makes the cache stale.
    "CREATE TEMP TRIGGER sv_report_line_insert AFTER INSERT ON main.pos_invoice_items "
    "WHEN (SELECT stale FROM sv_report_state) = 0 BEGIN "
    "INSERT OR IGNORE INTO sv_report_items (item_local_id, item_name, quantity, amount, purchase_price) "
    "VALUES (new.item_local_id, new.item_name, 0, 0, " +
        purchasePriceOf("new.item_local_id") +
        "); "
        "UPDATE sv_report_items SET quantity = quantity + new.quantity, amount = amount + new.total_price "
        "WHERE item_local_id = new.item_local_id AND item_name = new.item_name; "
        "UPDATE sv_report_seconds SET lines = lines || sv_report_line((SELECT key FROM sv_report_items "
        "WHERE item_local_id = new.item_local_id AND item_name = new.item_name), new.quantity, "
        "new.total_price) "
        "WHERE created_at = " +
        secondOf("new.invoice_local_id") +
        "; "
        "UPDATE sv_report_state SET stale = 1 WHERE stale = 0 AND new.rowid < "
        "(SELECT max(rowid) FROM main.pos_invoice_items); " +
        countWrite + advanceFrontier("pos_invoice_items") + touch(secondOf("new.invoice_local_id")) + " END",
    "CREATE TEMP TRIGGER sv_report_line_delete AFTER DELETE ON main.pos_invoice_items BEGIN " +
        std::string(markStale) + countWrite + " END",
    "CREATE TEMP TRIGGER sv_report_line_update AFTER UPDATE OF invoice_local_id, item_local_id, item_name, "
    "quantity, total_price ON main.pos_invoice_items BEGIN " +
        std::string(markStale) + countWrite + " END",

    // Products: each cached item carries its product's purchase price for the cost of
    // goods. The UNIQUE (item_local_id, item_name) index finds an id's items.
    "CREATE TEMP TRIGGER sv_report_product_insert AFTER INSERT ON main.pos_products BEGIN "
    "UPDATE sv_report_items SET purchase_price = coalesce(new.purchase_price, 0) "
    "WHERE item_local_id = new.local_id; END",
    "CREATE TEMP TRIGGER sv_report_product_delete AFTER DELETE ON main.pos_products BEGIN "
    "UPDATE sv_report_items SET purchase_price = 0 WHERE item_local_id = old.local_id; END",
    "CREATE TEMP TRIGGER sv_report_product_update AFTER UPDATE OF local_id, purchase_price ON "
    "main.pos_products "
    "BEGIN "
    "UPDATE sv_report_items SET purchase_price = 0 "
    "WHERE item_local_id = old.local_id AND old.local_id IS NOT new.local_id; "
    "UPDATE sv_report_items SET purchase_price = coalesce(new.purchase_price, 0) "
    "WHERE item_local_id = new.local_id; END",
};

bool installed(StorvellaDatabase& db) {
  return !std::holds_alternative<std::monostate>(
      db.queryValue("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_report_state'"));
}

void install(StorvellaDatabase& db) {
  if (installed(db)) return;
  for (const std::string& statement : installStatements) db.execute(statement);
}

// ---- Following another connection ----

qint64 integerOf(const SqlValue& value) {
  const qint64* number = std::get_if<qint64>(&value);
  return number == nullptr ? 0 : *number;
}

std::map<std::string, drift_change_counts::Frontier> frontiers(StorvellaDatabase& db) {
  std::map<std::string, drift_change_counts::Frontier> out;
  db.query("SELECT tbl, row, local_id FROM sv_report_frontiers", {}, [&](const SQLite::Statement& row) {
    out[row.getColumn(0).getString()] = {row.getColumn(1).getInt64(), readSqlValue(row.getColumn(2))};
  });
  return out;
}

// The rows another connection added past the frontiers, applied as this connection's
// triggers apply its own inserts: payments, then invoices, then lines in rowid order (a
// fresh build sums the lines in that order too). False when an added invoice has lines
// written before it, which only a build puts in its second.
bool addNewer(StorvellaDatabase& db, const std::map<std::string, drift_change_counts::Frontier>& at) {
  db.executeUpdate(
      "INSERT INTO sv_report_payments SELECT created_at, local_id, amount FROM main.pos_payments "
      "WHERE rowid > ?",
      {at.at("pos_payments").row});

  struct NewInvoice {
    qint64 createdAt;
    QString localId;
    double total;
    bool credit;
  };
  std::vector<NewInvoice> invoices;
  db.query(
      "SELECT created_at, local_id, total_amount, payment_method = 'credit' FROM main.pos_invoices "
      "WHERE rowid > ? ORDER BY rowid",
      {at.at("pos_invoices").row}, [&](const SQLite::Statement& row) {
        invoices.push_back({row.getColumn(0).getInt64(), readSqlText(row.getColumn(1)),
                            row.getColumn(2).getDouble(), row.getColumn(3).getInt() != 0});
      });
  const qint64 lineFrontier = at.at("pos_invoice_items").row;
  for (const NewInvoice& invoice : invoices) {
    if (!std::holds_alternative<std::monostate>(
            db.queryValue("SELECT 1 FROM main.pos_invoice_items WHERE invoice_local_id = ? AND rowid <= ?",
                          {invoice.localId, lineFrontier}))) {
      return false;
    }
    db.executeUpdate("INSERT OR IGNORE INTO sv_report_seconds VALUES (?, x'', x'')", {invoice.createdAt});
    db.executeUpdate(
        "UPDATE sv_report_seconds SET invoices = sv_report_invoice_put(invoices, ?, ?, ?) WHERE created_at = "
        "?",
        {invoice.localId, invoice.total, qint64(invoice.credit ? 1 : 0), invoice.createdAt});
    db.executeUpdate(touch("?1"), {invoice.createdAt});
  }
  db.executeUpdate("UPDATE sv_report_state SET invoice_count = invoice_count + ?", {qint64(invoices.size())});

  struct NewLine {
    QString invoiceId, itemId, name;
    double quantity, amount;
  };
  std::vector<NewLine> lines;
  db.query(
      "SELECT invoice_local_id, item_local_id, item_name, quantity, total_price FROM main.pos_invoice_items "
      "WHERE rowid > ? ORDER BY rowid",
      {lineFrontier}, [&](const SQLite::Statement& row) {
        lines.push_back({readSqlText(row.getColumn(0)), readSqlText(row.getColumn(1)),
                         readSqlText(row.getColumn(2)), row.getColumn(3).getDouble(),
                         row.getColumn(4).getDouble()});
      });
  for (const NewLine& line : lines) {
    db.executeUpdate(
        "INSERT OR IGNORE INTO sv_report_items (item_local_id, item_name, quantity, amount, purchase_price) "
        "VALUES (?1, ?2, 0, 0, " +
            purchasePriceOf("?1") + ")",
        {line.itemId, line.name});
    db.executeUpdate(
        "UPDATE sv_report_items SET quantity = quantity + ?, amount = amount + ? "
        "WHERE item_local_id = ? AND item_name = ?",
        {line.quantity, line.amount, line.itemId, line.name});
    db.executeUpdate(
        "UPDATE sv_report_seconds SET lines = lines || sv_report_line((SELECT key FROM sv_report_items "
        "WHERE item_local_id = ?1 AND item_name = ?2), ?3, ?4) WHERE created_at = " +
            secondOf("?5"),
        {line.itemId, line.name, line.quantity, line.amount, line.invoiceId});
    db.executeUpdate(touch(secondOf("?1")), {line.invoiceId});
  }
  for (const char* table : salesTables) {
    const drift_change_counts::Frontier newest = drift_change_counts::newest(db, table);
    db.executeUpdate("UPDATE sv_report_frontiers SET row = ?, local_id = ? WHERE tbl = ?",
                     {newest.row, newest.localId, QString::fromLatin1(table)});
  }
  return true;
}

// Brings a built cache up to what the file holds now. Rows another connection added are
// applied; when it changed or removed sales rows (or the rows were renumbered) the cache
// must be built again: false, and the caller builds (what this wrote is then cleared).
bool catchUp(StorvellaDatabase& db) {
  // Read first, so the counts and data_version come from one snapshot.
  const drift_change_counts::Counts counts = drift_change_counts::read(db);
  const SqlValue dataVersion = db.queryValue("PRAGMA data_version");
  std::optional<SqlValue> builtAt;
  drift_change_counts::Counts seen;
  db.query("SELECT data_version, seen_sales, seen_prices FROM sv_report_state WHERE stale = 0", {},
           [&](const SQLite::Statement& row) {
             builtAt = readSqlValue(row.getColumn(0));
             seen = {row.getColumn(1).getInt64(), row.getColumn(2).getInt64()};
           });
  if (!builtAt) return false;
  if (*builtAt == dataVersion) {
    // Only this connection wrote since, and its triggers followed every change.
    if (seen != counts) {
      db.executeUpdate("UPDATE sv_report_state SET seen_sales = ?, seen_prices = ?",
                       {counts.sales, counts.purchasePrices});
    }
    return true;
  }
  if (counts.sales != seen.sales) return false;
  const auto at = frontiers(db);
  for (const char* table : salesTables) {
    const auto frontier = at.find(table);
    if (frontier == at.end() || !drift_change_counts::stillAt(db, table, frontier->second)) return false;
  }
  if (counts.purchasePrices != seen.purchasePrices) {
    db.execute("UPDATE sv_report_items SET purchase_price = " + purchasePriceOf("item_local_id"));
  }
  if (!addNewer(db, at)) return false;
  db.executeUpdate("UPDATE sv_report_state SET data_version = ?, seen_sales = ?, seen_prices = ?",
                   {dataVersion, counts.sales, counts.purchasePrices});
  return true;
}

// ---- Build ----

QByteArray viewOf(sqlite3_stmt* statement, int column) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
}

// The invoice ids a build reads, kept in large blocks rather than in an allocation each:
// half a million small allocations take time to make and, once freed, hold up whichever
// later slice the allocator chooses to tidy them in.
class IdArena {
 public:
  // A view of the copy, valid while the arena lives.
  QByteArray add(const char* data, int size) {
    if (blocks_.empty() || used_ + size_t(size) > capacity_) {
      capacity_ = std::max(blockSize, size_t(size));
      blocks_.push_back(std::make_unique<char[]>(capacity_));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    if (size > 0) std::memcpy(at, data, size_t(size));
    used_ += size_t(size);
    return QByteArray::fromRawData(at, size);
  }

 private:
  static constexpr size_t blockSize = size_t(1) << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
  size_t capacity_ = 0;
};

struct Invoice {
  qint64 createdAt;
  QByteArray localId;
  double total;
  bool credit;
};

// The order of the seconds and of the invoices within one.
bool earlier(const Invoice& a, const Invoice& b) {
  return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.localId < b.localId;
}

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

// Payments are copied by ranges of this many rows, one statement each.
constexpr qint64 paymentChunk = 4096;
// Invoices are sorted in runs of at most this many, so sorting one adds little to a slice.
constexpr size_t invoiceRun = 16384;

}  // namespace

enum class Build::Stage { payments, invoices, order, seconds, lines, items, publishSeconds, finish };

// What a build has read and written so far. The tables are filled as the stages go;
// the invoices and lines wait in memory until their seconds are complete.
struct Build::Progress {
  // What the file and this connection's writes were when the build began.
  SqlValue dataVersion;
  qint64 writes = 0;
  Stage stage = Stage::payments;
  // The newest row of each sales table when the build began: it reads up to them.
  std::map<std::string, qint64> ceiling;
  qint64 frontier = 0;  // the rowid of the last row read of the table the stage reads
  size_t at = 0;        // the next entry of the list the stage walks
  IdArena invoiceIds;   // what the invoices and the index below hold views of
  std::vector<Invoice> invoices;
  std::vector<size_t> runBounds{0};  // sorted runs of `invoices`: [runBounds[i], runBounds[i + 1])
  std::vector<Second> seconds;
  QHash<QByteArray, qsizetype> secondOfInvoice;
  qint64 invoiceCount = 0;
  QList<ItemTotal> totals;
  QHash<QByteArray, qsizetype> firstOfItem;  // item id -> its first total; names of one id chain on
  QList<qsizetype> nextOfItem;
  // What a finished stage no longer needs is freed in the thread pool: giving the pages of
  // a large table back to the system takes up to a hundred milliseconds on a busy machine.
  template <class T>
  void freeLater(T& value) {
    (void)QtConcurrent::run([freed = std::make_shared<T>(std::move(value))]() mutable { freed.reset(); });
    value = T();
  }
};

Build::Build(StorvellaDatabase& database) : database_(database) {}

Build::~Build() = default;

bool Build::step(WorkSlice& slice) {
  install(database_);
  if (catchUp(database_)) {
    progress_.reset();  // current, perhaps built by a report meanwhile
    return false;
  }
  const SqlValue dataVersion = database_.queryValue("PRAGMA data_version");
  const qint64 writes = integerOf(database_.queryValue("SELECT writes FROM sv_report_state"));
  // A commit by another connection, or a write of this one to the sales since the build
  // began, may have changed rows already read: start again.
  if (progress_ && (progress_->dataVersion != dataVersion || progress_->writes != writes)) progress_.reset();
  try {
    if (!progress_) begin(dataVersion, writes);
    const bool more = run(slice);
    if (!more) progress_.reset();
    return more;
  } catch (...) {
    // The caller's transaction takes back what this step wrote.
    progress_.reset();
    throw;
  }
}

void Build::begin(const SqlValue& dataVersion, qint64 writes) {
  for (const char* table :
       {"sv_report_seconds", "sv_report_payments", "sv_report_items", "sv_report_frontiers"}) {
    database_.execute(std::string("DELETE FROM ") + table);
  }
  database_.execute("UPDATE sv_report_state SET data_version = NULL, stale = 1, pass = NULL");
  progress_ = std::make_unique<Progress>();
  progress_->dataVersion = dataVersion;
  progress_->writes = writes;
  for (const char* table : salesTables)
    progress_->ceiling[table] = drift_change_counts::newest(database_, table).row;
}

bool Build::run(WorkSlice& slice) {
  Progress& p = *progress_;
  for (;;) {
    bool complete = false;
    switch (p.stage) {
      case Stage::payments: complete = copyPayments(slice); break;
      case Stage::invoices: complete = readInvoices(slice); break;
      case Stage::order: complete = orderInvoices(slice); break;
      case Stage::seconds: complete = groupSeconds(slice); break;
      case Stage::lines: complete = readLines(slice); break;
      case Stage::items: complete = writeItems(slice); break;
      case Stage::publishSeconds: complete = writeSeconds(slice); break;
      case Stage::finish: {
        // Neither this connection nor another wrote the sales since the build began, so
        // the newest rows now are the newest it read.
        const drift_change_counts::Counts counts = drift_change_counts::read(database_);
        database_.executeUpdate(
            "UPDATE sv_report_state SET data_version = ?, stale = 0, invoice_count = ?, seen_sales = ?, "
            "seen_prices = ?",
            {p.dataVersion, p.invoiceCount, counts.sales, counts.purchasePrices});
        for (const char* table : salesTables) {
          const qint64 row = p.ceiling.at(table);
          database_.executeUpdate(
              std::string("INSERT INTO sv_report_frontiers VALUES (?1, ?2, (SELECT local_id FROM main.") +
                  table + " WHERE rowid = ?2))",
              {QString::fromLatin1(table), row});
        }
        // This connection's sales since the build began, as another connection's are added.
        if (!addNewer(database_, frontiers(database_))) {
          const SqlValue dataVersion = p.dataVersion;
          const qint64 writes = p.writes;
          begin(dataVersion, writes);
          return true;
        }
        return false;
      }
    }
    if (!complete) return true;
    p.stage = Stage(int(p.stage) + 1);
    p.frontier = 0;
    p.at = 0;
    // The end (and freeing what is left) gets a step of its own.
    if (slice.spent() || p.stage == Stage::finish) return true;
  }
}

bool Build::copyPayments(WorkSlice& slice) {
  Progress& p = *progress_;
  for (;;) {
    const qint64 rows = slice.rowsAtMost(paymentChunk);
    const qint64 ceiling = p.ceiling.at("pos_payments");
    const SqlValue last = database_.queryValue(
        "SELECT rowid FROM main.pos_payments WHERE rowid > ? AND rowid <= ? ORDER BY rowid LIMIT 1 OFFSET ?",
        {p.frontier, ceiling, rows - 1});
    if (std::holds_alternative<std::monostate>(last)) {
      database_.executeUpdate(
          "INSERT INTO sv_report_payments SELECT created_at, local_id, amount FROM main.pos_payments "
          "WHERE rowid > ? AND rowid <= ?",
          {p.frontier, ceiling});
      slice.spend(rows);
      return true;
    }
    database_.executeUpdate(
        "INSERT INTO sv_report_payments SELECT created_at, local_id, amount FROM main.pos_payments "
        "WHERE rowid > ? AND rowid <= ?",
        {p.frontier, last});
    p.frontier = std::get<qint64>(last);
    if (slice.spend(rows)) return false;
  }
}

// The invoices in rowid order, sorted in runs as they come.
bool Build::readInvoices(WorkSlice& slice) {
  Progress& p = *progress_;
  const auto closeRun = [&p] {
    if (p.invoices.size() == p.runBounds.back()) return;
    std::sort(p.invoices.begin() + qsizetype(p.runBounds.back()), p.invoices.end(), earlier);
    p.runBounds.push_back(p.invoices.size());
  };
  bool complete = true;
  database_.queryRowsWhile(
      "SELECT rowid, created_at, local_id, total_amount, payment_method = 'credit' FROM main.pos_invoices "
      "WHERE rowid > ? AND rowid <= ? ORDER BY rowid",
      {p.frontier, p.ceiling.at("pos_invoices")}, [&](sqlite3_stmt* row) {
        p.frontier = sqlite3_column_int64(row, 0);
        p.invoices.push_back({sqlite3_column_int64(row, 1),
                              p.invoiceIds.add(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                               sqlite3_column_bytes(row, 2)),
                              sqlite3_column_double(row, 3), sqlite3_column_int(row, 4) != 0});
        if (p.invoices.size() - p.runBounds.back() == invoiceRun) closeRun();
        complete = !slice.spend();
        return complete;
      });
  closeRun();
  return complete;
}

// Neighbouring runs merged pair by pair until one is left; invoices mostly come in time
// order, so a run usually just continues the one before it.
bool Build::orderInvoices(WorkSlice& slice) {
  Progress& p = *progress_;
  std::vector<size_t>& bounds = p.runBounds;
  while (bounds.size() > 2) {
    if (p.at + 2 >= bounds.size()) p.at = 0;
    const auto first = p.invoices.begin() + qsizetype(bounds[p.at]);
    const auto middle = p.invoices.begin() + qsizetype(bounds[p.at + 1]);
    const auto last = p.invoices.begin() + qsizetype(bounds[p.at + 2]);
    if (earlier(*middle, *(middle - 1))) std::inplace_merge(first, middle, last, earlier);
    bounds.erase(bounds.begin() + qsizetype(p.at) + 1);
    ++p.at;
    if (slice.spend(last - first) && bounds.size() > 2) return false;
  }
  return true;
}

// The invoices grouped by second (each second's by local id), and where each invoice
// id's second is.
bool Build::groupSeconds(WorkSlice& slice) {
  Progress& p = *progress_;
  if (p.at == 0) p.secondOfInvoice.reserve(qsizetype(p.invoices.size()));
  while (p.at < p.invoices.size()) {
    const Invoice& invoice = p.invoices[p.at++];
    if (p.seconds.empty() || p.seconds.back().createdAt != invoice.createdAt) {
      p.seconds.push_back({invoice.createdAt, {}, {}});
    }
    appendInvoice(p.seconds.back().invoices,
                  std::string_view(invoice.localId.constData(), invoice.localId.size()), invoice.total,
                  invoice.credit);
    p.secondOfInvoice.insert(invoice.localId, qsizetype(p.seconds.size()) - 1);
    if (slice.spend() && p.at < p.invoices.size()) return false;
  }
  p.invoiceCount = qint64(p.invoices.size());
  p.freeLater(p.invoices);
  return true;
}

// The lines in rowid order: each (item id, name) gets its key at its first line and its
// totals summed in line order, as a fresh read of the table sums them, and each line goes
// to its invoice's second.
bool Build::readLines(WorkSlice& slice) {
  Progress& p = *progress_;
  bool complete = true;
  database_.queryRowsWhile(
      "SELECT rowid, invoice_local_id, item_local_id, item_name, quantity, total_price "
      "FROM main.pos_invoice_items WHERE rowid > ? AND rowid <= ? ORDER BY rowid",
      {p.frontier, p.ceiling.at("pos_invoice_items")}, [&](sqlite3_stmt* row) {
        p.frontier = sqlite3_column_int64(row, 0);
        const QByteArray id = viewOf(row, 2);
        const QByteArray name = viewOf(row, 3);
        qsizetype index = p.firstOfItem.value(id, -1);
        while (index >= 0 && p.totals[index].name != name) index = p.nextOfItem[index];
        if (index < 0) {
          index = p.totals.size();
          p.totals.append({QByteArray(id.constData(), id.size()), QByteArray(name.constData(), name.size())});
          const auto first = p.firstOfItem.constFind(id);
          p.nextOfItem.append(first == p.firstOfItem.constEnd() ? -1 : *first);
          p.firstOfItem.insert(p.totals.last().itemId, index);
        }
        const double quantity = sqlite3_column_double(row, 4);
        const double amount = sqlite3_column_double(row, 5);
        p.totals[index].quantity += quantity;
        p.totals[index].amount += amount;
        const auto second = p.secondOfInvoice.constFind(viewOf(row, 1));
        if (second != p.secondOfInvoice.constEnd())
          appendLine(p.seconds[*second].lines, index + 1, quantity, amount);
        complete = !slice.spend();
        return complete;
      });
  if (complete) p.freeLater(p.secondOfInvoice);
  return complete;
}

// Each item with today's purchase price of its product; a later change of the product
// reaches the items already written through the product triggers.
bool Build::writeItems(WorkSlice& slice) {
  Progress& p = *progress_;
  DriftConnection::StatementLease insertItem = database_.prepare(
      "INSERT INTO sv_report_items (key, item_local_id, item_name, quantity, amount, purchase_price) "
      "VALUES (?1, ?2, ?3, ?4, ?5, " +
      purchasePriceOf("?2") + ")");
  while (p.at < size_t(p.totals.size())) {
    const ItemTotal& total = p.totals[qsizetype(p.at)];
    insertItem->bind(1, static_cast<int64_t>(p.at + 1));
    insertItem->bindNoCopy(2, total.itemId.constData());
    insertItem->bindNoCopy(3, total.name.constData());
    insertItem->bind(4, total.quantity);
    insertItem->bind(5, total.amount);
    insertItem->exec();
    insertItem->reset();
    ++p.at;
    if (slice.spend() && p.at < size_t(p.totals.size())) return false;
  }
  p.freeLater(p.totals);
  p.freeLater(p.firstOfItem);
  p.freeLater(p.nextOfItem);
  return true;
}

// In key order the B-tree only ever appends.
bool Build::writeSeconds(WorkSlice& slice) {
  Progress& p = *progress_;
  DriftConnection::StatementLease insertSecond =
      database_.prepare("INSERT INTO sv_report_seconds VALUES (?, ?, ?)");
  while (p.at < p.seconds.size()) {
    const Second& second = p.seconds[p.at];
    insertSecond->bind(1, static_cast<int64_t>(second.createdAt));
    insertSecond->bindNoCopy(2, second.invoices.data(), int(second.invoices.size()));
    insertSecond->bindNoCopy(3, second.lines.data(), int(second.lines.size()));
    insertSecond->exec();
    insertSecond->reset();
    // Freed as written, for the same reason as the invoice ids.
    p.seconds[p.at] = {};
    ++p.at;
    if (slice.spend() && p.at < p.seconds.size()) return false;
  }
  p.freeLater(p.seconds);
  return true;
}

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
    if (sqlite3_create_function_v2(handle, function.name, function.arguments, flags, nullptr, function.call,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw SQLite::Exception(handle);
    }
  }
}

void refresh(StorvellaDatabase& database) {
  install(database);
  if (catchUp(database)) return;
  Build build(database);
  WorkSlice whole = WorkSlice::unlimited();
  while (build.step(whole)) {
  }
}

bool readyToRead(StorvellaDatabase& database) {
  return database.readTransaction([&] {
    install(database);
    if (catchUp(database)) return true;
    // What a failed catch-up wrote is cleared by the build that a stale cache gets.
    database.execute(markStale);
    return false;
  });
}

void followOtherWrites(StorvellaDatabase& database) {
  if (!installed(database)) return;
  try {
    if (catchUp(database)) return;
  } catch (const std::exception&) {
    // The write that follows must not fail for the cache's sake: the next report rebuilds it.
  }
  database.execute(markStale);
}

void markPassed(StorvellaDatabase& database, qint64 pass) {
  database.executeUpdate("UPDATE sv_report_state SET pass = ?, touched = NULL", {pass});
}

bool untouchedSince(StorvellaDatabase& database, qint64 pass, qint64 lastSecond) {
  return !std::holds_alternative<std::monostate>(database.queryValue(
      "SELECT 1 FROM sv_report_state WHERE stale = 0 AND pass = ? AND (touched IS NULL OR touched > ?)",
      {pass, lastSecond}));
}

qint64 invoiceCount(StorvellaDatabase& database) {
  return std::get<qint64>(database.queryValue("SELECT invoice_count FROM sv_report_state"));
}

}  // namespace drift_report_cache
