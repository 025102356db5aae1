#include "core/storage/data_directory_lock.h"

#include <QDir>

QString DataDirectoryLock::alreadyRunningMessage() {
  return QStringLiteral("Storvella POS is already running on this computer with the same data folder.");
}

DataDirectoryLock::DataDirectoryLock(const QString& directory)
    : directory_(directory),
      lock_(std::make_unique<QLockFile>(QDir(directory).filePath(QString::fromLatin1(fileName)))) {
  // The program holds the lock for as long as it runs, so a lock is never stale by age;
  // only a holder that no longer runs (a crash, a power cut) gives it up.
  lock_->setStaleLockTime(0);
}

DataDirectoryLock::~DataDirectoryLock() = default;

std::optional<QString> DataDirectoryLock::acquire() {
  if (lock_->isLocked() || lock_->tryLock(0)) return std::nullopt;
  switch (lock_->error()) {
    case QLockFile::LockFailedError: return alreadyRunningMessage();
    case QLockFile::PermissionError:
      return QStringLiteral("Storvella POS cannot use its data folder %1: it may not write there.")
          .arg(QDir::toNativeSeparators(directory_));
    default:
      return QStringLiteral("Storvella POS cannot use its data folder %1.")
          .arg(QDir::toNativeSeparators(directory_));
  }
}

bool DataDirectoryLock::isHeld() const { return lock_->isLocked(); }

void DataDirectoryLock::release() { lock_->unlock(); }
