#include "core/storage/data_directory_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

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

namespace {

// A holder writes its lock file in the moment it creates it; one that is still empty or
// unreadable after this long was left by a copy cut off mid-write (a power cut), and no
// copy will ever come back to finish it.
constexpr qint64 unfinishedLockAgeMs = 5000;

bool isUnfinishedLeftover(const QLockFile& lock, const QString& path) {
  qint64 pid = 0;
  QString hostName;
  QString appName;
  if (lock.getLockInfo(&pid, &hostName, &appName)) return false;
  const QFileInfo info(path);
  if (!info.exists()) return false;
  const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
  return qAbs(age) > unfinishedLockAgeMs;
}

}  // namespace

std::optional<QString> DataDirectoryLock::acquire() {
  if (lock_->isLocked() || lock_->tryLock(0)) return std::nullopt;
  // A lock file with no readable holder names no process to wait for, so it would refuse
  // every later start. Removing it is safe against a live holder: the removal itself takes
  // the file's system lock first and fails while a running copy has it.
  if (lock_->error() == QLockFile::LockFailedError &&
      isUnfinishedLeftover(*lock_, QDir(directory_).filePath(QString::fromLatin1(fileName))) &&
      lock_->removeStaleLockFile() && lock_->tryLock(0)) {
    return std::nullopt;
  }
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
