#pragma once

#include "core/security/secure_storage.h"

// Secure storage in a JSON file that only its owner may read or write (mode 0600),
// for Linux machines where no Secret Service answers. Each write replaces the file
// atomically.
class OwnerFileSecureStorage final : public SecureStorage {
 public:
  explicit OwnerFileSecureStorage(QString path);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  const QString& path() const { return path_; }

 private:
  QString path_;
};
