#pragma once

#include <QString>

#include <QCoroTask>

#include "core/cloud/cloud_auth_records.h"
#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

class CloudSyncGateway;

// Signs the counter in to a cloud account (password, one-time code, or a login already
// verified elsewhere) and gives the state with the connected session. Nothing is saved
// here; refusals and sign-in errors reach the caller unchanged.
class ConnectCloudSyncUseCase {
 public:
  // `cloudClient` may be null: the sign-ins that need a request then refuse.
  ConnectCloudSyncUseCase(CloudSyncGateway* cloudClient, const Clock& clock)
      : cloudClient_(cloudClient), clock_(clock) {}

  QCoro::Task<OfflineDatabaseState> execute(OfflineDatabaseState state, QString baseUrl, QString email,
                                            QString password) const;
  QCoro::Task<OfflineDatabaseState> executeOtp(OfflineDatabaseState state, QString baseUrl, QString mobile,
                                               QString otp) const;
  OfflineDatabaseState executeVerifiedLogin(OfflineDatabaseState state, const QString& baseUrl,
                                            const CloudLoginResult& login) const;

 private:
  OfflineDatabaseState connected(OfflineDatabaseState state, const QString& baseUrl,
                                 const CloudLoginResult& login) const;

  CloudSyncGateway* cloudClient_;
  const Clock& clock_;
};

// The cloud client, or the refusal of a counter built without one.
CloudSyncGateway& requireCloudClient(CloudSyncGateway* cloudClient);
