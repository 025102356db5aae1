#pragma once

#include "core/offline/offline_store.h"

// The stock list, products, stock adjustments, imports and the stock ledger. Its rules and operations arrive
// with their own changes; for now it only keeps what the facade hands it.
class InventoryRepository {
 public:
  explicit InventoryRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
