#pragma once

#include "core/offline/offline_store.h"

// The business profile and the preferred language. Its rules and operations arrive with their own changes;
// for now it only keeps what the facade hands it.
class SettingsRepository {
 public:
  explicit SettingsRepository(OfflineStore& store) : store_(store) {}

 private:
  OfflineStore& store_;
};
