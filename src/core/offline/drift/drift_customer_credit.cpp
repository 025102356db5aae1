#include "core/offline/drift/drift_customer_credit.h"

#include <sqlite3.h>

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

#include "core/offline/drift/cache_build_step.h"
#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/drift/work_slice.h"

namespace drift_customer_credit {
namespace {

// Rounding of many small amounts must not push the walk one entry too far back.
constexpr double tolerance = 1e-6;

bool installed(StorvellaDatabase& db) {
  return !std::holds_alternative<std::monostate>(
      db.queryValue("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_customer_credit'"));
}

void install(StorvellaDatabase& db) {
  if (installed(db)) return;
  db.execute(
      "CREATE TEMP TABLE sv_customer_credit (customer_local_id TEXT PRIMARY KEY, balance REAL NOT NULL, "
      "oldest_unsettled_at INTEGER) WITHOUT ROWID");
  db.execute(
      "CREATE TEMP TABLE sv_customer_credit_marked (customer_local_id TEXT PRIMARY KEY) WITHOUT ROWID");
  // A row once built: the file's version and credit change count it matches, and the
  // newest credit entry it looked at.
  db.execute(
      "CREATE TEMP TABLE sv_customer_credit_state (data_version INTEGER NOT NULL, seen_changes INTEGER NOT "
      "NULL, frontier_row INTEGER NOT NULL, frontier_id TEXT)");
  const char* const mark = "INSERT OR IGNORE INTO sv_customer_credit_marked VALUES ";
  db.execute(
      std::string("CREATE TEMP TRIGGER sv_customer_credit_insert AFTER INSERT ON main.pos_credit_ledger "
                  "BEGIN ") +
      mark + "(new.customer_local_id); END");
  db.execute(
      std::string("CREATE TEMP TRIGGER sv_customer_credit_delete AFTER DELETE ON main.pos_credit_ledger "
                  "BEGIN ") +
      mark + "(old.customer_local_id); END");
  db.execute(
      std::string("CREATE TEMP TRIGGER sv_customer_credit_update AFTER UPDATE OF customer_local_id, type, "
                  "amount, created_at ON main.pos_credit_ledger BEGIN ") +
      mark + "(old.customer_local_id); " + mark + "(new.customer_local_id); END");
}

// Payments settle the oldest credit first, so what is still owed is the newest credit
// entries that add up to the balance; the debt is as old as the oldest of them. When the
// entries never reach the balance (a balance from elsewhere), the oldest entry counts.
// `entries` are (created_at, amount), newest first; entries of one second may come in any
// order, as only their time is read.
template <class Entries>
std::optional<qint64> walk(const Entries& entries, double balance) {
  std::optional<qint64> oldest;
  double covered = 0;
  for (const auto& [at, amount] : entries) {
    covered += amount;
    oldest = at;
    if (covered >= balance - tolerance) break;
  }
  return oldest;
}

// One customer's walk, along the (customer, created_at) index from the newest entry.
std::optional<qint64> walkFromFile(StorvellaDatabase& db, const QString& customerLocalId, double balance) {
  std::optional<qint64> oldest;
  double covered = 0;
  db.queryRowsWhile(
      "SELECT amount, created_at FROM main.pos_credit_ledger WHERE customer_local_id = ? AND type IN "
      "('invoice', 'opening') ORDER BY created_at DESC",
      {customerLocalId}, [&](sqlite3_stmt* s) {
        covered += sqlite3_column_double(s, 0);
        oldest = sqlite3_column_int64(s, 1);
        return covered < balance - tolerance;
      });
  return oldest;
}

void keep(StorvellaDatabase& db, const SqlValue& customer, double balance, const std::optional<qint64>& at) {
  db.executeUpdate("INSERT OR REPLACE INTO sv_customer_credit VALUES (?, ?, ?)",
                   {customer, balance, at ? SqlValue(*at) : SqlValue()});
}

// Brings the built table up to what the file holds now: the customers of entries another
// connection added are marked; when it changed or removed entries (or they were
// renumbered) the table must be built again: false.
bool catchUp(StorvellaDatabase& db) {
  const qint64 changes = drift_change_counts::read(db).credit;
  const SqlValue dataVersion = db.queryValue("PRAGMA data_version");
  const std::optional<BuiltCacheState> built = readBuiltState(db, "sv_customer_credit_state");
  if (!built) return false;
  // Changes counted while only this connection wrote were marked by its triggers.
  if (built->dataVersion != dataVersion &&
      (changes != built->seen || !drift_change_counts::stillAt(db, "pos_credit_ledger", built->frontier)))
    return false;
  // Entries past the newest looked at: another connection's, or this one's (marked already).
  db.executeUpdate(
      "INSERT OR IGNORE INTO sv_customer_credit_marked SELECT customer_local_id FROM main.pos_credit_ledger "
      "WHERE rowid > ?",
      {built->frontier.row});
  const drift_change_counts::Frontier newest = drift_change_counts::newest(db, "pos_credit_ledger");
  if (built->dataVersion != dataVersion || changes != built->seen || newest.row != built->frontier.row)
    writeBuiltState(db, "sv_customer_credit_state", "seen_changes", dataVersion, changes, newest);
  return true;
}

}  // namespace

void refresh(StorvellaDatabase& database) {
  install(database);
  if (!catchUp(database)) {
    Build build(database);
    WorkSlice whole = WorkSlice::unlimited();
    while (build.step(whole)) {
    }
  }
  // A marked customer is worked out again when the list reads it.
  if (!std::holds_alternative<std::monostate>(
          database.queryValue("SELECT 1 FROM sv_customer_credit_marked LIMIT 1"))) {
    database.execute(
        "DELETE FROM sv_customer_credit WHERE customer_local_id IN (SELECT customer_local_id FROM "
        "sv_customer_credit_marked)");
    database.execute("DELETE FROM sv_customer_credit_marked");
  }
}

std::optional<qint64> oldestUnsettled(StorvellaDatabase& database, const QString& customerLocalId,
                                      double balance, const std::optional<Kept>& kept) {
  if (kept && kept->balance == balance) return kept->oldestAt;
  const std::optional<qint64> at = walkFromFile(database, customerLocalId, balance);
  keep(database, customerLocalId, balance, at);
  return at;
}

struct Build::Progress {
  SqlValue dataVersion;  // of the file when the build began
  qint64 changes = 0;    // the credit change count then
  bool read = false;     // every entry read
  qint64 frontier = 0;   // the rowid of the last entry read
  // Each owing customer's balance and credit entries (created_at, amount).
  QHash<QByteArray, std::pair<double, std::vector<std::pair<qint64, double>>>> owing;
  std::vector<QByteArray> left;  // customers still to work out and write
};

Build::Build(StorvellaDatabase& database) : database_(database) {}

Build::~Build() = default;

bool Build::step(WorkSlice& slice) {
  install(database_);
  return runBuildStep(
      database_, progress_, [&] { return catchUp(database_); },
      [&](const SqlValue& dataVersion) {
        if (!progress_) {
          database_.execute("DELETE FROM sv_customer_credit");
          database_.execute("DELETE FROM sv_customer_credit_marked");
          database_.execute("DELETE FROM sv_customer_credit_state");
          progress_ = std::make_unique<Progress>();
          progress_->dataVersion = dataVersion;
          progress_->changes = drift_change_counts::read(database_).credit;
          // The balances as they are now; one that moves later is worked out again at the read.
          database_.queryRows(
              "SELECT local_id, outstanding_balance FROM main.pos_customers WHERE outstanding_balance > 0",
              {}, [&](sqlite3_stmt* row) {
                progress_->owing.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                                   sqlite3_column_bytes(row, 0)),
                                        {sqlite3_column_double(row, 1), {}});
              });
          slice.spend(progress_->owing.size());
        }
        Progress& p = *progress_;
        if (!p.read) {
          // One pass in storage order: far fewer page reads than a walk per customer.
          bool complete = true;
          database_.queryRowsWhile(
              "SELECT rowid, customer_local_id, amount, created_at FROM main.pos_credit_ledger "
              "WHERE rowid > ? AND type IN ('invoice', 'opening') ORDER BY rowid",
              {p.frontier}, [&](sqlite3_stmt* row) {
                p.frontier = sqlite3_column_int64(row, 0);
                const QByteArray id = QByteArray::fromRawData(
                    reinterpret_cast<const char*>(sqlite3_column_text(row, 1)), sqlite3_column_bytes(row, 1));
                const auto found = p.owing.find(id);
                if (found != p.owing.end())
                  found->second.emplace_back(sqlite3_column_int64(row, 3), sqlite3_column_double(row, 2));
                complete = !slice.spend();
                return complete;
              });
          if (!complete) return true;
          p.read = true;
          p.left.reserve(size_t(p.owing.size()));
          for (auto it = p.owing.cbegin(); it != p.owing.cend(); ++it) p.left.push_back(it.key());
        }
        while (!p.left.empty()) {
          const QByteArray customer = p.left.back();
          p.left.pop_back();
          auto& [balance, entries] = p.owing[customer];
          std::sort(entries.begin(), entries.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
          keep(database_, QString::fromUtf8(customer), balance, walk(entries, balance));
          const qint64 done = qint64(entries.size()) + 1;
          p.owing.remove(customer);
          if (slice.spend(done) && !p.left.empty()) return true;
        }
        const drift_change_counts::Frontier newest =
            drift_change_counts::newest(database_, "pos_credit_ledger");
        database_.executeUpdate("INSERT INTO sv_customer_credit_state VALUES (?, ?, ?, ?)",
                                {dataVersion, p.changes, newest.row, newest.localId});
        // Entries of this connection's past the last one read were marked by its triggers.
        progress_.reset();
        return false;
      });
}

}  // namespace drift_customer_credit
