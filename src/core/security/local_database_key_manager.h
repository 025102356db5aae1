#pragma once

#include <QCoroTask>

#include "core/security/random_source.h"
#include "core/security/secure_storage.h"

// Makes and keeps the key text of the backup files ("storvella.backup.key").
class LocalDatabaseKeyManager {
 public:
  explicit LocalDatabaseKeyManager(SecureSessionStore& store,
                                   RandomSource& random = SecureRandomSource::instance())
      : store_(store), random_(random) {}

  // The stored key when it has at least 32 characters, else a new 64-hex-digit key,
  // stored first. Secure-storage failures reach the caller.
  QCoro::Task<QString> loadOrCreateBackupKey();

 private:
  SecureSessionStore& store_;
  RandomSource& random_;
};
