#include "core/offline/drift/drift_billing_write_repository.h"

#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_helpers.h"
#include "core/values/state_error.h"

namespace {

// The highest serial of one series, read from the top of the series index (the index's
// expressions, repeated here word for word so that SQLite matches them): every spelling
// of the prefix that differs only in the case of ASCII letters counts, and the serials
// compare by number, so 1000000 comes after 999999.
const std::string& selectHighestSerialSql() {
  using namespace storvella_schema;
  static const std::string sql = std::string("SELECT ") + invoiceSerialSql + " FROM pos_invoices WHERE " +
                                 invoiceSeriesSql + " = upper(?) ORDER BY " + invoiceSerialSql +
                                 " DESC LIMIT 1";
  return sql;
}

constexpr const char* selectNumberExistsSql = "SELECT 1 FROM pos_invoices WHERE invoice_number = ?";

QString invoiceNumberPrefix(const QString& counterCode, const DateTime& time) {
  return QStringLiteral("INV-%1-%2-").arg(time.year() % 100, 2, 10, QLatin1Char('0')).arg(counterCode);
}

QString formatSerial(qint64 serial) { return QString::number(serial).rightJustified(6, QLatin1Char('0')); }

template <class Record, class Rows>
void insertAfter(const Table<Rows>& table, const QList<Record>& records, qsizetype alreadyStored) {
  for (qsizetype i = alreadyStored; i < records.size(); ++i)
    table.insert(drift_mapping::valueSet(records[i]));
}

}  // namespace

DriftBillingWriteRepository::DriftBillingWriteRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock), nameOrder_(database) {}

CreateLocalInvoiceResult DriftBillingWriteRepository::createLocalInvoice(const CreateLocalInvoiceInput& input,
                                                                         const OfflineDatabaseState& stored) {
  if (input.lines.isEmpty()) throw StateError(invoice_messages::noLines);
  const DateTime now = clock_.now().toLocal();

  // The working state: the stored one with the sold products and the billed customer as
  // the tables hold them now (the customer is taken from the table only).
  QList<LocalProduct> products;
  QList<DriftProduct> productRows;  // as stored, to write back only what the sale changes
  for (const CreateLocalInvoiceLine& line : input.lines) {
    if (line.itemType != BillingItemType::product) continue;
    const bool loaded = std::any_of(products.cbegin(), products.cend(),
                                    [&](const LocalProduct& p) { return p.localId == line.itemLocalId; });
    if (loaded) continue;
    for (DriftProduct& row : database_.posProducts().select("local_id = ?", {line.itemLocalId})) {
      products.append(drift_mapping::fromRow(row));
      productRows.append(std::move(row));
    }
  }
  QList<std::pair<QString, QString>> namesAndIds;
  for (const LocalProduct& product : products) namesAndIds.append({product.name, product.localId});
  QList<qsizetype> positions;
  for (qint64 position : nameOrder_.positions(namesAndIds)) positions.append(position);
  QList<LocalCustomer> customers;
  for (const DriftCustomer& row : database_.posCustomers().select("local_id = ?", {input.customerLocalId})) {
    customers.append(drift_mapping::fromRow(row));
  }
  const OfflineDatabaseState working = stored.copyWith({.products = products, .customers = customers});

  validateInvoiceInput(input, working);
  const LocalCustomer customer = findInvoiceCustomer(working, input.customerLocalId);
  const InvoiceTotals totals = calculateInvoiceTotals(input);
  const QString invoiceNumber = nextInvoiceNumber(stored, now);
  const QHash<QString, LocalProduct> productsById = productsByLocalId(working.products);

  // Every record of the sale takes its id from one time: the first, from now on, at
  // which none of them is taken by an earlier sale.
  QString invoiceLocalId;
  InvoiceStockMutation stock;
  LocalInvoice invoice;
  QList<LocalInvoiceItem> items;
  InvoicePaymentMutation payment;
  LocalSyncQueueItem queueItem;
  drift_ids::firstFreeTime(database_, now, [&](const DateTime& t) {
    invoiceLocalId = offlineId(QStringLiteral("inv"), t);
    stock = applyInvoiceStockMutation(input.lines, t, working.products, positions, working.stockLedger);
    invoice = buildLocalInvoice(customer.localId, input, invoiceLocalId, invoiceNumber, t, totals);
    items = buildLocalInvoiceItems(input, invoiceLocalId, t);
    payment = applyInvoicePaymentMutation(input, invoiceLocalId, t, customer, working, totals);
    queueItem = buildInvoiceSyncQueueItem(input, invoiceLocalId, invoiceNumber, t, productsById, customer,
                                          stored, totals);
    QList<drift_ids::NewRow> rows{{"pos_invoices", invoiceLocalId}, {"pos_sync_queue", queueItem.localId}};
    for (const LocalInvoiceItem& item : items) rows.append({"pos_invoice_items", item.localId});
    for (qsizetype i = working.stockLedger.size(); i < stock.stockLedger.size(); ++i)
      rows.append({"pos_stock_ledger", stock.stockLedger[i].localId});
    for (qsizetype i = working.payments.size(); i < payment.payments.size(); ++i)
      rows.append({"pos_payments", payment.payments[i].localId});
    for (qsizetype i = working.creditLedger.size(); i < payment.creditLedger.size(); ++i)
      rows.append({"pos_credit_ledger", payment.creditLedger[i].localId});
    return rows;
  });

  database_.transaction([&] {
    for (qsizetype i = 0; i < stock.products.size(); ++i) {
      if (stock.products[i] == working.products[i]) continue;
      // The columns the sale changed (stock, status, time), not the whole row: rewriting
      // the name and barcode would touch their index pages for nothing.
      const ValueSet<DriftProduct> sold = drift_mapping::valueSet(stock.products[i]);
      const ValueSet<DriftProduct> changed =
          sold.changedFrom(ValueSet<DriftProduct>::fromRow(productRows[i]));
      if (changed.isEmpty()) continue;
      if (database_.posProducts().update(changed, "local_id = ?", {stock.products[i].localId}) == 0) {
        database_.posProducts().insertOrUpdate(sold);
      }
    }
    for (qsizetype i = 0; i < payment.customers.size(); ++i) {
      if (payment.customers[i] == working.customers[i]) continue;
      database_.posCustomers().insertOrUpdate(drift_mapping::valueSet(payment.customers[i]));
    }
    database_.posInvoices().insert(drift_mapping::valueSet(invoice));
    insertAfter(database_.posInvoiceItems(), items, 0);
    insertAfter(database_.posPayments(), payment.payments, working.payments.size());
    insertAfter(database_.posStockLedger(), stock.stockLedger, working.stockLedger.size());
    insertAfter(database_.posCreditLedger(), payment.creditLedger, working.creditLedger.size());
    database_.posSyncQueue().insert(drift_mapping::valueSet(queueItem));
  });
  return {invoiceLocalId, invoiceNumber, pendingSyncCount()};
}

