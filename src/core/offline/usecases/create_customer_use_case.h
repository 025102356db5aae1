#pragma once

#include "core/billing/create_customer_input.h"
#include "core/customers/customer_records.h"
#include "core/offline/offline_database_state.h"

struct CreateCustomerMutation {
  OfflineDatabaseState state;
  CreateCustomerResult result;
};

// A new customer: checks the input, adds the customer, its opening-balance credit entry
// (when it owes something) and its "create_customer" queue row. Pure: the given state
// is not changed and only customers, credit ledger and queue differ in the new one.
class CreateCustomerUseCase {
 public:
  // Throws StateError with the first failing check's message.
  CreateCustomerMutation execute(const DateTime& now, const CreateCustomerInput& input,
                                 const OfflineDatabaseState& state) const;
};
