#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/diagnostics/crash_log_service.h"
#include "core/onboarding/onboarding_store.h"
#include "core/storage/app_data_directory.h"
#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

constexpr int kOwnerFile = 0600;
constexpr int kOwnerFolder = 0700;

int modeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                 : -1;
}

// Every folder and file under `root` with a mode other than the owner-only one, as
// "path mode" (octal) separated by commas; empty when all are right.
std::string widerThanOwner(const QString& root) {
  QStringList wrong;
  if (modeOf(root) != kOwnerFolder) wrong << root + QStringLiteral(" %1").arg(modeOf(root), 0, 8);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const int expected = QFileInfo(path).isDir() ? kOwnerFolder : kOwnerFile;
    if (modeOf(path) != expected)
      wrong << QDir(root).relativeFilePath(path) + QStringLiteral(" %1").arg(modeOf(path), 0, 8);
  }
  return wrong.join(QStringLiteral(", ")).toStdString();
}

// The usual umask makes new files 0644 and folders 0755; the modes must not depend on it.
class DataFileModes : public ::testing::Test {
 protected:
  void SetUp() override { previousMask_ = ::umask(0022); }
  void TearDown() override { ::umask(previousMask_); }

 private:
  mode_t previousMask_ = 0;
};

TEST_F(DataFileModes, EverythingTheProgramKeepsIsReadableByItsUserOnly) {
  OfflineWorld world;
  // A folder left with the common mode by an older version is narrowed as well.
  ASSERT_TRUE(QFile::setPermissions(world.dir.path(), QFileDevice::Permissions(0x7755)));
  const OnboardingProfile profile = onboardingOf(consistentBusiness());
  OnboardingStore().save(profile);
  runTask(world.repository.ensureInitialized(profile, "device-7"));
  world.repository.createCustomer({.name = "Chetan", .phone = "9000000003"});
  CrashLogService(world.clock).record("boom", "app", "");

  const QString drift = StorvellaDatabase::pathIn(world.dir.path());
  ASSERT_TRUE(QFileInfo::exists(drift + "-wal")) << "the database runs in WAL mode";
  ASSERT_EQ(world.backupFiles().size(), 1);
  EXPECT_EQ(widerThanOwner(world.dir.path()), "");

  // Files an older version left wide are narrowed when they are next opened.
  QDirIterator it(world.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) QFile::setPermissions(it.next(), QFileDevice::Permissions(0x6644));
  StorvellaDatabase reopened{drift};
  reopened.queryValue("SELECT count(*) FROM pos_customers");
  OfflineStore(world.clock).load();
  for (const QString& file : {drift, drift + "-wal", drift + "-shm", world.store.path()}) {
    EXPECT_EQ(modeOf(file), kOwnerFile) << file.toStdString();
  }
}

TEST_F(DataFileModes, NewDataFolderIsCreatedForItsUserOnly) {
  TempDataDir root;
  const QString nested = root.filePath("shop/storvella_pos");
  qputenv("STORVELLA_POS_DATA_DIR", nested.toUtf8());
  EXPECT_EQ(AppDataDirectory::storvellaDirectory(), nested);
  EXPECT_EQ(modeOf(nested), kOwnerFolder);
}

}  // namespace
