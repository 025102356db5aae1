/*
 * Puts the stored cloud cookie before the one a session carries, and empties the legacy store only
 * after its cookie is written.
 */
#include "core/security/pos_session_manager.h"

#include "core/offline/offline_store.h"

QCoro::Task<LocalCloudSession> PosSessionManager::restoreSecureSession(LocalCloudSession session) {
  const std::optional<QString> stored = co_await store_.readCloudAuthCookie();
  // An empty stored text counts as none, so the session's own cookie can still replace it.
  if (stored && !stored->isEmpty()) {
    session.authCookie = *stored;
    co_return session;
  }
  if (!session.authCookie.isEmpty()) {
    co_await store_.writeCloudAuthCookie(session.authCookie);
    co_return session;
  }
  session.authCookie.clear();
  session.isConnected = false;
  co_return session;
}

QCoro::Task<> PosSessionManager::persistCloudAuthCookie(QString cookie) {
  if (cookie.trimmed().isEmpty()) {
    co_await store_.deleteCloudAuthCookie();
  } else {
    co_await store_.writeCloudAuthCookie(cookie);
  }
}

QCoro::Task<> PosSessionManager::clearCloudSession() { return store_.deleteCloudAuthCookie(); }

QCoro::Task<> PosSessionManager::migrateLegacyCloudAuthCookie(OfflineStore& legacyStore) {
  const std::optional<QString> legacy = legacyStore.readLegacyCloudAuthCookie();
  if (legacy && !legacy->trimmed().isEmpty()) co_await persistCloudAuthCookie(*legacy);
  // Runs also when the legacy cookie was missing or blank, since there is then nothing to save
  // first.
  legacyStore.scrubLegacyCloudAuthCookie();
}
