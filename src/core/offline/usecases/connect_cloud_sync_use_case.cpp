/*
 * Turns a password login, a one-time-code login or an already verified login into a state whose
 * cloud session is connected. The two sign-ins that send a request normalise the address, refuse
 * blank fields, await the gateway and pass its answer on; the verified path has its answer already
 * and so never touches the client. All three end in the same private step, which writes the login
 * into the session. Refusals are thrown before a request starts, and the state is changed only
 * after a login has succeeded.
 */
#include "core/offline/usecases/connect_cloud_sync_use_case.h"

#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/usecases/sync_state_mutation.h"

CloudSyncGateway& requireCloudClient(CloudSyncGateway* cloudClient) {
  if (cloudClient == nullptr)
    throw StateError(QStringLiteral("Cloud sync is not available on this counter."));
  return *cloudClient;
}

QCoro::Task<OfflineDatabaseState> ConnectCloudSyncUseCase::execute(OfflineDatabaseState state,
                                                                   QString baseUrl, QString email,
                                                                   QString password) const {
  const QString url = normalizeCloudBaseUrl(baseUrl);
  // Trimming serves only to spot blank fields. The password is tested as typed, so one made of
  // spaces counts as given.
  if (url.isEmpty() || email.trimmed().isEmpty() || password.isEmpty()) {
    throw StateError(QStringLiteral("Enter cloud URL, email, and password."));
  }
  // The client is required only after the fields have passed, so a blank field is reported first
  // even when there is no client. The state, taken by value, lives in the coroutine until the
  // answer is in, which is why it is moved on only after the await.
  QCoro::Task<CloudLoginResult> login =
      requireCloudClient(cloudClient_).login(url, state.deviceProfile, email, password);
  const CloudLoginResult result = co_await login;
  co_return connected(std::move(state), url, result);
}

QCoro::Task<OfflineDatabaseState> ConnectCloudSyncUseCase::executeOtp(OfflineDatabaseState state,
                                                                      QString baseUrl, QString mobile,
                                                                      QString otp) const {
  const QString url = normalizeCloudBaseUrl(baseUrl);
  if (url.isEmpty() || mobile.trimmed().isEmpty() || otp.trimmed().isEmpty()) {
    throw StateError(QStringLiteral("Enter cloud URL, mobile number, and OTP."));
  }
  QCoro::Task<CloudLoginResult> login =
      requireCloudClient(cloudClient_)
          .verifyOtpLogin(url, state.deviceProfile, mobile, otp, QStringLiteral("login"));
  const CloudLoginResult result = co_await login;
  co_return connected(std::move(state), url, result);
}

OfflineDatabaseState ConnectCloudSyncUseCase::executeVerifiedLogin(OfflineDatabaseState state,
                                                                   const QString& baseUrl,
                                                                   const CloudLoginResult& login) const {
  const QString url = normalizeCloudBaseUrl(baseUrl);
  // The cookie stands for the verified session here, so a login without one is refused. This is a
  // plain function, so its StateError is thrown at the call and not when a task is awaited.
  if (url.isEmpty() || login.authCookie.isEmpty()) {
    throw StateError(QStringLiteral("Verified cloud session is not available."));
  }
  return connected(std::move(state), url, login);
}

// The last sync and pull times stay: the same cloud may be signed in to again.
OfflineDatabaseState ConnectCloudSyncUseCase::connected(OfflineDatabaseState state, const QString& baseUrl,
                                                        const CloudLoginResult& login) const {
  // Starting from the existing session, not a fresh one, is what carries over the fields that are
  // not assigned below.
  LocalCloudSession session = state.cloudSession;
  session.baseUrl = baseUrl;
  session.tenantId = login.tenantId;
  session.userId = login.userId;
  session.role = login.role;
  session.authCookie = login.authCookie;
  session.isConnected = true;
  session.offlineAuthExpiresAt = login.offlineAuthExpiresAt;
  // An error left by an earlier session would otherwise still show beside the new connection.
  session.lastErrorMessage.reset();
  session.updatedAt = clock_.now();
  state.cloudSession = session;
  return state;
}
