#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

#include "core/offline/offline_database_state.h"
#include "core/security/random_source.h"
#include "core/values/clock.h"

// Where a backup was written.
struct LocalBackupRecord {
  QString path;
};

// Gives the backup key text (the key manager's loadOrCreateBackupKey in production).
using BackupKeyProvider = std::function<QCoro::Task<QString>()>;

// Writes one business's whole state as an encrypted JSON file in `backups/` of the
// data directory: AES-256-GCM under the SHA-256 of the key text, with a checksum of
// the plaintext. The program writes backups and never reads them back.
class OfflineBackupService {
 public:
  explicit OfflineBackupService(BackupKeyProvider keyProvider, const Clock& clock = SystemClock::instance(),
                                RandomSource& random = SecureRandomSource::instance());

  // Writes "backups/storvella-pos-<UTC yyyyMMdd-HHmmss>.json" atomically, replacing a
  // file of the same name. Without a key provider: "Encrypted backup key is required."
  // and no file. A `label` goes into the name before ".json" ("...-093005-replaced.json"),
  // so a backup taken for a special reason is never replaced by the routine one.
  QCoro::Task<LocalBackupRecord> createBackup(OfflineDatabaseState state, QString label = QString());

  // 32-bit FNV-1a over the UTF-16 code units of `text`, as 8 lower-case hex digits.
  static QString checksum(const QString& text);

 private:
  BackupKeyProvider keyProvider_;
  const Clock& clock_;
  RandomSource& random_;
};
