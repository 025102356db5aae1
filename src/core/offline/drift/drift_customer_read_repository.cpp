/*
 * Answers the customers screen's queries from the local SQLite database and turns the rows into
 * plain records. The credit list joins three sources by position or id: the customer rows, the
 * per-connection credit cache and the per-connection purchase cache, all read inside one read
 * transaction so that balances, dates and totals agree. The age of a debt is worked out afterwards
 * from the clock. The other reads are single statements that go straight to the stored tables and
 * need no cache refreshed first.
 */
#include "core/offline/drift/drift_customer_read_repository.h"

#include <sqlite3.h>

#include <QHash>

#include "core/offline/drift/drift_customer_credit.h"
#include "core/offline/drift/drift_customer_purchases.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// Dividing by this as integers drops the part day, so a debt of 36 hours counts as 1 day.
constexpr qint64 microsecondsPerDay = 86'400'000'000;

// One pass over the customers: each one's columns and what the connection keeps of its
// credit (drift_customer_credit.h). The purchase totals come from the connection's cache
// (drift_customer_purchases.h), read apart, so this runs while that cache is built.
const char* const customersSql =
    "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
    "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
    "k.balance AS kept_balance, k.oldest_unsettled_at AS kept_oldest_at "
    "FROM pos_customers c LEFT JOIN temp.sv_customer_credit k ON k.customer_local_id = c.local_id "
    "ORDER BY c.name, c.local_id";

// NULL becomes an absent value, which keeps it distinct from a stored empty string.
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

// Both arguments are kept as references, so the database and the clock must outlive this object.
DriftCustomerReadRepository::DriftCustomerReadRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

QList<CustomerCreditRow> DriftCustomerReadRepository::searchCustomerCredits() {
  // These four lists run in parallel: index i is the same customer in each, so every customer row
  // must append to the first three, and nothing may reorder them before the last loop.
  QList<CustomerCreditRow> rows;
  QList<QByteArray> ids;  // each row's id as stored
  QList<std::optional<drift_customer_credit::Kept>> kept;
  QList<std::optional<qint64>> oldestCredit;
  const auto readCustomers = [&] {
    // Has to come before the query, which joins the table that this call builds or brings up to
    // date.
    drift_customer_credit::refresh(database_);
    database_.query(customersSql, {}, [&](const SQLite::Statement& s) {
      CustomerCreditRow row;
      const SQLite::Column id = s.getColumn("local_id");
      // The bytes are copied because SQLite's column memory is only valid until the statement
      // moves on.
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
      const SQLite::Column keptBalance = s.getColumn("kept_balance");
      // A NULL balance means the join found no kept row. A kept row with a NULL date is a
      // different case: the customer was looked at and had no credit entry.
      kept.append(keptBalance.isNull() ? std::nullopt
                                       : std::optional(drift_customer_credit::Kept{
                                             keptBalance.getDouble(), optionalInteger(s, "kept_oldest_at")}));
      rows.append(std::move(row));
    });
    // In the same snapshot as the balances; only a customer whose balance moved since
    // the connection last looked is worked out again.
    oldestCredit.resize(rows.size());
    // Runs only after the customer query has finished, since working out a date also writes it to
    // the table that query was reading.
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (rows[i].outstandingBalance <= 0) continue;
      oldestCredit[i] =
          drift_customer_credit::oldestUnsettled(database_, rows[i].id, rows[i].outstandingBalance, kept[i]);
    }
  };
  // Readers of the file would not see what a write transaction holds.
  const bool mayReadInParts = !database_.inTransaction();
  database_.readTransaction([&] {
    // Calls readCustomers exactly once on whichever path it takes; a second call would append
    // every customer again. The purchase table may still be building while it runs, so
    // readCustomers must not read that table.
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
      // A customer without invoices has no row in the table and keeps the record's default total
      // and last purchase.
      if (found == purchases.constEnd()) continue;
      rows[i].totalPurchases = found->first;
      rows[i].lastPurchase = DateTime::fromSeconds(found->second);
    }
  });
  const qint64 now = clock_.now().microsecondsSinceEpoch();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // For example, an oldest entry at second 1,000,000 and a clock at second 1,216,000 differ by
    // 216,000 seconds, or 2.5 days, giving 2.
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
        // The values fill the record by position, so their order must follow its field order.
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
        // The payment method may be NULL here, unlike on an invoice, so it is passed on as an
        // optional.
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
        // MAX over no invoices gives NULL, so a customer who never bought is still listed, with
        // the time left unset.
        if (const std::optional<qint64> at = optionalInteger(s, "newest_invoice_at")) {
          row.newestInvoiceAt = DateTime::fromSeconds(*at);
        }
        rows.append(std::move(row));
      });
  return rows;
}
