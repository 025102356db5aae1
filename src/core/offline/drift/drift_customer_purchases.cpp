#include "core/offline/drift/drift_customer_purchases.h"

#include <sqlite3.h>

#include <QHash>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/offline/drift/cache_build_step.h"
#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/snapshot_readers.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/drift/work_slice.h"

namespace drift_customer_purchases {
namespace {

bool installed(StorvellaDatabase& db) {
  return !std::holds_alternative<std::monostate>(db.queryValue(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_customer_purchases'"));
}

// One invoice added to its customer's figures: the total goes on in rowid order, as a
// pass over the table sums it. The arguments are SQL: the new row's columns or parameters.
std::array<std::string, 2> addInvoice(const std::string& customer, const std::string& total,
                                      const std::string& createdAt) {
  const std::string built = "EXISTS (SELECT 1 FROM sv_customer_purchases_state)";
  return {"INSERT OR IGNORE INTO sv_customer_purchases SELECT " + customer + ", 0, " + createdAt + " WHERE " +
              built,
          "UPDATE sv_customer_purchases SET total_purchases = total_purchases + " + total +
              ", last_purchase_at = max(last_purchase_at, " + createdAt +
              ") WHERE customer_local_id = " + customer + " AND " + built};
}

void install(StorvellaDatabase& db) {
  if (installed(db)) return;
  db.execute(
      "CREATE TEMP TABLE sv_customer_purchases (customer_local_id TEXT PRIMARY KEY, "
      "total_purchases REAL NOT NULL, last_purchase_at INTEGER NOT NULL)");
  db.execute("CREATE TEMP TABLE sv_customer_purchases_stale (customer_local_id TEXT PRIMARY KEY)");
  // A row once built: the file's version and sales change count it matches, and the
  // newest invoice it holds (this connection's inserts move it).
  db.execute(
      "CREATE TEMP TABLE sv_customer_purchases_state (data_version INTEGER NOT NULL, seen_sales INTEGER NOT "
      "NULL, frontier_row INTEGER NOT NULL, frontier_id TEXT)");
  // A new invoice adds to its customer at once once the table is built; while it is
  // being built the customer is recounted after.
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_insert AFTER INSERT ON main.pos_invoices "
      "WHEN NOT EXISTS (SELECT 1 FROM sv_customer_purchases_state) BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_add AFTER INSERT ON main.pos_invoices "
      "WHEN EXISTS (SELECT 1 FROM sv_customer_purchases_state) BEGIN "
      // Invoices of another connection between the newest held and this one (its commit
      // not caught up before this write): the table is not built any more.
      "DELETE FROM sv_customer_purchases_state WHERE EXISTS (SELECT 1 FROM main.pos_invoices i "
      "WHERE i.rowid > sv_customer_purchases_state.frontier_row AND i.rowid < new.rowid); " +
      addInvoice("new.customer_local_id", "new.total_amount", "new.created_at")[0] + "; " +
      addInvoice("new.customer_local_id", "new.total_amount", "new.created_at")[1] +
      "; UPDATE sv_customer_purchases_state SET frontier_row = new.rowid, frontier_id = new.local_id "
      "WHERE new.rowid > frontier_row; END");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_delete AFTER DELETE ON main.pos_invoices BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); END");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_update AFTER UPDATE OF customer_local_id, total_amount, "
      "created_at ON main.pos_invoices BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
}

// The marked customers summed again from their invoices, in rowid order as the build sums.
void recountStale(StorvellaDatabase& db) {
  std::vector<SqlValue> stale;
  db.queryRows("SELECT customer_local_id FROM sv_customer_purchases_stale", {}, [&](sqlite3_stmt* row) {
    stale.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                      sqlite3_column_bytes(row, 0)));
  });
  for (const SqlValue& customer : stale) {
    db.executeUpdate("DELETE FROM sv_customer_purchases WHERE customer_local_id = ?", {customer});
    // Summed here: SQL does not promise to sum a subquery's rows in its order.
    double total = 0;
    std::optional<qint64> lastAt;
    db.queryRows(
        "SELECT total_amount, created_at FROM main.pos_invoices WHERE customer_local_id = ? ORDER BY rowid",
        {customer}, [&](sqlite3_stmt* row) {
          total += sqlite3_column_double(row, 0);
          const qint64 at = sqlite3_column_int64(row, 1);
          if (!lastAt || at > *lastAt) lastAt = at;
        });
    if (lastAt)
      db.executeUpdate("INSERT INTO sv_customer_purchases VALUES (?, ?, ?)", {customer, total, *lastAt});
  }
  if (!stale.empty()) db.execute("DELETE FROM sv_customer_purchases_stale");
}

struct Purchases {
  double total = 0;
  std::optional<qint64> lastAt;
};

