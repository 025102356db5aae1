/*
 * Turns one business state into an encrypted JSON file and returns its path. createBackup names
 * the file from a single UTC clock reading, serializes the state with the session cookie blanked,
 * awaits the key text and seals the JSON with a fresh nonce. What lands on disk is an envelope:
 * readable metadata around a hex ciphertext.
 */
#include "core/offline/offline_backup_service.h"

#include <QDir>

#include "core/security/crypto.h"
#include "core/storage/app_data_directory.h"
#include "core/values/state_error.h"

namespace {

QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// yyyyMMdd-HHmmss of a UTC time; the year in plain decimal.
QString stamp(const DateTime& utc) {
  return QString::number(utc.year()) + two(utc.month()) + two(utc.day()) + QLatin1Char('-') +
         two(utc.hour()) + two(utc.minute()) + two(utc.second());
}

QString plaintextOf(const OfflineDatabaseState& state) {
  // Blanked in the JSON copy only; the caller's state keeps its cookie.
  Json document = state.toJson();
  // The cookie belongs in secure storage, never in a file.
  document["cloudSession"]["authCookie"] = "";
  return json::dump(document);
}

}  // namespace

OfflineBackupService::OfflineBackupService(BackupKeyProvider keyProvider, const Clock& clock,
                                           RandomSource& random)
    : keyProvider_(std::move(keyProvider)), clock_(clock), random_(random) {}

// Each step XORs in one code unit, then multiplies modulo 2^32. Empty text skips the loop and
// gives "811c9dc5"; "a" gives "e40c292c".
QString OfflineBackupService::checksum(const QString& text) {
  quint32 hash = 2166136261u;
  for (const QChar unit : text) {
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QCoro::Task<LocalBackupRecord> OfflineBackupService::createBackup(OfflineDatabaseState state, QString label) {
  const QString folder = QDir(AppDataDirectory::storvellaDirectory()).filePath(QStringLiteral("backups"));
  AppDataDirectory::ensureDirectory(folder);
  const DateTime exportedAt = clock_.now().toUtc();
  const QString path = QDir(folder).filePath(QStringLiteral("storvella-pos-") + stamp(exportedAt) +
                                             (label.isEmpty() ? QString() : QLatin1Char('-') + label) +
                                             QStringLiteral(".json"));
  const QString plaintext = plaintextOf(state);
  // An empty std::function would throw bad_function_call when called. As this is a coroutine, the
  // error reaches the caller on await.
  if (!keyProvider_) throw StateError(QStringLiteral("Encrypted backup key is required."));

  const QString keyText = co_await keyProvider_();
  const QByteArray key = crypto::sha256(keyText.toUtf8());
  // GCM must not see a nonce twice under one key, and the key text may be the same for many
  // backups, so each file draws its own 12 bytes.
  const QByteArray nonce = random_.bytes(12);
  const crypto::GcmSealed sealed = crypto::aes256GcmEncrypt(key, nonce, plaintext.toUtf8());

  Json document = Json::object();
  document["schemaVersion"] = 2;
  document["appName"] = "Storvella";
  document["exportedAt"] = exportedAt.toIso8601().toStdString();
  // Hashed over the UTF-16 text with the cookie already blank, while the cipher takes UTF-8:
  // checking it means decrypting and decoding first.
  document["checksum"] = checksum(plaintext).toStdString();
  document["encryption"] = {{"algorithm", "AES-256-GCM"},
                            {"nonce", crypto::hex(nonce).toStdString()},
                            {"mac", crypto::hex(sealed.tag).toStdString()}};
  document["ciphertext"] = crypto::hex(sealed.ciphertext).toStdString();
  // Owner-only: the file is encrypted, but its name and size still tell of the shop.
  AppDataDirectory::writeOwnerOnlyFile(path, QByteArray::fromStdString(document.dump()));
  co_return LocalBackupRecord{path};
}
