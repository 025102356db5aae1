/*
 * Swaps the whole content of the core tables for the lists of one state, or just empties them.
 * Clearing and refilling share one transaction, so a failed insert does not leave the tables half
 * filled. Rows are deleted children first and inserted parents first, and both orders must be kept
 * when a table is added.
 */
#include "core/offline/drift/offline_state_drift_writer.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// One plain INSERT per record, in list order; the statement cache prepares it once.
template <class Record>
void insertRecords(StorvellaDatabase& database, const QList<Record>& records) {
  using Row = decltype(drift_mapping::toRow(std::declval<const Record&>()));
  // The table follows from the type toRow returns for the record, so a new record type needs its
  // toRow and valueSet in drift_mapping.
  const Table<Row>& table = database.table<Row>();
  for (const Record& record : records) table.insert(drift_mapping::valueSet(record));
}

// The callable turns one record into the values bound to the statement, so their order must match
// its placeholders.
template <class Record, class Params>
void upsertRecords(StorvellaDatabase& database, const char* sql, const QList<Record>& records,
                   Params&& params) {
  for (const Record& record : records) database.executeUpdate(sql, params(record));
}

}  // namespace

// Rows the state does not hold are lost, queue rows not yet sent included.
void OfflineStateDriftWriter::replaceCoreState(const OfflineDatabaseState& state) {
  database_.transaction([&] {
    clearCoreTables();
    // Customers and products go in early because invoices and the two ledgers refer to them.
    insertRecords(database_, state.customers);
    insertRecords(database_, state.products);
    upsertRecords(database_, drift_mapping::serviceUpsertSql, state.services, drift_mapping::serviceParams);
    insertRecords(database_, state.productVariants);
    insertRecords(database_, state.productBatches);
    upsertRecords(database_, drift_mapping::productSerialUpsertSql, state.productSerials,
                  drift_mapping::productSerialParams);
    insertRecords(database_, state.invoices);
    insertRecords(database_, state.invoiceItems);
    insertRecords(database_, state.payments);
    insertRecords(database_, state.stockLedger);
    insertRecords(database_, state.creditLedger);
    insertRecords(database_, state.expenses);
    insertRecords(database_, state.syncQueue);
    upsertRecords(database_, drift_mapping::printJobUpsertSql, state.printJobs,
                  drift_mapping::printJobParams);
  });
}

void OfflineStateDriftWriter::clearCoreState() {
  // clearCoreTables opens no transaction itself, so its callers supply one.
  database_.transaction([&] { clearCoreTables(); });
}

// Children before parents: the RESTRICT references from invoices and the credit ledger
// to customers and from the stock ledger to products refuse the other order.
void OfflineStateDriftWriter::clearCoreTables() {
  database_.execute("DELETE FROM pos_print_jobs");
  // Triggers keep the queue's counts table, so it is not cleared separately here.
  database_.posSyncQueue().deleteWhere();
  database_.posCreditLedger().deleteWhere();
  database_.posStockLedger().deleteWhere();
  database_.posPayments().deleteWhere();
  database_.posInvoiceItems().deleteWhere();
  database_.posInvoices().deleteWhere();
  database_.posExpenses().deleteWhere();
  database_.posProductBatches().deleteWhere();
  database_.posProductVariants().deleteWhere();
  database_.execute("DELETE FROM pos_product_serials");
  database_.posProducts().deleteWhere();
  database_.execute("DELETE FROM pos_services");
  database_.posCustomers().deleteWhere();
}
