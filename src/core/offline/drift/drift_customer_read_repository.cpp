#include "core/offline/drift/drift_customer_read_repository.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr qint64 microsecondsPerDay = 86'400'000'000;

// The customer's columns, with the time of its first credit-raising entry (walking the
// (customer, created_at) index in time order stops at the first such entry) and the
// customer's purchase totals from the connection's cache below.
const char* const customersSql =
    "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
    "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
    "(SELECT created_at FROM pos_credit_ledger "
    "WHERE customer_local_id = c.local_id AND type IN ('invoice', 'opening') "
    "ORDER BY created_at LIMIT 1) AS oldest_credit_at, "
    "p.total_purchases AS total_purchases, p.last_purchase_at AS last_purchase_at "
    "FROM pos_customers c "
    "LEFT JOIN temp.sv_customer_purchases p ON p.customer_local_id = c.local_id "
    "ORDER BY c.name, c.local_id";

// One pass over the invoices in storage order: grouping in SQL walks the customer index
// and then fetches every invoice row out of order, which is several times slower.
const char* const invoiceTotalsSql = "SELECT customer_local_id, total_amount, created_at FROM pos_invoices";

struct Purchases {
  double total = 0;
  std::optional<qint64> lastAtSeconds;
};

std::optional<QString> optionalText(const SQLite::Statement& s, const char* name) {
  const SQLite::Column column = s.getColumn(name);
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}

std::optional<qint64> optionalInteger(const SQLite::Statement& s, const char* name) {
  const SQLite::Column column = s.getColumn(name);
  if (column.isNull()) return std::nullopt;
  return column.getInt64();
}

}  // namespace

DriftCustomerReadRepository::DriftCustomerReadRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

