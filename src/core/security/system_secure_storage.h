#pragma once

#include <memory>

#include "core/security/secure_storage.h"

// The secure storage of the running program. On Windows the Credential Manager; on
// Linux the Secret Service when one answers on the session bus, else a file only the
// user can read in the data directory (said once on standard error). The choice is
// made on first use and kept for the run.
class SystemSecureStorage final : public SecureStorage {
 public:
  SystemSecureStorage();
  ~SystemSecureStorage() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  // The name of the file used where no Secret Service answers.
  static constexpr const char* kFallbackFileName = "secure_storage.json";

 private:
  QCoro::Task<SecureStorage*> backend();

  std::unique_ptr<SecureStorage> backend_;
};
