#pragma once

#include "core/offline/offline_store.h"

// Customers, their credit, history and ledger. Its rules and operations arrive with their own changes; for
// now it only keeps what the facade hands it.
class CustomerRepository {
 public:
  explicit CustomerRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
