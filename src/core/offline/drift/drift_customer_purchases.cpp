#include "core/offline/drift/drift_customer_purchases.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/offline/drift/storvella_database.h"
#include "core/offline/drift/work_slice.h"

namespace drift_customer_purchases {
namespace {

void install(StorvellaDatabase& db) {
  const SqlValue installed = db.queryValue(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_customer_purchases'");
  if (!std::holds_alternative<std::monostate>(installed)) return;
  db.execute(
      "CREATE TEMP TABLE sv_customer_purchases (customer_local_id TEXT PRIMARY KEY, "
      "total_purchases REAL NOT NULL, last_purchase_at INTEGER NOT NULL)");
  db.execute("CREATE TEMP TABLE sv_customer_purchases_stale (customer_local_id TEXT PRIMARY KEY)");
  db.execute("CREATE TEMP TABLE sv_customer_purchases_state (data_version INTEGER NOT NULL)");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_insert AFTER INSERT ON main.pos_invoices BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_delete AFTER DELETE ON main.pos_invoices BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); END");
  db.execute(
      "CREATE TEMP TRIGGER sv_customer_purchases_update AFTER UPDATE OF customer_local_id, total_amount, "
      "created_at ON main.pos_invoices BEGIN "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); "
      "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
}

// The marked customers summed again from their invoices.
void recountStale(StorvellaDatabase& db) {
  std::vector<SqlValue> stale;
  db.queryRows("SELECT customer_local_id FROM sv_customer_purchases_stale", {}, [&](sqlite3_stmt* row) {
    stale.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                      sqlite3_column_bytes(row, 0)));
  });
  for (const SqlValue& customer : stale) {
    db.executeUpdate("DELETE FROM sv_customer_purchases WHERE customer_local_id = ?", {customer});
    db.executeUpdate(
        "INSERT INTO sv_customer_purchases "
        "SELECT customer_local_id, sum(total_amount), max(created_at) FROM pos_invoices "
        "WHERE customer_local_id = ? GROUP BY customer_local_id",
        {customer});
  }
  if (!stale.empty()) db.execute("DELETE FROM sv_customer_purchases_stale");
}

struct Purchases {
  double total = 0;
  std::optional<qint64> lastAt;
};

}  // namespace

void refresh(StorvellaDatabase& database) {
  Build build(database);
  WorkSlice whole = WorkSlice::unlimited();
  while (build.step(whole)) {
  }
  recountStale(database);
}

struct Build::Progress {
  SqlValue dataVersion;  // of the file when the build began
  bool read = false;     // every invoice summed
  qint64 frontier = 0;   // the rowid of the last invoice summed
  std::unordered_map<std::string, Purchases> purchases;
  std::vector<std::pair<std::string, Purchases>> rows;  // what is left to write
};

Build::Build(StorvellaDatabase& database) : database_(database) {}

Build::~Build() = default;

bool Build::step(WorkSlice& slice) {
  install(database_);
  const SqlValue dataVersion = database_.queryValue("PRAGMA data_version");
  if (database_.queryValue("SELECT data_version FROM sv_customer_purchases_state") == dataVersion) {
    progress_.reset();  // current, perhaps built by a read meanwhile
    return false;
  }
  if (progress_ && progress_->dataVersion != dataVersion) progress_.reset();
  try {
    if (!progress_) {
      database_.execute("DELETE FROM sv_customer_purchases");
      database_.execute("DELETE FROM sv_customer_purchases_stale");
      database_.execute("DELETE FROM sv_customer_purchases_state");
      progress_ = std::make_unique<Progress>();
      progress_->dataVersion = dataVersion;
    }
    if (!progress_->read) {
      if (!readInvoices(slice)) return true;
      if (slice.spent() && !progress_->rows.empty()) return true;
    }
    if (!writeTotals(slice)) return true;
    database_.executeUpdate("INSERT INTO sv_customer_purchases_state VALUES (?)", {dataVersion});
    progress_.reset();
    return false;
  } catch (...) {
    progress_.reset();
    throw;
  }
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
        Purchases& purchases =
            p.purchases[std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                                    size_t(sqlite3_column_bytes(row, 1)))];
        const qint64 at = sqlite3_column_int64(row, 3);
        purchases.total += sqlite3_column_double(row, 2);
        if (!purchases.lastAt || at > *purchases.lastAt) purchases.lastAt = at;
        complete = !slice.spend();
        return complete;
      });
  if (!complete) return false;
  p.read = true;
  p.rows.assign(p.purchases.begin(), p.purchases.end());
  p.purchases.clear();
  return true;
}

bool Build::writeTotals(WorkSlice& slice) {
  Progress& p = *progress_;
  while (!p.rows.empty()) {
    const auto& [customer, purchases] = p.rows.back();
    database_.executeUpdate("INSERT INTO sv_customer_purchases VALUES (?, ?, ?)",
                            {QString::fromStdString(customer), purchases.total, *purchases.lastAt});
    p.rows.pop_back();
    if (slice.spend() && !p.rows.empty()) return false;
  }
  return true;
}

}  // namespace drift_customer_purchases
