#pragma once

#include <QCoroTask>

#include "core/cloud/cloud_sync_records.h"
#include "core/offline/usecases/sync_state_mutation.h"
#include "core/values/clock.h"

class CloudSyncGateway;

// The cloud health check: asks the cloud to reconcile (repairing what is safe) and puts
// the number of issues that need review, or the failure, into the session's last error.
class RunReconciliationUseCase {
 public:
  RunReconciliationUseCase(CloudSyncGateway* cloudClient, const Clock& clock)
      : cloudClient_(cloudClient), clock_(clock) {}

  // `state` carries the restored cookie. Never throws: a failure comes back in the outcome.
  QCoro::Task<SyncStateMutation<CloudReconciliationResult>> execute(OfflineDatabaseState state) const;

 private:
  CloudSyncGateway* cloudClient_;
  const Clock& clock_;
};
