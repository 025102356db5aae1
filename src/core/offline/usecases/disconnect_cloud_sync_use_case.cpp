#include "core/offline/usecases/disconnect_cloud_sync_use_case.h"

#include "core/cloud/http_cloud_sync_client.h"

QCoro::Task<OfflineDatabaseState> DisconnectCloudSyncUseCase::execute(OfflineDatabaseState state) const {
  const LocalCloudSession& session = state.cloudSession;
  if (cloudClient_ != nullptr && session.isConnected && !session.authCookie.isEmpty()) {
    try {
      QCoro::Task<void> logout = cloudClient_->logout(state.deviceProfile, session);
      co_await logout;
    } catch (...) {
      // Signing out must complete on the counter even when the cloud cannot be told.
    }
  }
  state.cloudSession = session.disconnected(clock_.now());
  co_return state;
}
