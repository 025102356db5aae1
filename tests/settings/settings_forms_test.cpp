/*
 * Checks the settings logic that needs no widgets: forms, text normalisers, summary lines and
 * image file checks. The form tests follow the path a page takes: a LocalBusinessProfile fills a
 * form, the form may be edited, and toInput turns it into the UpdateBusinessProfileInput that gets
 * stored. The other tests pass odd text, flags, counts or files to one function and compare the
 * answer. Each test builds its own values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/cloud/cloud_account_records.h"
#include "core/storage/image_asset_files.h"
#include "features/settings/settings_forms.h"

using namespace settings_forms;

// Outer spaces are dropped, inner runs of spaces count as one, and case is ignored, so "tamil
// nadu" gives "Tamil Nadu". Blank text gives an empty state, while a name outside the list comes
// back trimmed but otherwise unchanged, so a save does not lose it.
TEST(SettingsFormsTest, StoredStatesMatchInAnyCaseOrByCodeAndUnknownOnesAreKept) {
  const QList<std::pair<QString, QString>> cases{{"Maharashtra", "Maharashtra"},
                                                 {"maharashtra", "Maharashtra"},
                                                 {"  MAHARASHTRA ", "Maharashtra"},
                                                 {"MH", "Maharashtra"},
                                                 {"mh", "Maharashtra"},
                                                 {"DL", "Delhi"},
                                                 {"tamil  nadu", "Tamil Nadu"},
                                                 {"", ""},
                                                 {"   ", ""},
                                                 {"Bavaria", "Bavaria"},
                                                 {" Bavaria ", "Bavaria"}};
  for (const auto& [stored, shown] : cases)
    EXPECT_EQ(normalizeIndianState(stored), shown) << stored.toStdString();
  // A kept unknown value is offered, so the dropdown shows it rather than "Select state".
  EXPECT_TRUE(stateOptions(QStringLiteral("Bavaria")).contains(QStringLiteral("Bavaria")));
  // For a value that is itself a listed state the count is exact, so a dropped option, or Goa
  // offered twice, fails here.
  EXPECT_EQ(stateOptions(QStringLiteral("Goa")).size(), 36);
}

// Values the business form has no field for must travel through filledFrom and toInput unchanged;
// one lost on the way would be missing from what the save stores.
TEST(SettingsFormsTest, BusinessFormEchoesTheValuesItDoesNotShow) {
  LocalBusinessProfile profile;
  profile.businessName = QStringLiteral("Shree Traders");
  profile.ownerName = QStringLiteral("Asha");
  profile.state = QStringLiteral("mh");
  profile.upiId = QStringLiteral("shop@upi");
  profile.logoUrl = QStringLiteral("/tmp/logo.png");
  // Credit before cash differs from the order that toggling produces, so this also shows that a
  // plain round trip does not sort the list.
  profile.enabledPaymentMethods = {LocalPaymentMethod::credit, LocalPaymentMethod::cash};
  // UPI is left out of the enabled list on purpose: the form must then fall back to the first
  // enabled method, here credit.
  profile.defaultPaymentMethod = LocalPaymentMethod::upi;
  profile.autoReminderEnabled = true;
  profile.reminderAfterDays = 30;
  // Spaces and capitals show that the language code is trimmed and lowercased, giving "hi". The
  // reminder template is left unset, so the input carries the default text.
  profile.preferredLanguage = QStringLiteral(" HI ");
  const BusinessSettingsForm form = BusinessSettingsForm::filledFrom(profile);
  EXPECT_EQ(form.state, QStringLiteral("Maharashtra"));
  const UpdateBusinessProfileInput input = form.toInput();
  EXPECT_EQ(input.upiId, QStringLiteral("shop@upi"));
  EXPECT_EQ(input.logoUrl, QStringLiteral("/tmp/logo.png"));
  EXPECT_EQ(input.enabledPaymentMethods, (QList{LocalPaymentMethod::credit, LocalPaymentMethod::cash}));
  EXPECT_EQ(input.defaultPaymentMethod, LocalPaymentMethod::credit);  // UPI is not enabled
  EXPECT_TRUE(input.autoReminderEnabled);
  EXPECT_EQ(input.reminderAfterDays, 30);
  EXPECT_EQ(input.reminderTemplate, kDefaultReminderTemplate);
  EXPECT_EQ(input.preferredLanguage, QStringLiteral("hi"));
}

// Each item is worth a sixth of the total. Business name, owner name and phone give 3 of 6, so 50
// percent; a phone without an email is enough for the contact item.
TEST(SettingsFormsTest, CompletionCountsSixItems) {
  LocalBusinessProfile profile;
  profile.businessName = QStringLiteral("Shree Traders");
  profile.ownerName = QStringLiteral("Asha");
  profile.phone = QStringLiteral("9876543210");
  ProfileCompletion completion = profileCompletion(profile, {});
  EXPECT_EQ(completion.completed(), 3);
  EXPECT_EQ(completion.percent, 50);
  EXPECT_EQ(completion.missing, (QStringList{"Address", "City and state", "Pincode"}));
  profile.city = QStringLiteral("Pune");  // without a state the item stays missing
  EXPECT_EQ(profileCompletion(profile, {}).percent, 50);
  OnboardingProfile onboarding;
  onboarding.businessName = QStringLiteral("Shree Traders");
  onboarding.ownerName = QStringLiteral("Asha");
  // With no stored profile the onboarding answers are counted instead: two names out of six items
  // make 33.3, reported as 33.
  completion = profileCompletion(std::nullopt, onboarding);
  EXPECT_EQ(completion.completed(), 2);
  EXPECT_EQ(completion.percent, 33);
}

TEST(SettingsFormsTest, PaymentMethodTogglesKeepOneAndTheFixedOrder) {
  using M = LocalPaymentMethod;
  PaymentMethodsForm form;
  form.enabled = {M::cash};
  // Switching off the last enabled method is ignored, so the list never becomes empty and a
  // default can still be chosen from it.
  form.toggle(M::cash, false);
  EXPECT_EQ(form.enabled, QList{M::cash});

  form.enabled = {M::cash, M::upi, M::card};
  form.defaultMethod = M::upi;
  // Removing the default method moves the default to the first one left: cash, UPI, card without
  // UPI leaves cash in front.
  form.toggle(M::upi, false);
  EXPECT_EQ(form.enabled, (QList{M::cash, M::card}));
  EXPECT_EQ(form.defaultMethod, M::cash);

  LocalBusinessProfile profile;
  profile.enabledPaymentMethods = {M::credit, M::cash};
  form = PaymentMethodsForm::filledFrom(profile);
  EXPECT_EQ(form.enabled, (QList{M::credit, M::cash}));  // offered in stored order until toggled
  form.toggle(M::upi, true);
  EXPECT_EQ(form.enabled, (QList{M::cash, M::upi, M::credit}));
  // Choosing a default that is switched off also enables it, but at the end and without sorting.
  // After cash, UPI, credit the card comes last, whereas toggling would put it before credit.
  form.setDefault(M::card);
  EXPECT_EQ(form.enabled.last(), M::card);
}

TEST(SettingsFormsTest, RemindersFillWithTheDefaultTemplateAndSaveOnlyTheirValues) {
  LocalBusinessProfile profile;
  profile.businessName = QStringLiteral("Shree Traders");
  profile.upiId = QStringLiteral("shop@upi");
  ReminderForm form = ReminderForm::filledFrom(profile);
  EXPECT_FALSE(form.enabled);
  EXPECT_EQ(form.days, 15);
  EXPECT_EQ(form.templateText, kDefaultReminderTemplate);
  form.enabled = true;
  form.days = 30;
  // The form holds only the reminder values, so toInput takes the profile to fill in the rest,
  // such as the UPI id and the business name.
  const UpdateBusinessProfileInput input = form.toInput(profile);
  EXPECT_TRUE(input.autoReminderEnabled);
  EXPECT_EQ(input.reminderAfterDays, 30);
  EXPECT_EQ(input.upiId, QStringLiteral("shop@upi"));
  EXPECT_EQ(input.businessName, QStringLiteral("Shree Traders"));
}

// Hour and minute are read separately and limited to their ranges: "25:70" becomes 23:59 and
// "-3:15" becomes 00:15. A part that is absent or not a number counts as zero, and seconds are
// ignored.
TEST(SettingsFormsTest, QuietHourTimesAreReadLeniently) {
  const QList<std::pair<QString, QString>> cases{{"7", "07:00"},       {"25:70", "23:59"}, {"ab:cd", "00:00"},
                                                 {"-3:15", "00:15"},   {"09:05", "09:05"}, {"", "00:00"},
                                                 {"22:00:59", "22:00"}};
  for (const auto& [text, shown] : cases) EXPECT_EQ(formatTime(parseTime(text)), shown) << text.toStdString();
}

TEST(SettingsFormsTest, PreferenceFlagsAreReadLeniently) {
  const auto lowStock = [](const Json& value) {
    Json object = Json::object();
    // A null argument leaves the key out altogether, so the Json() case below tests an absent
    // flag, which reads as on. Text is on for "true" in any case, while "yes" is off.
    if (!value.is_null()) object["lowStockEnabled"] = value;
    return CloudNotificationPreferences::fromJson(object).lowStockEnabled;
  };
  EXPECT_TRUE(lowStock(Json("TRUE")));
  EXPECT_FALSE(lowStock(Json("yes")));
  EXPECT_TRUE(lowStock(Json()));
  EXPECT_FALSE(lowStock(Json(false)));
}

TEST(SettingsFormsTest, BackupLineCountsTheQueue) {
  // Three different counts make a swapped pair visible in the line. Without a summary the line
  // asks the user to load the status instead of showing zeros.
  LocalSyncSummary summary;
  summary.pendingCount = 3;
  summary.failedCount = 1;
  summary.syncedCount = 12;
  EXPECT_EQ(syncSummaryLine(summary), QStringLiteral("Pending 3, issues 1, backed up 12."));
  EXPECT_EQ(syncSummaryLine(std::nullopt),
            QStringLiteral("Load backup status before opening the backup center."));
}

// A logo path typed by hand is read for a preview or the invoice document only when it
// passes the picker's checks; an address is never read as a file.
TEST(SettingsFormsTest, HandTypedImagePathsPassTheImageChecksBeforeReading) {
  QTemporaryDir dir;
  // The file closes when the helper returns, so its bytes are on disk before a check reads the
  // path.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
  const QString good = write("logo.png", png);
  const QString text = write("notes.png", QByteArray("not an image at all"));
  // Starts with the same bytes as the accepted file but is 16 bytes over the limit, so only its
  // size can cause the refusal.
  const QString large = write("big.png", png + QByteArray(image_assets::kMaxImageBytes, '\0'));
  EXPECT_TRUE(image_assets::readCheckedLocalImage(good).has_value());
  EXPECT_TRUE(
      image_assets::readCheckedLocalImage(QStringLiteral("  ") + good + QStringLiteral(" ")).has_value());
  for (const QString& refused : {text, large, dir.path(), dir.filePath(QStringLiteral("missing.png")),
                                 QStringLiteral("/etc/passwd"), QStringLiteral("file://") + good, QString()})
    EXPECT_FALSE(image_assets::readCheckedLocalImage(refused).has_value()) << refused.toStdString();
  // Only the https form counts as fetchable; http, ftp and a plain local path do not.
  EXPECT_TRUE(image_assets::isFetchableImageAddress(QStringLiteral("https://127.0.0.1/logo.png")));
  EXPECT_FALSE(image_assets::isFetchableImageAddress(QStringLiteral("http://127.0.0.1/logo.png")));
  EXPECT_FALSE(image_assets::isFetchableImageAddress(QStringLiteral("ftp://127.0.0.1/logo.png")));
  EXPECT_FALSE(image_assets::isFetchableImageAddress(good));
}
