#include "core/offline/drift/drift_customer_read_repository.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

constexpr qint64 microsecondsPerDay = 86'400'000'000;

// The customer's columns, with the time of its first credit-raising entry: walking the
// (customer, created_at) index in time order stops at the first such entry.
const char* const customersSql =
    "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, "
    "c.pincode, c.gst_number, c.outstanding_balance, c.sync_status, "
    "(SELECT created_at FROM pos_credit_ledger "
    "WHERE customer_local_id = c.local_id AND type IN ('invoice', 'opening') "
    "ORDER BY created_at LIMIT 1) AS oldest_credit_at "
    "FROM pos_customers c "
    "ORDER BY c.name, c.local_id";

// One pass over the invoices in storage order: grouping in SQL walks the customer index
// and then fetches every invoice row out of order, which is several times slower.
const char* const invoiceTotalsSql = "SELECT customer_local_id, total_amount, created_at FROM pos_invoices";

struct Purchases {
  double total = 0;
  std::optional<qint64> lastAtSeconds;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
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
  QList<std::optional<qint64>> oldestCredit;
  std::unordered_map<std::string, qsizetype, TextHash, std::equal_to<>> indexById;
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
    indexById.emplace(s.getColumn("local_id").getString(), rows.size());
    oldestCredit.append(optionalInteger(s, "oldest_credit_at"));
    rows.append(std::move(row));
  });

  std::vector<Purchases> purchases(rows.size());
  database_.query(invoiceTotalsSql, {}, [&](const SQLite::Statement& s) {
    const SQLite::Column customer = s.getColumn(0);
    const std::string_view id(static_cast<const char*>(customer.getBlob()), customer.getBytes());
    const auto found = indexById.find(id);
    if (found == indexById.end()) return;
    Purchases& p = purchases[found->second];
    p.total += s.getColumn(1).getDouble();
    const qint64 at = s.getColumn(2).getInt64();
    if (!p.lastAtSeconds || at > *p.lastAtSeconds) p.lastAtSeconds = at;
  });

  const qint64 now = clock_.now().microsecondsSinceEpoch();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    CustomerCreditRow& row = rows[i];
    row.totalPurchases = purchases[i].total;
    if (purchases[i].lastAtSeconds) row.lastPurchase = DateTime::fromSeconds(*purchases[i].lastAtSeconds);
    if (row.outstandingBalance > 0 && oldestCredit[i]) {
      row.daysOutstanding = (now - DateTime::fromSeconds(*oldestCredit[i]).microsecondsSinceEpoch()) /
                            microsecondsPerDay;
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
