#pragma once

#include <memory>

#include "core/security/secure_storage.h"

// The secure storage of the running program. On Windows the Credential Manager; on
// Linux the Secret Service when one answers on the session bus, else a file only the
// user can read in the user's configuration folder (said once on standard error); a
// file an older version left in the data directory is moved there. The choice is made
// on first use and kept for the run.
class SystemSecureStorage final : public SecureStorage {
 public:
  SystemSecureStorage();
  ~SystemSecureStorage() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  // The name of the file used where no Secret Service answers.
  static constexpr const char* kFallbackFileName = "secure_storage.json";
  // That file: Storvella/Storvella/secure_storage.json in the user's configuration
  // folder (XDG_CONFIG_HOME, else ~/.config); the data directory where there is none.
  static QString fallbackFilePath();

 private:
  QCoro::Task<SecureStorage*> backend();

  std::unique_ptr<SecureStorage> backend_;
};
