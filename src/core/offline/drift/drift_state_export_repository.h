#pragma once

#include <QHash>

#include "core/offline/offline_database_state.h"

class StorvellaDatabase;

// Lays the rows of twelve core tables over a state read from the legacy store: the
// tables hold the business records, the legacy store the profiles and the session.
// Variants and batches keep the given state's lists.
class DriftStateExportRepository {
 public:
  explicit DriftStateExportRepository(StorvellaDatabase& database);
  ~DriftStateExportRepository();

  // The given state with each of the twelve lists merged by local id: the given list's
  // order, each record replaced by its row when the table has one, then the records
  // found only in the table, in the table's order. Reads every row of the twelve tables.
  OfflineDatabaseState mergeInto(const OfflineDatabaseState& state);

  // Each reads its table row by row straight into the records, in the table's order;
  // repeated texts are shared, and queue payloads keep their stored text until read.
  // A whole read (mergeInto) reads the tables side by side, on connections of one snapshot.
  QList<LocalProduct> loadProducts();
  QList<LocalServiceItem> loadServices();
  QList<LocalProductSerial> loadProductSerials();
  QList<LocalCustomer> loadCustomers();
  QList<LocalInvoice> loadInvoices();
  QList<LocalInvoiceItem> loadInvoiceItems();
  QList<LocalPayment> loadPayments();
  QList<LocalStockLedgerEntry> loadStockLedger();
  QList<LocalCreditLedgerEntry> loadCreditLedger();
  QList<LocalExpense> loadExpenses();
  QList<LocalSyncQueueItem> loadSyncQueue();
  QList<LocalPrintJob> loadPrintJobs();

 private:
  StorvellaDatabase& database_;
};

// The merge rule, on its own: `stored` in its order (a repeated local id keeps its first
// position and the later values), each record replaced by the `table` record with the
// same local id, then the `table` records not in `stored`, in their order.
template <class Record>
QList<Record> mergeByLocalId(QList<Record> table, const QList<Record>& stored) {
  // Local ids are the tables' keys, so the table's rows need no merging among themselves.
  if (stored.isEmpty()) return table;
  QList<Record> merged;
  merged.reserve(stored.size() + table.size());
  QHash<QString, qsizetype> positions;
  positions.reserve(stored.size() + table.size());
  const auto put = [&](auto&& record) {
    const auto found = positions.constFind(record.localId);
    if (found != positions.constEnd()) {
      merged[*found] = std::forward<decltype(record)>(record);
      return;
    }
    positions.insert(record.localId, merged.size());
    merged.append(std::forward<decltype(record)>(record));
  };
  for (const Record& record : stored) put(record);
  // The table's records are moved, not copied: a whole table is not held twice.
  for (Record& record : table) put(std::move(record));
  return merged;
}