// Brings the built table up to what the file holds now: invoices another connection
// added are added; when it changed or removed invoices (or they were renumbered) the
// table must be built again: false.
bool catchUp(StorvellaDatabase& db) {
  // Read first, so the count and data_version come from one snapshot.
  const drift_change_counts::Counts counts = drift_change_counts::read(db);
  const SqlValue dataVersion = db.queryValue("PRAGMA data_version");
  const std::optional<BuiltCacheState> built = readBuiltState(db, "sv_customer_purchases_state");
  if (!built) return false;
  const drift_change_counts::Frontier frontier = built->frontier;
  if (built->dataVersion == dataVersion) {
    // Only this connection wrote since, and its triggers followed every change.
    if (built->seen != counts.sales)
      db.executeUpdate("UPDATE sv_customer_purchases_state SET seen_sales = ?", {counts.sales});
    return true;
  }
  if (counts.sales != built->seen || !drift_change_counts::stillAt(db, "pos_invoices", frontier))
    return false;
  std::vector<std::tuple<QString, double, qint64>> added;
  db.query(
      "SELECT customer_local_id, total_amount, created_at FROM main.pos_invoices WHERE rowid > ? ORDER BY "
      "rowid",
      {frontier.row}, [&](const SQLite::Statement& row) {
        added.emplace_back(readSqlText(row.getColumn(0)), row.getColumn(1).getDouble(),
                           row.getColumn(2).getInt64());
      });
  const std::array<std::string, 2> add = addInvoice("?1", "?2", "?3");
  for (const auto& [customer, total, createdAt] : added) {
    for (const std::string& statement : add) db.executeUpdate(statement, {customer, total, createdAt});
  }
  writeBuiltState(db, "sv_customer_purchases_state", "seen_sales", dataVersion, counts.sales,
                  drift_change_counts::newest(db, "pos_invoices"));
  return true;
}

}  // namespace

void followOtherWrites(StorvellaDatabase& database) {
  if (!installed(database)) return;
  try {
    if (catchUp(database)) return;
  } catch (const std::exception&) {
    // The write that follows must not fail for the cache's sake: the next read rebuilds it.
  }
  database.execute("DELETE FROM sv_customer_purchases_state");
}

void refresh(StorvellaDatabase& database, bool mayReadInParts, const std::function<void()>& meanwhile) {
  install(database);
  if (catchUp(database)) {
    recountStale(database);
    if (meanwhile) meanwhile();
    return;
  }
  Build build(database);
  if (!(mayReadInParts && build.readInParts(meanwhile)) && meanwhile) meanwhile();
  WorkSlice whole = WorkSlice::unlimited();
  while (build.step(whole)) {
  }
  recountStale(database);
}

struct Build::Progress {
  SqlValue dataVersion;  // of the file when the build began
  bool read = false;     // every invoice summed
  qint64 frontier = 0;   // the rowid of the last invoice summed
  QHash<QByteArray, Purchases> purchases;
  std::vector<std::pair<QByteArray, Purchases>> rows;  // what is left to write
};

Build::Build(StorvellaDatabase& database) : database_(database) {}

Build::~Build() = default;

bool Build::step(WorkSlice& slice) {
  install(database_);
  return runBuildStep(
      database_, progress_, [&] { return catchUp(database_); },
      [&](const SqlValue& dataVersion) {
        if (!progress_) begin(dataVersion);
        if (!progress_->read) {
          if (!readInvoices(slice)) return true;
          if (slice.spent() && !progress_->rows.empty()) return true;
        }
        if (!writeTotals(slice)) return true;
        // No other connection committed since the build began: the newest invoice now is the
        // newest it read, or one of this connection's, marked for a recount.
        const drift_change_counts::Frontier newest = drift_change_counts::newest(database_, "pos_invoices");
        database_.executeUpdate(
            "INSERT INTO sv_customer_purchases_state VALUES (?, ?, ?, ?)",
            {dataVersion, drift_change_counts::read(database_).sales, newest.row, newest.localId});
        progress_.reset();
        return false;
      });
}

void Build::begin(const SqlValue& dataVersion) {
  database_.execute("DELETE FROM sv_customer_purchases");
  database_.execute("DELETE FROM sv_customer_purchases_stale");
  database_.execute("DELETE FROM sv_customer_purchases_state");
  progress_ = std::make_unique<Progress>();
  progress_->dataVersion = dataVersion;
}

