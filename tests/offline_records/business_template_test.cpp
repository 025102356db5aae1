/*
 * Checks how template and type names, the onboarding form and the profile made from it handle good
 * and bad input. Enum names that don't match exactly fall back to a default value, while an
 * onboarding record without its required texts is refused as a whole. An accepted record passes
 * through fromJson and toJson, and fromOnboarding carries its answers into the business profile,
 * whose other settings keep their defaults.
 */
#include <gtest/gtest.h>

#include "core/business/business_template.h"
#include "core/offline/local_profiles.h"
#include "core/onboarding/onboarding_profile.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(BusinessTemplates, NamesAreExactAndCaseSensitive) {
  EXPECT_EQ(businessTemplateFromName(QStringLiteral("groceryKirana")), BusinessTemplate::groceryKirana);
  // A wrong capital, a shortened name and an empty text all end at customOther. The last entry
  // differs from the real name by one capital, so it gets there through the fallback and not
  // through a match.
  for (const char* name : {"GroceryKirana", "grocery", "", "customother"}) {
    EXPECT_EQ(businessTemplateFromName(QString::fromLatin1(name)), BusinessTemplate::customOther) << name;
  }
  EXPECT_EQ(businessTypeFromName(QStringLiteral("retail")), BusinessType::retail);
  EXPECT_EQ(businessTypeFromName(QStringLiteral("Retail")), BusinessType::other);
  EXPECT_EQ(businessTypeFromName(QString()), BusinessType::other);
  EXPECT_EQ(enumDescribe(BusinessTemplate::service), QStringLiteral("BusinessTemplate.service"));
}

TEST(BusinessTemplates, LabelsAndVisibleFields) {
  EXPECT_EQ(BusinessTemplateDetails::label(BusinessTemplate::electronicsSerialWarranty),
            QStringLiteral("Electronics / Serial-Warranty"));
  EXPECT_EQ(BusinessTemplateDetails::label(BusinessTemplate::customOther), QStringLiteral("Custom / Other"));
  // customOther has a label of its own but shows the same fields as generalRetail, so a change to
  // one list has to be made to the other too.
  EXPECT_EQ(BusinessTemplateDetails::visibleFields(BusinessTemplate::customOther),
            BusinessTemplateDetails::visibleFields(BusinessTemplate::generalRetail));
  EXPECT_EQ(BusinessTemplateDetails::visibleFields(BusinessTemplate::electronicsSerialWarranty).size(), 4);
  EXPECT_EQ(BusinessTemplateDetails::visibleFields(BusinessTemplate::manufacturing),
            (QList<QString>{"Raw material", "Finished goods", "Production batch"}));
  // Casting the index works because the enum values run from 0 without gaps. A template added
  // later is covered here without a new line, and needs a label and at least three fields.
  for (std::size_t i = 0; i < enumCount<BusinessTemplate>(); ++i) {
    const auto businessTemplate = static_cast<BusinessTemplate>(i);
    EXPECT_FALSE(BusinessTemplateDetails::label(businessTemplate).isEmpty());
    EXPECT_GE(BusinessTemplateDetails::visibleFields(businessTemplate).size(), 3);
  }
}

// The cases are an owner name of spaces, a number as business name, an absent category label, and
// an array where an object belongs. Each gives no profile at all, not a partly filled one.
TEST(OnboardingProfile, RequiredTextsMustBeNonBlankTexts) {
  const char* missing[] = {
      R"({"categoryLabel":"Kirana","businessName":"Shop","ownerName":"   "})",
      R"({"categoryLabel":"Kirana","businessName":42,"ownerName":"Ravi"})",
      R"({"businessName":"Shop","ownerName":"Ravi"})",
      R"([])",
  };
  for (const char* text : missing) EXPECT_FALSE(OnboardingProfile::fromJson(parse(text)).has_value()) << text;
}

// Optional parts never cause a refusal here: "Retail" becomes other because of its capital, and
// the numeric phone reads as absent. The spaces around the category label stay, so the blank check
// doesn't trim what is stored.
TEST(OnboardingProfile, ReadsLenientlyAndKeepsTextsAsStored) {
  const auto profile = OnboardingProfile::fromJson(parse(
      R"({"businessType":"Retail","categoryLabel":"  Kirana / Grocery  ","template":"groceryKirana",
          "businessName":"Shop","ownerName":"Ravi","phone":9876,"email":"","city":"Pune"})"));
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->businessType, BusinessType::other);
  EXPECT_EQ(profile->businessTemplate, BusinessTemplate::groceryKirana);
  EXPECT_EQ(profile->categoryLabel, QStringLiteral("  Kirana / Grocery  "));
  EXPECT_EQ(profile->phone, std::nullopt);
  // An empty text counts as a given value: an absent optional would not compare equal to
  // QString(). That is why email appears in the output below, while phone is left out.
  EXPECT_EQ(profile->email, QString());
  EXPECT_EQ(profile->city, QStringLiteral("Pune"));
  EXPECT_EQ(profile->toJson().dump(),
            R"({"businessType":"other","categoryLabel":"  Kirana / Grocery  ","template":"groceryKirana",)"
            R"("businessName":"Shop","ownerName":"Ravi","email":"","city":"Pune"})");
}

TEST(OnboardingProfile, WithoutContactDetailsWritesFiveKeys) {
  OnboardingProfile profile;
  profile.categoryLabel = QStringLiteral("Pharmacy");
  profile.businessName = QStringLiteral("Care Medicals");
  profile.ownerName = QStringLiteral("Meera");
  // The five are the type, category label, template, business name and owner name. Type and
  // template are written even when left at their defaults.
  EXPECT_EQ(profile.toJson().size(), 5u);
  EXPECT_EQ(OnboardingProfile::fromJson(profile.toJson()), profile);
}

TEST(BusinessProfile, FromOnboardingFillsTheSettingsOfANewBusiness) {
  OnboardingProfile onboarding;
  onboarding.businessType = BusinessType::service;
  onboarding.categoryLabel = QStringLiteral("Salon");
  onboarding.businessTemplate = BusinessTemplate::service;
  onboarding.businessName = QStringLiteral("Style Studio");
  onboarding.ownerName = QStringLiteral("Neha");
  onboarding.phone = QStringLiteral("9000000001");
  onboarding.state = QStringLiteral("Gujarat");
  const LocalBusinessProfile profile = LocalBusinessProfile::fromOnboarding(onboarding);
  LocalBusinessProfile expected;
  expected.businessType = BusinessType::service;
  expected.categoryLabel = QStringLiteral("Salon");
  expected.businessTemplate = BusinessTemplate::service;
  expected.businessName = QStringLiteral("Style Studio");
  expected.ownerName = QStringLiteral("Neha");
  expected.phone = QStringLiteral("9000000001");
  expected.state = QStringLiteral("Gujarat");
  // Comparing whole profiles also catches a setting that was changed without being listed above.
  // The checks after it pin three defaults by value, since both sides would share a changed
  // default and still be equal.
  EXPECT_EQ(profile, expected);
  EXPECT_EQ(profile.enabledPaymentMethods, allPaymentMethods());
  EXPECT_EQ(profile.reminderAfterDays, 15);
  EXPECT_EQ(profile.preferredLanguage, QStringLiteral("en"));
}

}  // namespace
