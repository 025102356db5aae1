/*
 * Checks the four profiles that the offline store keeps beside its lists: hardware, business,
 * device and cloud session. Each is read field by field, so one bad or missing value falls back to
 * its own default and leaves the others alone. The tests also pin what is written back, namely key
 * order, nulls and the form of times. The session tests then cover its two ways of changing,
 * copyWith and disconnected, which differ in what they keep.
 */
#include <gtest/gtest.h>

#include "core/offline/local_profiles.h"
#include "core/support/app_config.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

// The keys come out in the object's own order, so comparing the list checks their order as well as
// their presence.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
  return keys;
}

// Widths are held between 32 and 48, so 20 becomes 32 and 60 becomes 48, while 48 itself passes.
// The text "40" reads as an integer, but 40.0 is a real number and isn't accepted as one. It
// therefore gives the default 32, although 40 would lie within the range.
TEST(HardwareProfile, PaperWidthIsClampedAfterTheIntegerRead) {
  struct Case {
    const char* json;
    qint64 width;
  };
  const Case cases[] = {{R"({"paperWidthChars":20})", 32},   {R"({"paperWidthChars":60})", 48},
                        {R"({"paperWidthChars":"40"})", 40}, {R"({"paperWidthChars":40.0})", 32},
                        {R"({"paperWidthChars":48})", 48},   {R"({"printerName":"x"})", 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(LocalHardwareProfile::fromJson(parse(c.json)).paperWidthChars, c.width) << c.json;
  }
}

TEST(HardwareProfile, EmptyObjectIsTheDefaultsAndOneEntryReadsFieldByField) {
  EXPECT_EQ(LocalHardwareProfile::fromJson(Json::object()), LocalHardwareProfile::defaults());
  // An array holds no fields, so it reads like an empty object and doesn't fail.
  EXPECT_EQ(LocalHardwareProfile::fromJson(parse("[]")), LocalHardwareProfile::defaults());
  // The flag is given as text in capitals and still reads as true. The checks after it show that
  // one known entry doesn't disturb the defaults of the rest.
  const auto profile = LocalHardwareProfile::fromJson(parse(R"({"printerEnabled":"TRUE"})"));
  EXPECT_TRUE(profile.printerEnabled);
  EXPECT_EQ(profile.printerConnection, QStringLiteral("simulator"));
  EXPECT_EQ(profile.paperWidthChars, 32);
  EXPECT_EQ(profile.scannerMode, QStringLiteral("keyboardWedge"));
  EXPECT_FALSE(profile.autoPrintAfterInvoice);
  EXPECT_EQ(profile.updatedAt, DateTime::epoch());
}

// For the reminder days, 0 counts as not set and gives 15, as do an absent value and "abc". A
// negative number is kept, so -3 stays -3 and code that uses the days can meet it.
TEST(BusinessProfile, LenientReads) {
  const QList<LocalPaymentMethod> all = allPaymentMethods();
  struct DaysCase {
    const char* json;
    qint64 days;
  };
  for (const DaysCase& c :
       {DaysCase{"{}", 15}, DaysCase{R"({"reminderAfterDays":"abc"})", 15},
        DaysCase{R"({"reminderAfterDays":0})", 15}, DaysCase{R"({"reminderAfterDays":"7"})", 7},
        DaysCase{R"({"reminderAfterDays":-3})", -3}}) {
    EXPECT_EQ(LocalBusinessProfile::fromJson(parse(c.json)).reminderAfterDays, c.days) << c.json;
  }
  const auto empty = LocalBusinessProfile::fromJson(Json::object());
  EXPECT_EQ(empty.preferredLanguage, QStringLiteral("en"));
  EXPECT_EQ(empty.enabledPaymentMethods, all);
  EXPECT_EQ(empty.businessType, BusinessType::other);
  EXPECT_EQ(empty.businessTemplate, BusinessTemplate::customOther);
  // An empty phone reads as absent here. The onboarding record differs, as it keeps an empty email
  // as a given text.
  EXPECT_EQ(LocalBusinessProfile::fromJson(parse(R"({"phone":""})")).phone, std::nullopt);
  // A single text isn't taken as a list of one method. The whole value is set aside and the full
  // list applies, as it does when the key is absent.
  EXPECT_EQ(
      LocalBusinessProfile::fromJson(parse(R"({"enabledPaymentMethods":"cash"})")).enabledPaymentMethods,
      all);
  EXPECT_EQ(LocalBusinessProfile::fromJson(parse(R"({"defaultPaymentMethod":"card"})")).defaultPaymentMethod,
            LocalPaymentMethod::card);
  // A number isn't used as an index into the methods, so 2 gives the default, cash.
  EXPECT_EQ(LocalBusinessProfile::fromJson(parse(R"({"defaultPaymentMethod":2})")).defaultPaymentMethod,
            LocalPaymentMethod::cash);
  EXPECT_EQ(
      LocalBusinessProfile::fromJson(parse(R"({"template":7,"businessType":"Retail"})")).businessTemplate,
      BusinessTemplate::customOther);
}

TEST(BusinessProfile, RoundTripKeepsKeyOrderAndValues) {
  LocalBusinessProfile profile;
  profile.businessType = BusinessType::retail;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessTemplate = BusinessTemplate::groceryKirana;
  profile.businessName = QStringLiteral("Sharma Stores");
  profile.ownerName = QStringLiteral("Ravi Sharma");
  profile.phone = QStringLiteral("9876543210");
  profile.gstNumber = QStringLiteral("27ABCDE1234F1Z5");
  // upi is placed before cash on purpose: the written array must keep this order, which a stored
  // set or a sort could lose.
  profile.enabledPaymentMethods = {LocalPaymentMethod::upi, LocalPaymentMethod::cash};
  profile.defaultPaymentMethod = LocalPaymentMethod::upi;
  profile.autoReminderEnabled = true;
  profile.reminderAfterDays = 7;
  profile.preferredLanguage = QStringLiteral("hi");
  const Json json = profile.toJson();
  // All 21 keys are written, including those of unset fields. The null check on email below
  // therefore shows a key that is present with a null value, unlike the onboarding record, which
  // leaves absent contacts out.
  EXPECT_EQ(keysOf(json), QStringList({"businessType",
                                       "categoryLabel",
                                       "template",
                                       "businessName",
                                       "ownerName",
                                       "phone",
                                       "email",
                                       "gstNumber",
                                       "address",
                                       "city",
                                       "state",
                                       "pincode",
                                       "upiId",
                                       "logoUrl",
                                       "signatureUrl",
                                       "enabledPaymentMethods",
                                       "defaultPaymentMethod",
                                       "autoReminderEnabled",
                                       "reminderAfterDays",
                                       "reminderTemplate",
                                       "preferredLanguage"}));
  EXPECT_TRUE(json["email"].is_null());
  EXPECT_TRUE(json["reminderAfterDays"].is_number_integer());
  EXPECT_EQ(json["enabledPaymentMethods"], Json::parse(R"(["upi","cash"])"));
  EXPECT_EQ(LocalBusinessProfile::fromJson(json), profile);
  // This copyWith takes the language as its argument and leaves the business name as it was.
  EXPECT_EQ(profile.copyWith(QStringLiteral("gu")).preferredLanguage, QStringLiteral("gu"));
  EXPECT_EQ(profile.copyWith(QStringLiteral("gu")).businessName, profile.businessName);
}

// A text that isn't a date and a plain number both give the epoch, so the number isn't read as
// seconds since 1970. The epoch is midnight UTC but is written in local time without an offset.
// The expected 05:30 therefore holds just where the process runs in a zone 5 hours 30 minutes
// ahead of UTC.
TEST(DeviceProfile, BadCreationTimeReadsTheEpochWrittenInLocalTime) {
  for (const char* text : {R"({"createdAt":"yesterday"})", R"({"createdAt":1714558830})"}) {
    const auto profile = LocalDeviceProfile::fromJson(parse(text));
    EXPECT_EQ(profile.createdAt, DateTime::epoch());
    EXPECT_EQ(profile.counterCode, QStringLiteral("A1"));
    EXPECT_EQ(profile.toJson()["createdAt"], "1970-01-01T05:30:00.000");
  }
}

TEST(CloudSession, DefaultsAndFieldByFieldReads) {
  EXPECT_EQ(LocalCloudSession::fromJson(Json::object()), LocalCloudSession::defaults());
  EXPECT_EQ(LocalCloudSession::defaults().baseUrl, AppConfig::defaultCloudBaseUrl());
  // A session holding a single entry must still get the default address, which shows that the
  // defaults apply per field and not just to an empty object.
  const auto session = LocalCloudSession::fromJson(parse(R"({"authCookie":""})"));
  EXPECT_EQ(session.baseUrl, AppConfig::defaultCloudBaseUrl());
  EXPECT_FALSE(session.isConnected);
  EXPECT_EQ(session.updatedAt, DateTime::epoch());
  // The trailing Z marks the time as UTC. That mark must survive reading and writing, or the same
  // digits would later be taken as local time and shift by the zone's offset.
  const auto utc = LocalCloudSession::fromJson(parse(R"({"lastPulledAt":"2024-05-01T10:00:00.000Z"})"));
  ASSERT_TRUE(utc.lastPulledAt.has_value());
  EXPECT_TRUE(utc.lastPulledAt->isUtc());
  EXPECT_EQ(utc.toJson()["lastPulledAt"], "2024-05-01T10:00:00.000Z");
}

// The error is the exception among the fields: leaving it out of the arguments clears it, while an
// omitted userId stays. A caller that wants to keep the message has to pass it again, as the
// second copy does.
TEST(CloudSession, CopyWithDropsTheErrorUnlessGiven) {
  LocalCloudSession session = LocalCloudSession::defaults();
  session.userId = QStringLiteral("u1");
  session.lastErrorMessage = QStringLiteral("Bad state: Cloud sync failed.");
  const DateTime synced = DateTime::local(2024, 5, 1, 9, 0);
  const auto copy = session.copyWith({.lastSyncedAt = synced});
  EXPECT_EQ(copy.lastSyncedAt, synced);
  EXPECT_EQ(copy.userId, QStringLiteral("u1"));
  EXPECT_EQ(copy.lastErrorMessage, std::nullopt);
  const auto kept = session.copyWith({.isConnected = true, .lastErrorMessage = session.lastErrorMessage});
  EXPECT_EQ(kept.lastErrorMessage, session.lastErrorMessage);
  EXPECT_TRUE(kept.isConnected);
}

TEST(CloudSession, DisconnectedKeepsTheCloudAndItsTimes) {
  LocalCloudSession session;
  session.baseUrl = QStringLiteral("http://127.0.0.1:1");
  session.tenantId = QStringLiteral("t");
  session.userId = QStringLiteral("u");
  session.role = QStringLiteral("owner");
  session.authCookie = QStringLiteral("sid=1");
  session.isConnected = true;
  session.lastSyncedAt = DateTime::local(2024, 1, 1);
  session.lastPulledAt = DateTime::utc(2024, 1, 2);
  session.offlineAuthExpiresAt = DateTime::local(2024, 2, 1);
  session.lastErrorMessage = QStringLiteral("x");
  const DateTime now = DateTime::local(2024, 3, 1, 12, 0);
  const auto dropped = session.disconnected(now);
  // Starting from a fresh session means that the tenant, user, role, cookie, connected flag and
  // error message must be back at their defaults. The address, the two sync times and the offline
  // expiry are copied over, and updatedAt takes the time passed to disconnected.
  LocalCloudSession expected;
  expected.baseUrl = session.baseUrl;
  expected.lastSyncedAt = session.lastSyncedAt;
  expected.lastPulledAt = session.lastPulledAt;
  expected.offlineAuthExpiresAt = session.offlineAuthExpiresAt;
  expected.updatedAt = now;
  EXPECT_EQ(dropped, expected);
}

}  // namespace
