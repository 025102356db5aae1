#pragma once

#include "core/customers/customer_records.h"
#include "core/offline/offline_database_state.h"

struct RecordCustomerPaymentMutation {
  OfflineDatabaseState state;
  RecordCustomerPaymentResult result;
};

// A credit collection: lowers the customer's balance and adds a "payment" credit entry
// and a "record_credit_payment" queue row of its own. It makes no invoice payment and
// leaves the customer's invoices as they are. Pure, like CreateCustomerUseCase.
class RecordCustomerPaymentUseCase {
 public:
  // Throws StateError with the first failing check's message.
  RecordCustomerPaymentMutation execute(const RecordCustomerPaymentInput& input, const DateTime& now,
                                        const OfflineDatabaseState& state) const;
};
