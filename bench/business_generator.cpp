/*
 * Fills a database with a synthetic shop whose values are computed from record indexes rather than
 * drawn at random. The profiles go to the legacy store first; then one transaction writes the
 * catalogue and the customers, and after them each sale with the rows that belong to it. Every
 * table has its own Inserter, which reuses one statement and counts its rows. The sales take
 * prices, names and tax rates from the catalogue kept in memory, so it has to be complete before
 * the first sale. The migration marker comes last, once the transaction is over.
 */
#include "business_generator.h"

#include <sys/resource.h>

#include <QElapsedTimer>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/legacy_to_drift_migration_service.h"
#include "core/offline/drift/storvella_database.h"
#include "core/offline/offline_store.h"

namespace {

// One prepared INSERT per table, bound and run per record: the typed layer's own
// statement text over every column, fed by the shared record mapping.
template <class Row>
class Inserter {
 public:
  // The all-true vector selects every column, so the mapping must yield a value for each one, or
  // the bound values would not match the placeholders.
  explicit Inserter(StorvellaDatabase& database)
      : statement_(database.prepare(tablesql::insert(
            tableSchema<Row>(), std::vector<bool>(tableSchema<Row>().columns.size(), true)))) {}

  // Row fixes the table and Record is whatever the mapping accepts. Nothing here ties the two
  // together, so the caller must pass records that belong to the table.
  template <class Record>
  void operator()(const Record& record) {
    bindSqlParams(*statement_, drift_mapping::valueSet(record).presentValues());
    statement_->exec();
    // A SQLite statement has to be reset before it can be bound again for the next record.
    statement_->reset();
    ++rows;
  }

  qint64 rows = 0;

 private:
  DriftConnection::StatementLease statement_;
};

const QStringList kCategories = {"Grocery", "Dairy", "Snacks", "Personal care", "Household", "Beverages"};
const QStringList kUnits = {"piece", "kg", "litre", "pack"};
// Picked by invoice index modulo five, so the length must stay five. Cash is listed twice: two
// sales in five are cash and one is on credit.
const LocalPaymentMethod kMethods[] = {LocalPaymentMethod::cash, LocalPaymentMethod::upi,
                                       LocalPaymentMethod::card, LocalPaymentMethod::cash,
                                       LocalPaymentMethod::credit};

// Index 7 gives "Product 000007", category Dairy, unit pack, sale price 17, purchase price 13.6,
// GST 18 and stock 107.
LocalProduct product(qint64 i, const DateTime& time) {
  LocalProduct p;
  p.localId = QStringLiteral("prod-%1").arg(i);
  p.name = QStringLiteral("Product %1").arg(i, 6, 10, QLatin1Char('0'));
  p.category = kCategories[i % kCategories.size()];
  p.hsnCode = QStringLiteral("%1").arg(1000 + i % 9000);
  p.unit = kUnits[i % kUnits.size()];
  p.salePrice = 10 + (i % 500);
  p.purchasePrice = p.salePrice * 0.8;
  p.gstRate = (i % 4) * 6;
  // Stock runs from 100 to 149, well above the minimum of 5. The generated sales add ledger
  // entries but do not lower this figure.
  p.currentStock = 100 + i % 50;
  p.minimumStock = 5;
  p.barcode = QStringLiteral("8901%1").arg(i, 8, 10, QLatin1Char('0'));
  p.syncStatus = i % 3 == 0 ? LocalSyncStatus::synced : LocalSyncStatus::pending;
  p.updatedAt = time;
  return p;
}

LocalCustomer customer(qint64 i) {
  LocalCustomer c;
  c.localId = QStringLiteral("cust-%1").arg(i);
  c.name = QStringLiteral("Customer %1").arg(i, 5, 10, QLatin1Char('0'));
  c.phone = QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'));
  c.city = QStringLiteral("Pune");
  // Cycles from 0 to 600 by index; it is not summed from the credit sales.
  c.outstandingBalance = (i % 7) * 100.0;
  return c;
}

}  // namespace

BusinessSize BusinessSize::fromEnvironment() {
  BusinessSize size;
  bool ok = false;
  const double scale = qEnvironmentVariable("STORVELLA_BENCH_SCALE").toDouble(&ok);
  // An unset, non-numeric, zero or negative scale keeps the full size.
  if (!ok || scale <= 0) return size;
  // The floor of one matters because the generator takes indexes modulo the product and customer
  // counts. A scale of 0.1 gives 5,000 products, 500 customers and 50,000 invoices; the lines per
  // invoice are not scaled.
  const auto scaled = [scale](qint64 n) { return std::max<qint64>(1, static_cast<qint64>(n * scale)); };
  size.products = scaled(size.products);
  size.customers = scaled(size.customers);
  size.invoices = scaled(size.invoices);
  return size;
}

