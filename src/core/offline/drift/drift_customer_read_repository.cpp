#include "core/offline/drift/drift_customer_read_repository.h"

#include <sqlite3.h>

#include <QHash>

#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr qint64 microsecondsPerDay = 86'400'000'000;

// The customer's columns, with the time of its first credit-raising entry (walking the
// (customer, created_at) index in time order stops at the first such entry). The purchase
// totals come from the connection's cache (drift_customer_purchases.h), read apart, so this
// runs while the cache is built.
const char* const customersSql =
    "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
    "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
    "(SELECT created_at FROM pos_credit_ledger "
    "WHERE customer_local_id = c.local_id AND type IN ('invoice', 'opening') "
    "ORDER BY created_at LIMIT 1) AS oldest_credit_at "
    "FROM pos_customers c "
    "ORDER BY c.name, c.local_id";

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
      oldestCredit.append(optionalInteger(s, "oldest_credit_at"));
      rows.append(std::move(row));
    });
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
