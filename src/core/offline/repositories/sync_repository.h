#pragma once

#include "core/offline/offline_store.h"
#include "core/security/pos_session_manager.h"

class CloudSyncGateway;

// The cloud session, push, pull, summary, health check and stock-conflict review. Its rules and operations
// arrive with their own changes; for now it only keeps what the facade hands it.
class SyncRepository {
 public:
  explicit SyncRepository(CloudSyncGateway* cloudClient, PosSessionManager& sessionManager,
                          OfflineStore& store)
      : cloudClient_(cloudClient), sessionManager_(sessionManager), store_(store) {}

 private:
  CloudSyncGateway* cloudClient_;
  PosSessionManager& sessionManager_;
  OfflineStore& store_;
};