// With any invoices asked for, products and customers must be above zero. The ids are the same on
// each call, so a second call on one database would insert them again.
GeneratedBusiness generateBusiness(StorvellaDatabase& database, OfflineStore& store,
                                   const BusinessSize& size) {
  QElapsedTimer timer;
  timer.start();
  GeneratedBusiness business;
  const DateTime start = DateTime::local(2024, 4, 1, 9, 0, 0);
  OfflineDatabaseState& profiles = business.profiles;
  profiles.deviceProfile = {QStringLiteral("device-bench"), QStringLiteral("A1"), start};
  profiles.businessProfile.businessName = QStringLiteral("Bench Mart");
  profiles.businessProfile.ownerName = QStringLiteral("Owner");
  profiles.businessProfile.businessTemplate = BusinessTemplate::groceryKirana;
  store.save(profiles);

  // A single transaction spares millions of inserts a commit each.
  database.transaction([&] {
    Inserter<DriftProduct> products(database);
    Inserter<DriftCustomer> customers(database);
    Inserter<DriftInvoice> invoices(database);
    Inserter<DriftInvoiceItem> lines(database);
    Inserter<DriftPayment> payments(database);
    Inserter<DriftStockLedgerEntry> stock(database);
    Inserter<DriftCreditLedgerEntry> credit(database);
    Inserter<DriftSyncQueueItem> queue(database);

    QList<LocalProduct> catalogue;
    catalogue.reserve(size.products);
    for (qint64 i = 0; i < size.products; ++i) {
      catalogue.append(product(i, start));
      products(catalogue.last());
    }
    for (qint64 i = 0; i < size.customers; ++i) customers(customer(i));

    // A sale every 30 seconds from the start, lines spread over the catalogue.
    for (qint64 n = 0; n < size.invoices; ++n) {
      // The full 500,000 sales span about 174 days. Distinct times also keep the ids below unique,
      // since they are built from the microseconds.
      const DateTime at = start.addSeconds(n * 30);
      const QString id = QStringLiteral("inv-%1").arg(at.microsecondsSinceEpoch());
      const LocalPaymentMethod method = kMethods[n % 5];
      LocalInvoice invoice;
      invoice.localId = id;
      invoice.invoiceNumber =
          QStringLiteral("INV-%1-A1-%2").arg(at.year() % 100).arg(n + 1, 6, 10, QLatin1Char('0'));
      invoice.customerLocalId = QStringLiteral("cust-%1").arg(n % size.customers);
      invoice.paymentMethod = method;
      invoice.paymentStatus =
          method == LocalPaymentMethod::credit ? QStringLiteral("pending") : QStringLiteral("paid");
      invoice.syncStatus = n % 2 == 0 ? LocalSyncStatus::synced : LocalSyncStatus::pending;
      invoice.createdAt = at;
      QList<LocalInvoiceItem> items;
      for (qint64 l = 0; l < size.linesPerInvoice; ++l) {
        // Lines walk through the catalogue and wrap at its end: with 50,000 products, sale 16,666
        // takes products 49,998, 49,999 and 0.
        const LocalProduct& p = catalogue[(n * size.linesPerInvoice + l) % size.products];
        const double quantity = 1 + l;
        // Two units at 11 with a rate of 6 give a tax of 1.32 and a line total of 23.32.
        const double gst = p.salePrice * quantity * p.gstRate / 100;
        items.append({QStringLiteral("item-%1-%2").arg(at.microsecondsSinceEpoch()).arg(l), id, p.localId,
                      p.name, p.hsnCode, quantity, p.salePrice, p.gstRate, gst, 0,
                      p.salePrice * quantity + gst});
        invoice.subtotal += p.salePrice * quantity;
        invoice.gstAmount += gst;
      }
      invoice.totalAmount = invoice.subtotal + invoice.gstAmount;
      // Written only after the loop above, when the totals are complete.
      invoices(invoice);
      for (const LocalInvoiceItem& item : items) {
        lines(item);
        // Negative because a sale takes stock out. The entry shares the invoice's sync status, as
        // do its payment, credit and queue rows.
        stock(LocalStockLedgerEntry{QStringLiteral("stock-%1").arg(item.localId), item.itemLocalId, "sale",
                                    -item.quantity, invoice.syncStatus, at});
      }
      // A sale gets either a credit entry or a payment, never both, in step with its pending or
      // paid status.
      if (method == LocalPaymentMethod::credit) {
        credit(LocalCreditLedgerEntry{QStringLiteral("credit-%1").arg(at.microsecondsSinceEpoch()),
                                      invoice.customerLocalId, "invoice", invoice.totalAmount, std::nullopt,
                                      invoice.invoiceNumber, invoice.syncStatus, at});
      } else {
        payments(LocalPayment{QStringLiteral("pay-%1").arg(at.microsecondsSinceEpoch()), id,
                              invoice.totalAmount, method, invoice.syncStatus, at});
      }
      queue(LocalSyncQueueItem{QStringLiteral("sync-%1").arg(at.microsecondsSinceEpoch()), "create_invoice",
                               QStringLiteral("device-bench-%1").arg(id),
                               Json{{"invoiceNumber", invoice.invoiceNumber.toStdString()},
                                    {"totalAmount", invoice.totalAmount},
                                    {"deviceId", "device-bench"}},
                               invoice.syncStatus, at, std::nullopt});
    }
    // Summed inside the lambda, where the inserters live. The full size gives 55,000 products and
    // customers plus nine rows per sale, 4,555,000 in all.
    business.rows = products.rows + customers.rows + invoices.rows + lines.rows + payments.rows + stock.rows +
                    credit.rows + queue.rows;
  });
  // The business counts as migrated, as it would after its first start.
  database.posMetaEntries().insertOrUpdate(
      PosMetaEntriesCompanion::fromRow({LegacyToDriftMigrationService::markerKey,
                                        R"({"migratedAt":"2024-04-01T03:30:00.000Z","backupPath":null,)"
                                        R"("entityCount":0,"note":"Generated for benchmarks."})",
                                        start}));
  business.seconds = timer.nsecsElapsed() / 1e9;
  return business;
}

// A high-water mark that never falls, so memory used while generating still shows in later
// readings. If the call fails, the zeroed struct yields 0.
double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // Linux reports KiB
}
