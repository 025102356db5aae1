/*
 * Saves, loads and clears an onboarding profile in a temporary data directory and compares both
 * the exact bytes on disk and the values read back. Tests of saving go through the store, while
 * tests of reading plant raw JSON so that it can be odd or broken. Together they draw the line
 * between input that is tolerated, input that counts as no profile, and input that makes loading
 * throw.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/onboarding/onboarding_store.h"
#include "support/temp_data_dir.h"

namespace {

class OnboardingFile : public ::testing::Test {
 protected:
  QString filePath() const { return data.filePath(QStringLiteral("onboarding_profile.json")); }

  // The QFile closes, and so flushes, when this method returns; a load right after it sees all the
  // bytes.
  void writeFile(const QByteArray& bytes) const {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  // A file that cannot be opened reads as empty, so a missing file and an empty one look alike
  // here. The clear test asks QFile::exists for that reason.
  QByteArray fileBytes() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static OnboardingProfile kirana() {
    OnboardingProfile profile;
    profile.businessType = BusinessType::retail;
    profile.categoryLabel = QStringLiteral("Kirana / Grocery");
    profile.businessTemplate = BusinessTemplate::groceryKirana;
    profile.businessName = QStringLiteral("Shree Ganesh Stores");
    profile.ownerName = QStringLiteral("Ramesh");
    return profile;
  }

  // Declared before the store, so the directory is there when the store is built and is removed
  // after it.
  TempDataDir data;
  OnboardingStore store;
};

// Phone, email, city and state are unset in this profile and leave no key at all, not even a null.
// The literal also fixes the key order and the two-space indent.
TEST_F(OnboardingFile, SavesFiveKeysPrettyPrintedWithoutTrailingLineBreak) {
  store.save(kirana());
  EXPECT_EQ(fileBytes(),
            "{\n"
            "  \"businessType\": \"retail\",\n"
            "  \"categoryLabel\": \"Kirana / Grocery\",\n"
            "  \"template\": \"groceryKirana\",\n"
            "  \"businessName\": \"Shree Ganesh Stores\",\n"
            "  \"ownerName\": \"Ramesh\"\n"
            "}");
  EXPECT_EQ(store.load(), kirana());
}

TEST_F(OnboardingFile, SavingAgainReplacesTheFileAndOptionalTextsRoundTrip) {
  store.save(kirana());
  OnboardingProfile second = kirana();
  second.businessName = QStringLiteral("मेरी दुकान");
  second.phone = QStringLiteral("9876543210");
  // Assigning a null QString still sets the optional, so the key is written as an empty string
  // instead of being left out. It compares equal to the empty text that is read back.
  second.email = QString();
  second.city = QStringLiteral("Pune");
  second.state = QStringLiteral("Maharashtra");
  store.save(second);
  EXPECT_EQ(store.load(), second);
  EXPECT_TRUE(fileBytes().endsWith("  \"city\": \"Pune\",\n  \"state\": \"Maharashtra\"\n}"));
  EXPECT_TRUE(fileBytes().contains("\"email\": \"\""));
  EXPECT_TRUE(fileBytes().contains("मेरी दुकान"));
}

TEST_F(OnboardingFile, LenientReading) {
  // "Retail" differs from the stored spelling "retail" in case only and still becomes other, and
  // the unknown template becomes customOther. A numeric phone is dropped, not turned into text,
  // the spaces around the label stay, and the extra key is ignored.
  writeFile(R"({"businessType":"Retail","categoryLabel":" Kirana ","template":"mystery",)"
            R"("businessName":"Shop","ownerName":"Owner","phone":9876543210,"city":"Pune","extra":1})");
  const std::optional<OnboardingProfile> profile = store.load();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->businessType, BusinessType::other);
  EXPECT_EQ(profile->businessTemplate, BusinessTemplate::customOther);
  EXPECT_EQ(profile->categoryLabel, QStringLiteral(" Kirana "));
  EXPECT_EQ(profile->phone, std::nullopt);
  EXPECT_EQ(profile->city, QStringLiteral("Pune"));
}

TEST_F(OnboardingFile, NoProfileForMissingFileBlankNamesOrNonObjects) {
  EXPECT_EQ(store.load(), std::nullopt);
  // Three spaces count as a blank owner name, and a blank name means no profile even though the
  // key is present.
  writeFile(R"({"categoryLabel":"K","businessName":"Shop","ownerName":"   "})");
  EXPECT_EQ(store.load(), std::nullopt);
  writeFile(R"(["not", "an", "object"])");
  EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(OnboardingFile, UnparseableFileFails) {
  writeFile("{\"categoryLabel\":");
  EXPECT_THROW(store.load(), Json::parse_error);
  // This JSON is complete, but the bytes ff and fe can never occur in UTF-8, so the parser rejects
  // the text.
  writeFile("{\"categoryLabel\":\"\xff\xfe\",\"businessName\":\"S\",\"ownerName\":\"O\"}");
  EXPECT_THROW(store.load(), Json::parse_error);
}

TEST_F(OnboardingFile, ClearDeletesAndToleratesNoFile) {
  EXPECT_NO_THROW(store.clear());
  store.save(kirana());
  store.clear();
  EXPECT_FALSE(QFile::exists(filePath()));
  EXPECT_EQ(store.load(), std::nullopt);
}

}  // namespace