// Summing every invoice is what the credit list costs, and the list is opened again and
// again. So the connection keeps each customer's total and last purchase in a table of its
// temporary database: built by one pass over the invoices, then kept by temporary
// triggers that mark a customer whose invoices changed, who is recounted from the
// (customer, created_at) index at the next read. Nothing of it is stored in the file; a
// commit by another connection (data_version moves) rebuilds it.
void DriftCustomerReadRepository::refreshPurchaseTotals() {
  const SqlValue installed = database_.queryValue(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sv_customer_purchases'");
  if (std::holds_alternative<std::monostate>(installed)) {
    database_.execute(
        "CREATE TEMP TABLE sv_customer_purchases (customer_local_id TEXT PRIMARY KEY, "
        "total_purchases REAL NOT NULL, last_purchase_at INTEGER NOT NULL)");
    database_.execute("CREATE TEMP TABLE sv_customer_purchases_stale (customer_local_id TEXT PRIMARY KEY)");
    database_.execute("CREATE TEMP TABLE sv_customer_purchases_state (data_version INTEGER NOT NULL)");
    database_.execute(
        "CREATE TEMP TRIGGER sv_customer_purchases_insert AFTER INSERT ON main.pos_invoices BEGIN "
        "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
    database_.execute(
        "CREATE TEMP TRIGGER sv_customer_purchases_delete AFTER DELETE ON main.pos_invoices BEGIN "
        "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); END");
    database_.execute(
        "CREATE TEMP TRIGGER sv_customer_purchases_update AFTER UPDATE OF customer_local_id, total_amount, "
        "created_at ON main.pos_invoices BEGIN "
        "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (old.customer_local_id); "
        "INSERT OR IGNORE INTO sv_customer_purchases_stale VALUES (new.customer_local_id); END");
  }
  const SqlValue dataVersion = database_.queryValue("PRAGMA data_version");
  if (database_.queryValue("SELECT data_version FROM sv_customer_purchases_state") != dataVersion) {
    rebuildPurchaseTotals(dataVersion);
    return;
  }
  std::vector<QString> stale;
  database_.query("SELECT customer_local_id FROM sv_customer_purchases_stale", {},
                  [&](const SQLite::Statement& s) { stale.push_back(readSqlText(s.getColumn(0))); });
  for (const QString& customer : stale) {
    database_.executeUpdate("DELETE FROM sv_customer_purchases WHERE customer_local_id = ?", {customer});
    database_.executeUpdate(
        "INSERT INTO sv_customer_purchases "
        "SELECT customer_local_id, sum(total_amount), max(created_at) FROM pos_invoices "
        "WHERE customer_local_id = ? GROUP BY customer_local_id",
        {customer});
  }
  if (!stale.empty()) database_.execute("DELETE FROM sv_customer_purchases_stale");
}

void DriftCustomerReadRepository::rebuildPurchaseTotals(const SqlValue& dataVersion) {
  std::unordered_map<std::string, Purchases> purchases;
  database_.query(invoiceTotalsSql, {}, [&](const SQLite::Statement& s) {
    Purchases& p = purchases[s.getColumn(0).getString()];
    p.total += s.getColumn(1).getDouble();
    const qint64 at = s.getColumn(2).getInt64();
    if (!p.lastAtSeconds || at > *p.lastAtSeconds) p.lastAtSeconds = at;
  });
  database_.execute("DELETE FROM sv_customer_purchases");
  database_.execute("DELETE FROM sv_customer_purchases_stale");
  database_.execute("DELETE FROM sv_customer_purchases_state");
  for (const auto& [customer, p] : purchases) {
    database_.executeUpdate("INSERT INTO sv_customer_purchases VALUES (?, ?, ?)",
                            {QString::fromStdString(customer), p.total, *p.lastAtSeconds});
  }
  database_.executeUpdate("INSERT INTO sv_customer_purchases_state VALUES (?)", {dataVersion});
}

QList<CustomerCreditRow> DriftCustomerReadRepository::searchCustomerCredits() {
  QList<CustomerCreditRow> rows;
  QList<std::optional<qint64>> oldestCredit;
  database_.transaction([&] {
    refreshPurchaseTotals();
    database_.query(customersSql, {}, [&](const SQLite::Statement& s) {
      CustomerCreditRow row;
      row.id = readSqlText(s.getColumn("local_id"));
      row.name = readSqlText(s.getColumn("name"));
      row.phone = readSqlText(s.getColumn("phone"));
      row.email = optionalText(s, "email");
      row.address = optionalText(s, "address");
      row.city = optionalText(s, "city");
      row.pincode = optionalText(s, "pincode");
      row.gstNumber = optionalText(s, "gst_number");
      row.outstandingBalance = s.getColumn("outstanding_balance").getDouble();
      const std::optional<qint64> lastPurchase = optionalInteger(s, "last_purchase_at");
      row.totalPurchases = lastPurchase ? s.getColumn("total_purchases").getDouble() : 0.0;
      if (lastPurchase) row.lastPurchase = DateTime::fromSeconds(*lastPurchase);
      oldestCredit.append(optionalInteger(s, "oldest_credit_at"));
      rows.append(std::move(row));
    });
  });
  const qint64 now = clock_.now().microsecondsSinceEpoch();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (rows[i].outstandingBalance > 0 && oldestCredit[i]) {
      rows[i].daysOutstanding =
          (now - DateTime::fromSeconds(*oldestCredit[i]).microsecondsSinceEpoch()) / microsecondsPerDay;
    }
  }
  return rows;
}

QList<CustomerInvoiceHistoryRow> DriftCustomerReadRepository::loadCustomerInvoiceHistory(
    const QString& customerLocalId) {
  QList<CustomerInvoiceHistoryRow> rows;
  database_.query(
      "SELECT invoice_number, total_amount, payment_method, payment_status, created_at "
      "FROM pos_invoices "
      "WHERE customer_local_id = ? "
      "ORDER BY created_at DESC, local_id DESC "
      "LIMIT ?",
      {customerLocalId, qint64{historyLimit}}, [&](const SQLite::Statement& s) {
        rows.append({readSqlText(s.getColumn("invoice_number")), s.getColumn("total_amount").getDouble(),
                     drift_mapping::readPaymentMethod(readSqlText(s.getColumn("payment_method"))),
                     readSqlText(s.getColumn("payment_status")),
                     DateTime::fromSeconds(s.getColumn("created_at").getInt64())});
      });
  return rows;
}

QList<CustomerCreditLedgerRow> DriftCustomerReadRepository::loadCustomerCreditLedger(
    const QString& customerLocalId) {
  QList<CustomerCreditLedgerRow> rows;
  database_.query(
      "SELECT type, amount, payment_method, notes, created_at, sync_status "
      "FROM pos_credit_ledger "
      "WHERE customer_local_id = ? "
      "ORDER BY created_at DESC, local_id DESC "
      "LIMIT ?",
      {customerLocalId, qint64{historyLimit}}, [&](const SQLite::Statement& s) {
        rows.append({readSqlText(s.getColumn("type")), s.getColumn("amount").getDouble(),
                     drift_mapping::readNullablePaymentMethod(optionalText(s, "payment_method")),
                     optionalText(s, "notes"), DateTime::fromSeconds(s.getColumn("created_at").getInt64())});
      });
  return rows;
}
