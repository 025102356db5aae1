#pragma once

#include <QCoroTask>

#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

class CloudSyncGateway;

// Signs the counter out. The cloud is told when it can be reached; whatever it answers,
// the session comes back disconnected (base address and sync times kept).
class DisconnectCloudSyncUseCase {
 public:
  // Without a cloud client the sign-out is local only.
  DisconnectCloudSyncUseCase(CloudSyncGateway* cloudClient, const Clock& clock)
      : cloudClient_(cloudClient), clock_(clock) {}

  // `state` carries the restored cookie.
  QCoro::Task<OfflineDatabaseState> execute(OfflineDatabaseState state) const;

 private:
  CloudSyncGateway* cloudClient_;
  const Clock& clock_;
};
