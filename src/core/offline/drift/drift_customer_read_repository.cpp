#include "core/offline/drift/drift_customer_read_repository.h"

#include <sqlite3.h>

#include <QHash>

#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

#include <sqlite3.h>

namespace {

constexpr qint64 microsecondsPerDay = 86'400'000'000;

// The customer's columns and, for a customer who owes, its newest credit-raising entry
// (one step down the (customer, created_at) index), which on its own covers the balance
// for most customers. The purchase totals come from the connection's cache
// (drift_customer_purchases.h), read apart, so this runs while the cache is built.
const char* const customersSql =
    "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
    "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
    "CASE WHEN c.outstanding_balance > 0 THEN (SELECT created_at FROM pos_credit_ledger "
    "WHERE customer_local_id = c.local_id AND type IN ('invoice', 'opening') "
    "ORDER BY created_at DESC LIMIT 1) END AS newest_credit_at, "
    "CASE WHEN c.outstanding_balance > 0 THEN (SELECT amount FROM pos_credit_ledger "
    "WHERE customer_local_id = c.local_id AND type IN ('invoice', 'opening') "
    "ORDER BY created_at DESC LIMIT 1) END AS newest_credit_amount "
    "FROM pos_customers c "
    "ORDER BY c.name, c.local_id";

// A customer's credit-raising entries, newest first, along the (customer, created_at)
// index. Entries of the same second need no further order: only their time is read.
const char* const newestCreditsSql =
    "SELECT amount, created_at FROM pos_credit_ledger "
    "WHERE customer_local_id = ? AND type IN ('invoice', 'opening') "
    "ORDER BY created_at DESC";

// Rounding of many small amounts must not push the walk one entry too far back.
constexpr double tolerance = 1e-6;

// Payments settle the oldest credit first, so what is still owed is the newest credit
// entries that add up to the balance; the debt is as old as the oldest of them. Walking
// from the newest stops there, so a customer who cleared an old debt and bought on
// credit yesterday counts from yesterday, not from the first credit ever. When the
// entries never reach the balance (a balance from elsewhere), the oldest entry counts.
// Nothing when the customer has no credit entry.
std::optional<qint64> oldestUnsettledCreditAt(StorvellaDatabase& database, const QString& customerLocalId,
                                              double balance) {
  std::optional<qint64> oldest;
  double covered = 0;
  database.queryRowsWhile(newestCreditsSql, {customerLocalId}, [&](sqlite3_stmt* s) {
    covered += sqlite3_column_double(s, 0);
    oldest = sqlite3_column_int64(s, 1);
    return covered < balance - tolerance;
  });
  return oldest;
}

// The newest credit-raising entry of a customer who owes, as the list's statement reads it.
struct NewestCredit {
  qint64 createdAt = 0;
  double amount = 0;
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

QList<CustomerCreditRow> DriftCustomerReadRepository::searchCustomerCredits() {
  QList<CustomerCreditRow> rows;
  QList<std::optional<NewestCredit>> newestCredit;
  QList<QByteArray> ids;  // each row's id as stored
  QList<std::optional<qint64>> oldestCredit;
  const auto readCustomers = [&] {
    database_.query(customersSql, {}, [&](const SQLite::Statement& s) {
      CustomerCreditRow row;
      const SQLite::Column id = s.getColumn("local_id");
      ids.append(QByteArray(id.getText(), id.getBytes()));
      row.id = readSqlText(id);
      row.name = readSqlText(s.getColumn("name"));
      row.phone = readSqlText(s.getColumn("phone"));
      row.email = optionalText(s, "email");
      row.address = optionalText(s, "address");
      row.city = optionalText(s, "city");
      row.pincode = optionalText(s, "pincode");
      row.gstNumber = optionalText(s, "gst_number");
      row.outstandingBalance = s.getColumn("outstanding_balance").getDouble();
      const std::optional<qint64> newestAt = optionalInteger(s, "newest_credit_at");
      newestCredit.append(newestAt ? std::optional<NewestCredit>(NewestCredit{
                                         *newestAt, s.getColumn("newest_credit_amount").getDouble()})
                                   : std::nullopt);
      rows.append(std::move(row));
    });
    // In the same snapshot as the balances.
    oldestCredit.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const double balance = rows[i].outstandingBalance;
      if (balance <= 0 || !newestCredit[i]) continue;
      // Most often the newest entry alone covers the balance; only the others walk.
      oldestCredit[i] = newestCredit[i]->amount >= balance - tolerance
                            ? newestCredit[i]->createdAt
                            : oldestUnsettledCreditAt(database_, rows[i].id, balance);
    }
  };
  // Readers of the file would not see what a write transaction holds.
  const bool mayReadInParts = !database_.inTransaction();
  database_.readTransaction([&] {
    drift_customer_purchases::refresh(database_, mayReadInParts, readCustomers);
    QHash<QByteArray, std::pair<double, qint64>> purchases;
    database_.queryRows(
        "SELECT customer_local_id, total_purchases, last_purchase_at FROM temp.sv_customer_purchases", {},
        [&](sqlite3_stmt* row) {
          purchases.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                      sqlite3_column_bytes(row, 0)),
                           {sqlite3_column_double(row, 1), sqlite3_column_int64(row, 2)});
        });
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const auto found = purchases.constFind(ids[i]);
      if (found == purchases.constEnd()) continue;
      rows[i].totalPurchases = found->first;
      rows[i].lastPurchase = DateTime::fromSeconds(found->second);
    }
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

QList<CustomerNewestInvoiceRow> DriftCustomerReadRepository::loadCustomersWithNewestInvoice() {
  QList<CustomerNewestInvoiceRow> rows;
  database_.query(
      "SELECT c.local_id, c.name, c.phone, c.outstanding_balance, "
      "(SELECT MAX(i.created_at) FROM pos_invoices AS i WHERE i.customer_local_id = c.local_id) "
      "AS newest_invoice_at "
      "FROM pos_customers AS c "
      "ORDER BY c.name, c.local_id",
      {}, [&](const SQLite::Statement& s) {
        CustomerNewestInvoiceRow row;
        row.id = readSqlText(s.getColumn("local_id"));
        row.name = readSqlText(s.getColumn("name"));
        row.phone = readSqlText(s.getColumn("phone"));
        row.outstandingBalance = s.getColumn("outstanding_balance").getDouble();
        if (const std::optional<qint64> at = optionalInteger(s, "newest_invoice_at")) {
          row.newestInvoiceAt = DateTime::fromSeconds(*at);
        }
        rows.append(std::move(row));
      });
  return rows;
}
