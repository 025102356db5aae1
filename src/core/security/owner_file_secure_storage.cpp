#include "core/security/owner_file_secure_storage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/storage/app_data_directory.h"
#include "core/values/json.h"

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Json readEntries(const QString& path) {
  QFile file(path);
  if (!file.exists()) return Json::object();
  if (!file.open(QIODevice::ReadOnly)) throw SecureStorageError("Secure storage file cannot be read.");
  std::optional<Json> entries = json::parseUtf8(file.readAll().toStdString());
  if (!entries || !entries->is_object()) throw SecureStorageError("Secure storage file is damaged.");
  return std::move(*entries);
}

void writeEntries(const QString& path, const Json& entries) {
  AppDataDirectory::ensureDirectory(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // The temporary file gets the owner-only mode before any secret is written to it.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly)) {
    throw SecureStorageError("Secure storage file cannot be written.");
  }
  const std::string text = entries.dump();
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    throw SecureStorageError("Secure storage file cannot be written.");
  }
}

}  // namespace

OwnerFileSecureStorage::OwnerFileSecureStorage(QString path) : path_(std::move(path)) {}

QCoro::Task<std::optional<QString>> OwnerFileSecureStorage::read(QString key) {
  const Json entries = readEntries(path_);
  const Json& value = json::field(entries, key.toStdString().c_str());
  if (!value.is_string()) co_return std::nullopt;
  co_return json::readText(value);
}

QCoro::Task<> OwnerFileSecureStorage::write(QString key, QString value) {
  Json entries = readEntries(path_);
  entries[key.toStdString()] = value.toStdString();
  writeEntries(path_, entries);
  co_return;
}

QCoro::Task<> OwnerFileSecureStorage::remove(QString key) {
  Json entries = readEntries(path_);
  if (!entries.contains(key.toStdString())) co_return;
  entries.erase(key.toStdString());
  writeEntries(path_, entries);
}
