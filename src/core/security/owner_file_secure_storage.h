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

  // Moves the entries of a file an older version kept at `formerPath` into this one and
  // deletes the former file. Entries already here win; the former file only fills the
  // keys missing here. The new file is complete before the old one goes, so a crash
  // in between repeats the move at the next start. A former file that cannot be read
  // stays where it is; a damaged file here throws SecureStorageError.
  void adoptFormerFile(const QString& formerPath);

 private:
  QString path_;
};
