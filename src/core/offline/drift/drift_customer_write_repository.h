#pragma once

#include "core/offline/offline_database_state.h"
#include "core/offline/usecases/create_customer_use_case.h"
#include "core/offline/usecases/record_customer_payment_use_case.h"
#include "core/values/clock.h"

class StorvellaDatabase;

// Saves a new customer and a credit collection: reads from the tables what the rule
// needs, runs the rule and writes the customer, the new credit entry and the new queue
// row in one transaction.
//
// The rule sees only the rows that can decide it (the customers whose phone may clash,
// or the one customer paying), not the whole customer list, ledger and queue: it only
// appends to the ledger and queue, so what it adds and refuses is the same.
class DriftCustomerWriteRepository {
 public:
  explicit DriftCustomerWriteRepository(StorvellaDatabase& database,
                                        const Clock& clock = SystemClock::instance());

  CreateCustomerResult createCustomer(const CreateCustomerInput& input, const OfflineDatabaseState& stored);
  RecordCustomerPaymentResult recordCustomerPayment(const RecordCustomerPaymentInput& input,
                                                    const OfflineDatabaseState& stored);

 private:
  QList<LocalCustomer> customersWithPhone(const QString& trimmedPhone);
  QList<LocalCustomer> customerById(const QString& localId);
  // Writes what `after` adds to `before`: the changed customer, the new ledger entries
  // and the new queue rows.
  enum class CustomerRow { added, changed };
  void writeChanges(const OfflineDatabaseState& before, const OfflineDatabaseState& after,
                    const QString& customerLocalId, CustomerRow customerRow);

  StorvellaDatabase& database_;
  const Clock& clock_;
  CreateCustomerUseCase createCustomerUseCase_;
  RecordCustomerPaymentUseCase recordCustomerPaymentUseCase_;
};
