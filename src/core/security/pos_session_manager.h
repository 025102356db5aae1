#pragma once

#include <QCoroTask>

#include "core/offline/local_profiles.h"
#include "core/security/secure_storage.h"

class OfflineStore;

// Keeps the cloud session cookie in secure storage ("storvella.cloud.auth_cookie") and
// puts it back into a session loaded from the stores, which always hold it blank.
class PosSessionManager {
 public:
  explicit PosSessionManager(SecureSessionStore& store) : store_(store) {}

  // The session with the stored cookie. With none stored, a session's own cookie is
  // stored and the session returned as it is; with neither, the session comes back
  // with an empty cookie and not connected (its other fields kept).
  QCoro::Task<LocalCloudSession> restoreSecureSession(LocalCloudSession session);
  // Stores the cookie as given when it is not blank, else deletes the entry.
  QCoro::Task<> persistCloudAuthCookie(QString cookie);
  QCoro::Task<> clearCloudSession();
  // Moves a cookie that an old legacy store still holds into secure storage, then
  // blanks it there. A failed write stops before the blanking.
  QCoro::Task<> migrateLegacyCloudAuthCookie(OfflineStore& legacyStore);

 private:
  SecureSessionStore& store_;
};
