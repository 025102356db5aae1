#pragma once

#include "core/offline/drift/drift_state_export_repository.h"
#include "core/offline/offline_store.h"

// WhatsApp campaign queueing. Its rules and operations arrive with their own changes; for now it only keeps
// what the facade hands it.
class MarketingRepository {
 public:
  explicit MarketingRepository(OfflineStore& store, DriftStateExportRepository& stateExport)
      : store_(store), stateExport_(stateExport) {}

 private:
  OfflineStore& store_;
  DriftStateExportRepository& stateExport_;
};
