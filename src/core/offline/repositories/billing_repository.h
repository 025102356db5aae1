#pragma once

#include "core/offline/offline_store.h"

// Customer and catalogue search and invoice creation. Its rules and operations arrive with their own changes;
// for now it only keeps what the facade hands it.
class BillingRepository {
 public:
  explicit BillingRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
