#include "core/storage/app_data_directory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/storage/whole_file_writer.h"

namespace {

constexpr QFileDevice::Permissions kOwnerFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// The per-user application support folder, named after the maker and the product;
// empty when the platform has none.
QString applicationSupportDirectory() {
#ifdef Q_OS_WIN
  // The roaming application data folder, as the host's version resource places it.
  const QString roaming = qEnvironmentVariable("APPDATA").trimmed();
  if (roaming.isEmpty()) return {};
  return QDir(roaming).filePath(QStringLiteral("Storvella/Storvella"));
#else
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return {};
  return QDir(base).filePath(QStringLiteral("Storvella/Storvella"));
#endif
}

QString resolveDirectory() {
  const QString overridden = qEnvironmentVariable("STORVELLA_POS_DATA_DIR").trimmed();
  if (!overridden.isEmpty()) return overridden;
  const QString support = applicationSupportDirectory();
  if (!support.isEmpty()) return QDir(support).filePath(QStringLiteral("storvella_pos"));
  return QDir::current().filePath(QStringLiteral(".storvella_pos"));
}

}  // namespace

void AppDataDirectory::ensureDirectory(const QString& path) {
  if (!QDir().mkpath(path)) throw FileSystemError("Cannot create directory " + path.toStdString());
  // Best effort: a file system without modes (a FAT stick) still serves the shop.
  QFile::setPermissions(path, kOwnerFolder);
}

void AppDataDirectory::restrictToOwner(const QString& file) {
  if (QFile::exists(file)) QFile::setPermissions(file, kOwnerFile);
}

void AppDataDirectory::restrictDatabaseFiles(const QString& databaseFile) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    restrictToOwner(databaseFile + QLatin1String(suffix));
  }
}

void AppDataDirectory::writeOwnerOnlyFile(const QString& path, const QByteArray& content) {
  // The temporary file gets its mode before any byte is written to it; the rename keeps it.
  writeWholeFile(path, content, kOwnerFile);
}

QString AppDataDirectory::storvellaDirectory() {
  const QString directory = resolveDirectory();
  ensureDirectory(directory);
  return directory;
}