bool Build::readInParts(const std::function<void()>& meanwhile) {
  install(database_);
  SnapshotReaders readers(database_.filePath(), SnapshotReaders::defaultCount(),
                          &drift_change_counts::salesFingerprint);
  if (!readers.agreeWith(drift_change_counts::salesFingerprint(database_))) return false;
  begin(database_.queryValue("PRAGMA data_version"));
  Progress& p = *progress_;

  // Each stretch of rowids keys its customers in the order it meets them; the totals are
  // then summed stretch after stretch, in rowid order as one pass sums them.
  struct Part {
    QHash<QByteArray, int> keys;
    std::vector<QByteArray> customers;
    std::vector<std::tuple<int, double, qint64>> invoices;
  };
  std::vector<std::pair<qint64, qint64>> stretches;
  // Two statements: SQLite finds a lone min() or max() of the rowid at once, both together by a scan.
  const SqlValue low = database_.queryValue("SELECT min(rowid) FROM main.pos_invoices");
  const SqlValue high = database_.queryValue("SELECT max(rowid) FROM main.pos_invoices");
  if (!isSqlNull(low)) {
    const qint64 width = (std::get<qint64>(high) - std::get<qint64>(low)) / (readers.size() * 4) + 1;
    for (qint64 first = std::get<qint64>(low); first <= std::get<qint64>(high); first += width)
      stretches.emplace_back(first, std::min(std::get<qint64>(high), first + width - 1));
  }
  std::vector<Part> parts(stretches.size());
  const auto readPart = [&](StorvellaDatabase& reader, int task) {
    Part& part = parts[size_t(task)];
    reader.queryRows(
        "SELECT customer_local_id, total_amount, created_at FROM main.pos_invoices WHERE rowid BETWEEN ? AND "
        "?",
        {stretches[size_t(task)].first, stretches[size_t(task)].second}, [&](sqlite3_stmt* row) {
          const QByteArray id = QByteArray::fromRawData(
              reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), sqlite3_column_bytes(row, 0));
          auto found = part.keys.constFind(id);
          if (found == part.keys.constEnd()) {
            part.customers.emplace_back(id.constData(), id.size());
            found = part.keys.insert(part.customers.back(), int(part.customers.size()) - 1);
          }
          part.invoices.emplace_back(*found, sqlite3_column_double(row, 1), sqlite3_column_int64(row, 2));
        });
  };
  // The readers read while this thread does the caller's work on this connection.
  std::exception_ptr readError;
  std::thread reading([&] {
    try {
      readers.run(int(parts.size()), readPart);
    } catch (...) {
      readError = std::current_exception();
    }
  });
  try {
    if (meanwhile) meanwhile();
  } catch (...) {
    reading.join();
    throw;
  }
  reading.join();
  if (readError) std::rethrow_exception(readError);
  std::vector<Purchases*> purchasesOf;
  for (const Part& part : parts) {
    // Every customer of the part is in before any is pointed at: an insert may move the others.
    for (const QByteArray& customer : part.customers) {
      if (!p.purchases.contains(customer)) p.purchases.insert(customer, {});
    }
    purchasesOf.clear();
    for (const QByteArray& customer : part.customers)
      purchasesOf.push_back(&p.purchases.find(customer).value());
    for (const auto& [key, total, at] : part.invoices) {
      Purchases& purchases = *purchasesOf[size_t(key)];
      purchases.total += total;
      if (!purchases.lastAt || at > *purchases.lastAt) purchases.lastAt = at;
    }
  }
  listTotals();
  return true;
}

void Build::listTotals() {
  Progress& p = *progress_;
  p.read = true;
  p.rows.reserve(size_t(p.purchases.size()));
  for (auto it = p.purchases.cbegin(); it != p.purchases.cend(); ++it)
    p.rows.emplace_back(it.key(), it.value());
  p.purchases.clear();
}

// One pass over the invoices in storage order: grouping in SQL walks the customer index
// and then fetches every invoice row out of order, which is several times slower.
bool Build::readInvoices(WorkSlice& slice) {
  Progress& p = *progress_;
  bool complete = true;
  database_.queryRowsWhile(
      "SELECT rowid, customer_local_id, total_amount, created_at FROM main.pos_invoices WHERE rowid > ? "
      "ORDER BY rowid",
      {p.frontier}, [&](sqlite3_stmt* row) {
        p.frontier = sqlite3_column_int64(row, 0);
        // Looked up in place; a customer's id is copied only at its first invoice.
        const QByteArray id = QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_column_text(row, 1)), sqlite3_column_bytes(row, 1));
        auto found = p.purchases.find(id);
        if (found == p.purchases.end()) found = p.purchases.insert(QByteArray(id.constData(), id.size()), {});
        Purchases& purchases = *found;
        const qint64 at = sqlite3_column_int64(row, 3);
        purchases.total += sqlite3_column_double(row, 2);
        if (!purchases.lastAt || at > *purchases.lastAt) purchases.lastAt = at;
        complete = !slice.spend();
        return complete;
      });
  if (!complete) return false;
  listTotals();
  return true;
}

bool Build::writeTotals(WorkSlice& slice) {
  Progress& p = *progress_;
  DriftConnection::StatementLease insert =
      database_.prepare("INSERT INTO sv_customer_purchases VALUES (?, ?, ?)");
  while (!p.rows.empty()) {
    const auto& [customer, purchases] = p.rows.back();
    // The id's bytes as they are stored, as text.
    insert->bind(1, customer.toStdString());
    insert->bind(2, purchases.total);
    insert->bind(3, static_cast<int64_t>(*purchases.lastAt));
    insert->exec();
    insert->reset();
    p.rows.pop_back();
    if (slice.spend() && !p.rows.empty()) return false;
  }
  return true;
}

}  // namespace drift_customer_purchases
