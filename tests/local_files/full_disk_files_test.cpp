/*
 * Caps how large a file may grow to imitate a full disk, then checks two writers: copying a picked
 * image must report the real reason and leave no file behind, and saving a profile must throw and
 * keep the earlier one byte for byte. Both tests write their setup files before the cap's scope
 * opens and read the results after it closes, so the limit bears on the write under test alone.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/onboarding/onboarding_store.h"
#include "core/storage/image_asset_files.h"
#include "core/storage/whole_file_writer.h"
#include "core/values/clock.h"
#include "support/file_size_limit.h"
#include "support/temp_data_dir.h"

namespace {

// The size must be at least 16, the length of the header, because the filler takes up the
// difference.
QByteArray pngBytes(int size) {
  QByteArray bytes = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
  bytes.append(QByteArray(size - bytes.size(), 'x'));
  return bytes;
}

// A copy that cannot be written whole says why, and leaves nothing behind.
TEST(FullDiskFiles, APickedImageThatCannotBeCopiedGivesTheRealReason) {
  QTemporaryDir dir;
  const QString picked = dir.filePath("logo.png");
  QFile file(picked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pngBytes(4000));
  file.close();
  const QString folder = dir.filePath("business_assets");
  FixedClock clock{DateTime::utc(2025, 3, 1, 9, 0, 0)};

  // If nothing is thrown, this placeholder survives and the comparison below fails with a telling
  // value.
  QString reason = QStringLiteral("<no error>");
  {
    const FileSizeLimit fullDisk(1000);
    try {
      image_assets::copyPickedImage(picked, folder, QStringLiteral("logo"), clock);
    } catch (const image_assets::ImageFileError& error) {
      reason = error.message();
    }
  }
  EXPECT_EQ(reason, QStringLiteral("File too large."));
  // Hidden files are listed too, so a leftover temporary file with a dotted name would also be
  // noticed.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(FullDiskFiles, TheOnboardingProfileIsKeptWhenTheNewOneCannotBeWritten) {
  TempDataDir data;
  OnboardingStore store;
  OnboardingProfile profile;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessName = QStringLiteral("Shree Ganesh Stores");
  profile.ownerName = QStringLiteral("Ramesh");
  store.save(profile);
  const QString path = data.filePath(QStringLiteral("onboarding_profile.json"));
  const QByteArray before = fileBytes(path);

  profile.ownerName = QString(500, QLatin1Char('R'));
  {
    // The cap is the old file's own length. The new owner name is 494 letters longer than
    // "Ramesh", so the new JSON cannot fit.
    const FileSizeLimit fullDisk(before.size());
    EXPECT_THROW(store.save(profile), FileWriteError);
  }
  EXPECT_EQ(fileBytes(path), before);
  const std::optional<OnboardingProfile> kept = store.load();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->ownerName, QStringLiteral("Ramesh"));
}

}  // namespace