QString DriftBillingWriteRepository::nextInvoiceNumber(const OfflineDatabaseState& stored,
                                                       const DateTime& time) {
  const QString prefix = invoiceNumberPrefix(stored.deviceProfile.counterCode, time);
  const SqlValue highest = database_.queryValue(selectHighestSerialSql(), {prefix});
  const qint64* serial = std::get_if<qint64>(&highest);
  // A number of another spelling of the prefix, or one with leading zeros past six
  // digits, may still stand where the next one would: the serials that follow are found
  // by their numbers, doubling, then halving, over the unique index. The result is one
  // past the last serial of that run and never taken.
  qint64 last = serial != nullptr && *serial > 0 ? *serial : 0;
  if (!invoiceNumberExists(prefix + formatSerial(last + 1))) return prefix + formatSerial(last + 1);
  last += 1;
  qint64 step = 1;
  while (invoiceNumberExists(prefix + formatSerial(last + step))) {
    last += step;
    step *= 2;
  }
  qint64 missing = last + step;
  while (missing - last > 1) {
    const qint64 middle = last + (missing - last) / 2;
    (invoiceNumberExists(prefix + formatSerial(middle)) ? last : missing) = middle;
  }
  return prefix + formatSerial(missing);
}

bool DriftBillingWriteRepository::invoiceNumberExists(const QString& number) {
  return !isSqlNull(database_.queryValue(selectNumberExistsSql, {number}));
}

qint64 DriftBillingWriteRepository::pendingSyncCount() { return drift_sync_queue::pendingCount(database_); }

qsizetype DriftBillingWriteRepository::productPosition(const LocalProduct& product) {
  return nameOrder_.position(product.name, product.localId);
}
