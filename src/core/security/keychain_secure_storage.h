#pragma once

#include "core/security/secure_storage.h"

// Secure storage in the system keychain through QtKeychain: the Secret Service on
// Linux, the Credential Manager on Windows. Its plain-text fallback is never used.
class KeychainSecureStorage final : public SecureStorage {
 public:
  explicit KeychainSecureStorage(QString service = QStringLiteral("Storvella POS"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  QString service_;
};
