#include "core/offline/drift/drift_state_export_repository.h"

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// A whole typed table as records, each row mapped as it is read.
template <class Row>
QList<drift_mapping::RecordOf<Row>> loadTyped(StorvellaDatabase& database, const char* orderBy) {
  QList<drift_mapping::RecordOf<Row>> records;
  database.table<Row>().forEachRow({}, {}, orderBy,
                                   [&](Row&& row) { records.append(drift_mapping::fromRow(row)); });
  return records;
}

template <class Reader>
auto loadBySql(StorvellaDatabase& database, const char* sql, Reader&& read) {
  QList<std::decay_t<decltype(read(std::declval<const SQLite::Statement&>()))>> records;
  database.query(sql, {}, [&](const SQLite::Statement& statement) { records.append(read(statement)); });
  return records;
}

}  // namespace

QList<LocalProduct> DriftStateExportRepository::loadProducts() {
  return loadTyped<DriftProduct>(database_, "name, local_id");
}
QList<LocalServiceItem> DriftStateExportRepository::loadServices() {
  return loadBySql(database_, drift_mapping::selectServicesSql, drift_mapping::readService);
}
QList<LocalProductSerial> DriftStateExportRepository::loadProductSerials() {
  return loadBySql(database_, drift_mapping::selectProductSerialsSql, drift_mapping::readProductSerial);
}
QList<LocalCustomer> DriftStateExportRepository::loadCustomers() {
  return loadTyped<DriftCustomer>(database_, "name, local_id");
}
QList<LocalInvoice> DriftStateExportRepository::loadInvoices() {
  return loadTyped<DriftInvoice>(database_, "created_at, local_id");
}
QList<LocalInvoiceItem> DriftStateExportRepository::loadInvoiceItems() {
  return loadTyped<DriftInvoiceItem>(database_, "invoice_local_id, local_id");
}
QList<LocalPayment> DriftStateExportRepository::loadPayments() {
  return loadTyped<DriftPayment>(database_, "created_at, local_id");
}
QList<LocalStockLedgerEntry> DriftStateExportRepository::loadStockLedger() {
  return loadTyped<DriftStockLedgerEntry>(database_, "created_at, local_id");
}
QList<LocalCreditLedgerEntry> DriftStateExportRepository::loadCreditLedger() {
  return loadTyped<DriftCreditLedgerEntry>(database_, "created_at, local_id");
}
QList<LocalExpense> DriftStateExportRepository::loadExpenses() {
  return loadTyped<DriftExpense>(database_, "created_at, local_id");
}
QList<LocalSyncQueueItem> DriftStateExportRepository::loadSyncQueue() {
  return loadTyped<DriftSyncQueueItem>(database_, "created_at, local_id");
}
QList<LocalPrintJob> DriftStateExportRepository::loadPrintJobs() {
  return loadBySql(database_, drift_mapping::selectPrintJobsSql, drift_mapping::readPrintJob);
}

// The lists are loaded one after another in this order; any failing read ends the
// merge and the given state is left as it was.
OfflineDatabaseState DriftStateExportRepository::mergeInto(const OfflineDatabaseState& state) {
  OfflineDatabaseState merged = state;
  merged.products = mergeByLocalId(loadProducts(), state.products);
  merged.services = mergeByLocalId(loadServices(), state.services);
  merged.productSerials = mergeByLocalId(loadProductSerials(), state.productSerials);
  merged.customers = mergeByLocalId(loadCustomers(), state.customers);
  merged.invoices = mergeByLocalId(loadInvoices(), state.invoices);
  merged.invoiceItems = mergeByLocalId(loadInvoiceItems(), state.invoiceItems);
  merged.payments = mergeByLocalId(loadPayments(), state.payments);
  merged.stockLedger = mergeByLocalId(loadStockLedger(), state.stockLedger);
  merged.creditLedger = mergeByLocalId(loadCreditLedger(), state.creditLedger);
  merged.expenses = mergeByLocalId(loadExpenses(), state.expenses);
  merged.syncQueue = mergeByLocalId(loadSyncQueue(), state.syncQueue);
  merged.printJobs = mergeByLocalId(loadPrintJobs(), state.printJobs);
  return merged;
}
