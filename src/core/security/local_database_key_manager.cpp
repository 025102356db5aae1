/*
 * Binds the backup key's entry name to the shared load-or-create routine.
 */
#include "core/security/local_database_key_manager.h"

QCoro::Task<QString> LocalDatabaseKeyManager::loadOrCreateBackupKey() {
  return loadOrCreateSecret(store_.storage(), secure_entry::backupKey, random_);
}
