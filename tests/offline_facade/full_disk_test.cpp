/*
 * Fills a small disk and checks that writing a secret, copying a picked image and saving an
 * expense each fail with the expected error, while what was saved earlier stays readable. The work
 * is split over two tests: FullDisk has FullDiskChild run on a disk of limited size, and
 * FullDiskChild does the writing. Once the filler file is removed, the same objects must accept a
 * new change.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "core/security/owner_file_secure_storage.h"
#include "core/storage/image_asset_files.h"
#include "core/support/user_message.h"
#include "support/business_fixture.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/small_disk.h"

namespace {

TEST(FullDisk, WritesOnADiskThatIsFullFailInPlainWordsAndKeepWhatWasSaved) {
  // This names the suite and test below as text, so renaming either one has to be repeated here.
  small_disk::expectPassesOnSmallDisk(
      QStringLiteral("FullDiskChild.RefusesEveryWriteAndKeepsTheEarlierFiles"), 8192);
}

TEST(FullDiskChild, RefusesEveryWriteAndKeepsTheEarlierFiles) {
  // In an ordinary run there is no small disk and the folder is empty, so the test skips itself.
  if (small_disk::folder().isEmpty()) GTEST_SKIP() << "runs on a small disk, as the child of FullDisk";
  const QString disk = small_disk::folder();
  OfflineWorld world;
  runTask(world.repository.ensureInitialized(onboardingOf(consistentBusiness()), "device-7"));
  const auto addExpense = [&](const QString& description) {
    world.repository.addExpense({QStringLiteral("Rent"), 500, LocalPaymentMethod::cash,
                                 DateTime::local(2025, 4, 1), QString(), description});
  };
  addExpense(QStringLiteral("April"));
  OwnerFileSecureStorage secrets(disk + QStringLiteral("/secure_storage.json"));
  runTask(secrets.write(QStringLiteral("storvella.backup.key"), QStringLiteral("key-1")));
  const QByteArray secretsBefore = fileBytes(disk + QStringLiteral("/secure_storage.json"));
  const QString picked = disk + QStringLiteral("/picked.png");
  {
    QFile file(picked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + QByteArray(3000, 'x'));
  }

  const QString filler = small_disk::fill();

  EXPECT_THROW(runTask(secrets.write(QStringLiteral("storvella.cloud.auth_cookie"), QString(300, 'c'))),
               SecureStorageError);
  EXPECT_EQ(fileBytes(disk + QStringLiteral("/secure_storage.json")), secretsBefore);

  // If nothing is thrown this text stays, and the failed comparison then says that the copy went
  // through.
  QString imageFailure = QStringLiteral("<copied>");
  try {
    image_assets::copyPickedImage(picked, disk + QStringLiteral("/business_assets"), QStringLiteral("logo"),
                                  world.clock);
  } catch (const image_assets::ImageFileError& error) {
    imageFailure = error.message();
  }
  EXPECT_EQ(imageFailure, QStringLiteral("The disk is full."));

  QString shown = QStringLiteral("<saved>");
  try {
    addExpense(QString(2 * 1024 * 1024, QLatin1Char('d')));  // more than the log has room for
  } catch (...) {
    // Catches whatever type the write throws, as a screen would, and checks the sentence the user
    // gets to read.
    shown = userMessageOf(std::current_exception());
  }
  EXPECT_EQ(shown,
            QStringLiteral("The disk is full. The change was not saved; free some space and try again."));

  // With room again, what was saved before is all there and the next change goes in.
  ASSERT_TRUE(QFile::remove(filler));
  // Only April is there: the refused expense left no row behind. May then makes it two.
  EXPECT_EQ(world.count("pos_expenses"), 1);
  EXPECT_EQ(runTask(secrets.read(QStringLiteral("storvella.backup.key"))), QStringLiteral("key-1"));
  addExpense(QStringLiteral("May"));
  EXPECT_EQ(world.count("pos_expenses"), 2);
}

}  // namespace
