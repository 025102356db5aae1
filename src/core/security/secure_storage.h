#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

#include "core/security/random_source.h"

// A failure of the secure store. Its text names the entry and the backend's reason,
// never a stored value.
class SecureStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store answers but is locked (a keyring no one has unlocked, as under an automatic
// login or a plain session bus): nothing can be read or written until the user unlocks it.
// Nothing falls back to a plain file because of it.
class SecureStorageLockedError : public SecureStorageError {
 public:
  using SecureStorageError::SecureStorageError;
  // What a screen says about it.
  static QString userMessage() {
    return QStringLiteral(
        "The system keyring is locked. Unlock it (or sign in to the desktop again) and try again.");
  }
};

// The platform's store of small secrets for the signed-in user: a text per entry key.
// Backends: the system keychain (Secret Service, Credential Manager), a file only its
// owner can read where no Secret Service answers, and memory for tests.
class SecureStorage {
 public:
  virtual ~SecureStorage() = default;
  // The stored text, or none when the entry does not exist.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Removing an entry that does not exist is not an error.
  virtual QCoro::Task<> remove(QString key) = 0;
};

// The three entries the program keeps.
namespace secure_entry {
inline const QString cloudAuthCookie = QStringLiteral("storvella.cloud.auth_cookie");
inline const QString deviceSecret = QStringLiteral("storvella.device.secret");
inline const QString backupKey = QStringLiteral("storvella.backup.key");
}  // namespace secure_entry

// The program's view of secure storage: one read and write per entry.
class SecureSessionStore {
 public:
  explicit SecureSessionStore(SecureStorage& storage) : storage_(storage) {}

  QCoro::Task<std::optional<QString>> readCloudAuthCookie() {
    return storage_.read(secure_entry::cloudAuthCookie);
  }
  QCoro::Task<> writeCloudAuthCookie(QString value) {
    return storage_.write(secure_entry::cloudAuthCookie, value);
  }
  QCoro::Task<> deleteCloudAuthCookie() { return storage_.remove(secure_entry::cloudAuthCookie); }
  QCoro::Task<std::optional<QString>> readDeviceSecret() { return storage_.read(secure_entry::deviceSecret); }
  QCoro::Task<> writeDeviceSecret(QString value) { return storage_.write(secure_entry::deviceSecret, value); }
  QCoro::Task<std::optional<QString>> readBackupKey() { return storage_.read(secure_entry::backupKey); }
  QCoro::Task<> writeBackupKey(QString value) { return storage_.write(secure_entry::backupKey, value); }

  SecureStorage& storage() { return storage_; }

 private:
  SecureStorage& storage_;
};

// The stored secret of `key` when it has at least 32 characters (used as it is),
// else 32 fresh random bytes as 64 lower-case hex digits, written before they are
// returned. A failed write leaves nothing stored and reaches the caller.
QCoro::Task<QString> loadOrCreateSecret(SecureStorage& storage, QString key, RandomSource& random);
