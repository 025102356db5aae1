#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include "core/storage/data_directory_lock.h"
#include "support/temp_data_dir.h"

namespace {

// Every entry of the folder with its size, time and content: what a refused start must
// leave as it found.
QStringList snapshotOf(const QString& directory) {
  QStringList entries;
  QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    QFile file(info.filePath());
    const QByteArray content =
        info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    entries.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(info.fileName())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(QString::fromLatin1(content.toHex())));
  }
  entries.sort();
  return entries;
}

// The id of a process that ran and has ended, as a crashed holder's would be.
qint64 endedProcessId() {
  QProcess process;
  process.start(QStringLiteral("true"), {});
  EXPECT_TRUE(process.waitForStarted());
  const qint64 id = process.processId();
  EXPECT_TRUE(process.waitForFinished());
  return id;
}

TEST(DataDirectoryLockTest, SecondStartIsRefusedWhileTheFirstRunsAndChangesNothing) {
  TempDataDir dir;
  QFile database(dir.filePath(QStringLiteral("storvella_pos_drift.sqlite")));
  ASSERT_TRUE(database.open(QIODevice::WriteOnly));
  database.write("shop records");
  database.close();

  DataDirectoryLock first(dir.path());
  ASSERT_EQ(first.acquire(), std::nullopt);
  EXPECT_TRUE(first.isHeld());
  EXPECT_EQ(first.acquire(), std::nullopt) << "taking a held lock again is no refusal";
  const QStringList before = snapshotOf(dir.path());

  DataDirectoryLock second(dir.path());
  EXPECT_EQ(second.acquire(), DataDirectoryLock::alreadyRunningMessage());
  EXPECT_FALSE(second.isHeld());
  EXPECT_EQ(snapshotOf(dir.path()), before);

  first.release();
  EXPECT_EQ(second.acquire(), std::nullopt) << "the lock is free once the first copy ends";
  DataDirectoryLock third(dir.path());
  EXPECT_EQ(third.acquire(), DataDirectoryLock::alreadyRunningMessage());
}

TEST(DataDirectoryLockTest, LockOfACopyThatNoLongerRunsIsTakenOver) {
  TempDataDir dir;
  // The lock file a crashed copy leaves: its process id, program name and host.
  QFile stale(QDir(dir.path()).filePath(QString::fromLatin1(DataDirectoryLock::fileName)));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(endedProcessId()) + "\nstorvella_pos\n" +
              QSysInfo::machineHostName().toUtf8() + "\n");
  stale.close();
  // However old or new the file, only its holder's process decides.
  ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
  stale.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
  stale.close();

  DataDirectoryLock lock(dir.path());
  EXPECT_EQ(lock.acquire(), std::nullopt);
  EXPECT_TRUE(lock.isHeld());
}

// A copy cut off while it wrote its lock file leaves it empty or half written: it names no
// holder, so nothing would ever free it. Once it is plainly old it is taken over; a fresh
// one may still be being written by a copy starting right now, so it still refuses.
TEST(DataDirectoryLockTest, UnreadableLockFileIsTakenOverOnlyOnceItIsOld) {
  struct Case {
    const char* name;
    QByteArray content;
    int ageSeconds;
    bool taken;
  };
  const Case cases[] = {
      {"empty and old", QByteArray(), 3600, true},
      {"garbage and old", QByteArray("\xff\xfe not a lock\n"), 3600, true},
      {"empty and new", QByteArray(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    QFile leftover(QDir(dir.path()).filePath(QString::fromLatin1(DataDirectoryLock::fileName)));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(c.content);
    leftover.close();
    ASSERT_TRUE(leftover.open(QIODevice::ReadWrite));
    leftover.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                         QFileDevice::FileModificationTime);
    leftover.close();

    DataDirectoryLock lock(dir.path());
    if (c.taken) {
      EXPECT_EQ(lock.acquire(), std::nullopt);
      EXPECT_TRUE(lock.isHeld());
      DataDirectoryLock second(dir.path());
      EXPECT_EQ(second.acquire(), DataDirectoryLock::alreadyRunningMessage())
          << "the taken-over lock holds off the next copy like any other";
    } else {
      EXPECT_EQ(lock.acquire(), DataDirectoryLock::alreadyRunningMessage());
      EXPECT_FALSE(lock.isHeld());
    }
  }
}

}  // namespace
