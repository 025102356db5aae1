#pragma once

#include "core/offline/offline_store.h"

// The dashboard report and expenses. Its rules and operations arrive with their own changes; for now it only
// keeps what the facade hands it.
class ReportsRepository {
 public:
  explicit ReportsRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
