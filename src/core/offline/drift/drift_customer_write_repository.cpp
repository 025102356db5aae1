#include "core/offline/drift/drift_customer_write_repository.h"

#include "core/offline/drift/drift_free_ids.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/storvella_database.h"

namespace {

QList<LocalCustomer> toRecords(const QList<DriftCustomer>& rows) {
  QList<LocalCustomer> customers;
  customers.reserve(rows.size());
  for (const DriftCustomer& row : rows) customers.append(drift_mapping::fromRow(row));
  return customers;
}

// The state the rule runs on: the stored profiles with the rows that decide it. The
// ledger and queue start empty, since the rule only appends to them.
OfflineDatabaseState workingState(const OfflineDatabaseState& stored, QList<LocalCustomer> customers) {
  OfflineDatabaseState working = stored;
  working.customers = std::move(customers);
  working.creditLedger = {};
  working.syncQueue = {};
  return working;
}

// The ledger entries and queue rows the rule appended, each a new row of its table.
QList<drift_ids::NewRow> newRows(const OfflineDatabaseState& before, const OfflineDatabaseState& after) {
  QList<drift_ids::NewRow> rows;
  for (qsizetype i = before.creditLedger.size(); i < after.creditLedger.size(); ++i)
    rows.append({"pos_credit_ledger", after.creditLedger[i].localId});
  for (qsizetype i = before.syncQueue.size(); i < after.syncQueue.size(); ++i)
    rows.append({"pos_sync_queue", after.syncQueue[i].localId});
  return rows;
}

}  // namespace

DriftCustomerWriteRepository::DriftCustomerWriteRepository(StorvellaDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

CreateCustomerResult DriftCustomerWriteRepository::createCustomer(const CreateCustomerInput& input,
                                                                  const OfflineDatabaseState& stored) {
  // Reading inside the transaction keeps the duplicate check and the write together.
  const CreateCustomerResult result = database_.transaction([&] {
    const OfflineDatabaseState working = workingState(stored, customersWithPhone(input.phone.trimmed()));
    std::optional<CreateCustomerMutation> mutation;
    drift_ids::firstFreeTime(database_, clock_.now().toLocal(), [&](const DateTime& t) {
      mutation = createCustomerUseCase_.execute(t, input, working);
      QList<drift_ids::NewRow> rows = newRows(working, mutation->state);
      rows.append({"pos_customers", mutation->result.customerLocalId});
      return rows;
    });
    writeChanges(working, mutation->state, mutation->result.customerLocalId, CustomerRow::added);
    return mutation->result;
  });
  return {result.customerLocalId, drift_sync_queue::pendingCount(database_)};
}

RecordCustomerPaymentResult DriftCustomerWriteRepository::recordCustomerPayment(
    const RecordCustomerPaymentInput& input, const OfflineDatabaseState& stored) {
  const RecordCustomerPaymentResult result = database_.transaction([&] {
    const OfflineDatabaseState working = workingState(stored, customerById(input.customerLocalId));
    std::optional<RecordCustomerPaymentMutation> mutation;
    drift_ids::firstFreeTime(database_, clock_.now().toLocal(), [&](const DateTime& t) {
      mutation = recordCustomerPaymentUseCase_.execute(input, t, working);
      return newRows(working, mutation->state);
    });
    writeChanges(working, mutation->state, mutation->result.customerLocalId, CustomerRow::changed);
    return mutation->result;
  });
  return {result.customerLocalId, result.outstandingBalance, drift_sync_queue::pendingCount(database_)};
}

// Every stored phone that, trimmed, can equal the new one contains it; the rule makes
// the exact comparison. A blank phone fails the rule's format check before any match.
QList<LocalCustomer> DriftCustomerWriteRepository::customersWithPhone(const QString& trimmedPhone) {
  if (trimmedPhone.isEmpty()) return {};
  return toRecords(database_.posCustomers().select("instr(phone, ?) > 0", {trimmedPhone}, "name, local_id"));
}

QList<LocalCustomer> DriftCustomerWriteRepository::customerById(const QString& localId) {
  return toRecords(database_.posCustomers().select("local_id = ?", {localId}));
}

void DriftCustomerWriteRepository::writeChanges(const OfflineDatabaseState& before,
                                                const OfflineDatabaseState& after,
                                                const QString& customerLocalId, CustomerRow customerRow) {
  for (const LocalCustomer& customer : after.customers) {
    if (customer.localId != customerLocalId) continue;
    // A new customer is inserted, so it can never replace a stored one.
    if (customerRow == CustomerRow::added) {
      database_.posCustomers().insert(drift_mapping::valueSet(customer));
    } else {
      database_.posCustomers().insertOrUpdate(drift_mapping::valueSet(customer));
    }
  }
  for (qsizetype i = before.creditLedger.size(); i < after.creditLedger.size(); ++i) {
    database_.posCreditLedger().insert(drift_mapping::valueSet(after.creditLedger[i]));
  }
  for (qsizetype i = before.syncQueue.size(); i < after.syncQueue.size(); ++i) {
    drift_sync_queue::insert(database_, after.syncQueue[i]);
  }
}
