/*
 * Returns the stored secret of a key, or creates and stores one.
 */
#include "core/security/secure_storage.h"

#include "core/security/crypto.h"

QCoro::Task<QString> loadOrCreateSecret(SecureStorage& storage, QString key, RandomSource& random) {
  const std::optional<QString> stored = co_await storage.read(key);
  // Only the length is checked: a text of 31 characters is replaced, one of 32 is kept.
  if (stored && stored->size() >= 32) co_return *stored;
  const QString created = crypto::hex(random.bytes(32));
  co_await storage.write(key, created);
  co_return created;
}
