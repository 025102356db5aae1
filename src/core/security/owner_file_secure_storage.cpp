/*
 * Keeps all entries as one JSON object in a single file. Nothing is cached: each operation reads
 * the file afresh, and a change writes the whole object back. File errors are turned into
 * SecureStorageError, and adoptFormerFile uses the same two helpers to merge in the entries of a
 * file at another path.
 */
#include "core/security/owner_file_secure_storage.h"

#include <QFile>
#include <QFileInfo>

#include "core/storage/app_data_directory.h"
#include "core/values/json.h"

namespace {

Json readEntries(const QString& path) {
  QFile file(path);
  // A missing file means no entries yet, so a first write can start from here. An unreadable or
  // damaged file throws instead, which keeps a write from replacing it with an object holding just
  // the new entry.
  if (!file.exists()) return Json::object();
  if (!file.open(QIODevice::ReadOnly)) throw SecureStorageError("Secure storage file cannot be read.");
  std::optional<Json> entries = json::parseUtf8(file.readAll().toStdString());
  if (!entries || !entries->is_object()) throw SecureStorageError("Secure storage file is damaged.");
  return std::move(*entries);
}

void writeEntries(const QString& path, const Json& entries) {
  try {
    AppDataDirectory::ensureDirectory(QFileInfo(path).absolutePath());
    AppDataDirectory::writeOwnerOnlyFile(path, QByteArray::fromStdString(entries.dump()));
  } catch (const FileSystemError&) {
    throw SecureStorageError("Secure storage file cannot be written.");
  }
}

}  // namespace

OwnerFileSecureStorage::OwnerFileSecureStorage(QString path) : path_(std::move(path)) {}

QCoro::Task<std::optional<QString>> OwnerFileSecureStorage::read(QString key) {
  const Json entries = readEntries(path_);
  const Json& value = json::field(entries, key.toStdString().c_str());
  // A member that is not a text counts as absent, not as damage.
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
  // An absent key ends the call without rewriting the file.
  if (!entries.contains(key.toStdString())) co_return;
  entries.erase(key.toStdString());
  writeEntries(path_, entries);
}

void OwnerFileSecureStorage::adoptFormerFile(const QString& formerPath) {
  // Equal paths must stop here, or the file would be merged into itself and then deleted by the
  // last step.
  if (formerPath == path_ || !QFileInfo::exists(formerPath)) return;
  Json former;
  try {
    former = readEntries(formerPath);
  } catch (const SecureStorageError&) {
    return;  // unreadable where it lies: left for the owner to look at, never deleted
  }
  // Entries written here since win; the former file only fills what is missing.
  Json entries = readEntries(path_);
  for (auto entry = former.begin(); entry != former.end(); ++entry) {
    if (!entries.contains(entry.key())) entries[entry.key()] = entry.value();
  }
  writeEntries(path_, entries);
  // Only once the new file holds every entry; a failed removal is retried next start.
  QFile::remove(formerPath);
}
