/*
 * Converts the device, business, hardware and cloud session settings to and from JSON, and derives
 * changed copies of them. Each type has one table that pairs a key with a member and a reader, and
 * both directions run through that table. Hardware and session input is first tested for being
 * empty, in which case the table is skipped and the defaults are returned; device and business
 * input goes straight to the table. The methods that derive a copy work on a new value and leave
 * their source unchanged.
 */
#include "core/offline/local_profiles.h"

#include "core/offline/record_codec.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/support/app_config.h"

using codec::field;
using Json = ::Json;

namespace {

const codec::RecordCodec<LocalDeviceProfile>& deviceCodec() {
  using R = LocalDeviceProfile;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The language guards this first construction against concurrent callers.
  static const codec::RecordCodec<R> instance{
      field("deviceId", &R::deviceId, codec::text()),
      field("counterCode", &R::counterCode, codec::text(QStringLiteral("A1"))),
      field("createdAt", &R::createdAt, codec::date()),
  };
  return instance;
}

const codec::RecordCodec<LocalBusinessProfile>& businessCodec() {
  using R = LocalBusinessProfile;
  static const codec::RecordCodec<R> instance{
      field("businessType", &R::businessType,
            [](const Json& value) { return businessTypeFromName(json::readText(value)); }),
      field("categoryLabel", &R::categoryLabel, codec::text()),
      field("template", &R::businessTemplate,
            [](const Json& value) { return businessTemplateFromName(json::readText(value)); }),
      field("businessName", &R::businessName, codec::text()),
      field("ownerName", &R::ownerName, codec::text()),
      field("phone", &R::phone, codec::nullableString()),
      field("email", &R::email, codec::nullableString()),
      field("gstNumber", &R::gstNumber, codec::nullableString()),
      field("address", &R::address, codec::nullableString()),
      field("city", &R::city, codec::nullableString()),
      field("state", &R::state, codec::nullableString()),
      field("pincode", &R::pincode, codec::nullableString()),
      field("upiId", &R::upiId, codec::nullableString()),
      field("logoUrl", &R::logoUrl, codec::nullableString()),
      field("signatureUrl", &R::signatureUrl, codec::nullableString()),
      field("enabledPaymentMethods", &R::enabledPaymentMethods,
            [](const Json& value) { return json::readPaymentMethods(value); }),
      field("defaultPaymentMethod", &R::defaultPaymentMethod,
            [](const Json& value) {
              // A value that is not a string is swapped for "cash" before the lookup, so a stored
              // number gives cash whatever readText would make of it.
              return json::readPaymentMethod(value.is_string() ? value : Json("cash"));
            }),
      field("autoReminderEnabled", &R::autoReminderEnabled, codec::boolean()),
      field("reminderAfterDays", &R::reminderAfterDays,
            [](const Json& value) {
              const qint64 days = json::readInt(value);
              // Zero counts as no setting and becomes 15, the same number as the member's
              // initialiser. A stored 0 therefore reads as 15, while 7 stays 7.
              return days == 0 ? qint64(15) : days;
            }),
      field("reminderTemplate", &R::reminderTemplate, codec::nullableString()),
      field("preferredLanguage", &R::preferredLanguage, codec::text(QStringLiteral("en"))),
  };
  return instance;
}

// The fallback texts repeat the member initialisers of the struct. An empty object takes
// defaults() and a partly filled one is read here, so change both places together or the two paths
// give different settings.
const codec::RecordCodec<LocalHardwareProfile>& hardwareCodec() {
  using R = LocalHardwareProfile;
  static const codec::RecordCodec<R> instance{
      field("printerEnabled", &R::printerEnabled, codec::boolean()),
      field("printerConnection", &R::printerConnection, codec::text(QStringLiteral("simulator"))),
      field("printerName", &R::printerName, codec::text()),
      field("printerAddress", &R::printerAddress, codec::text()),
      field("paperWidthChars", &R::paperWidthChars,
            [](const Json& value) {
              // A width of 20 becomes 32, 42 stays, and 80 becomes 48. The template argument is
              // needed because the limits are int and the value is qint64. The lambda returns by
              // value, so the reference that clamp gives does not outlive its temporaries.
              return std::clamp<qint64>(json::readInt(value), R::kMinPaperWidth, R::kMaxPaperWidth);
            }),
      field("scannerMode", &R::scannerMode, codec::text(QStringLiteral("keyboardWedge"))),
      field("autoPrintAfterInvoice", &R::autoPrintAfterInvoice, codec::boolean()),
      field("updatedAt", &R::updatedAt, codec::date()),
  };
  return instance;
}

// The cookie is an ordinary row, so toJson writes whatever the session holds. A copy meant for
// storage needs its cookie blanked before that call.
const codec::RecordCodec<LocalCloudSession>& sessionCodec() {
  using R = LocalCloudSession;
  static const codec::RecordCodec<R> instance{
      field("baseUrl", &R::baseUrl,
            [](const Json& value) { return json::readText(value, AppConfig::defaultCloudBaseUrl()); }),
      field("tenantId", &R::tenantId, codec::text()),
      field("userId", &R::userId, codec::text()),
      field("role", &R::role, codec::text()),
      field("authCookie", &R::authCookie, codec::text()),
      field("isConnected", &R::isConnected, codec::boolean()),
      field("lastSyncedAt", &R::lastSyncedAt, codec::nullableDate()),
      field("lastPulledAt", &R::lastPulledAt, codec::nullableDate()),
      field("offlineAuthExpiresAt", &R::offlineAuthExpiresAt, codec::nullableDate()),
      field("lastErrorMessage", &R::lastErrorMessage, codec::nullableString()),
      field("updatedAt", &R::updatedAt, codec::date()),
  };
  return instance;
}

// Null, arrays and plain values count as empty too. The type is tested first because a filled
// array is not empty() and would otherwise go on to the codec.
bool isEmptyObject(const Json& object) { return !object.is_object() || object.empty(); }

}  // namespace

Json LocalDeviceProfile::toJson() const { return deviceCodec().toJson(*this); }
LocalDeviceProfile LocalDeviceProfile::fromJson(const Json& object) { return deviceCodec().fromJson(object); }

LocalBusinessProfile LocalBusinessProfile::copyWith(const QString& language) const {
  LocalBusinessProfile copy = *this;
  copy.preferredLanguage = language;
  return copy;
}

// Members not set here keep their initialisers: all four payment methods enabled, cash as default,
// reminders off at 15 days, and "en". A new onboarding answer needs its own line or it is lost.
LocalBusinessProfile LocalBusinessProfile::fromOnboarding(const OnboardingProfile& profile) {
  LocalBusinessProfile business;
  business.businessType = profile.businessType;
  business.categoryLabel = profile.categoryLabel;
  business.businessTemplate = profile.businessTemplate;
  business.businessName = profile.businessName;
  business.ownerName = profile.ownerName;
  business.phone = profile.phone;
  business.email = profile.email;
  business.city = profile.city;
  business.state = profile.state;
  return business;
}

Json LocalBusinessProfile::toJson() const { return businessCodec().toJson(*this); }
LocalBusinessProfile LocalBusinessProfile::fromJson(const Json& object) {
  return businessCodec().fromJson(object);
}

Json LocalHardwareProfile::toJson() const { return hardwareCodec().toJson(*this); }
LocalHardwareProfile LocalHardwareProfile::fromJson(const Json& object) {
  return isEmptyObject(object) ? defaults() : hardwareCodec().fromJson(object);
}

LocalCloudSession LocalCloudSession::defaults() {
  LocalCloudSession session;
  // The member has no initialiser, so a session built without this call has an empty address.
  session.baseUrl = AppConfig::defaultCloudBaseUrl();
  return session;
}

LocalCloudSession LocalCloudSession::disconnected(const DateTime& now) const {
  // Starts from a blank session, not from a copy, so the tenant, user, role, cookie, connected
  // flag and error fall back to empty. A member added later is dropped on disconnect unless it is
  // carried over here.
  LocalCloudSession session;
  session.baseUrl = baseUrl;
  session.lastSyncedAt = lastSyncedAt;
  session.lastPulledAt = lastPulledAt;
  session.offlineAuthExpiresAt = offlineAuthExpiresAt;
  session.updatedAt = now;
  return session;
}

LocalCloudSession LocalCloudSession::copyWith(const Changes& changes) const {
  // Also starts blank, so each member must be assigned below; a new one needs a line here and an
  // entry in Changes to survive a copy.
  LocalCloudSession copy;
  copy.baseUrl = changes.baseUrl.value_or(baseUrl);
  copy.tenantId = changes.tenantId.value_or(tenantId);
  copy.userId = changes.userId.value_or(userId);
  copy.role = changes.role.value_or(role);
  copy.authCookie = changes.authCookie.value_or(authCookie);
  copy.isConnected = changes.isConnected.value_or(isConnected);
  // The conditional keeps the result optional, so an old time that is absent stays absent. An
  // empty change means "keep", so a time can be replaced this way but not cleared.
  copy.lastSyncedAt = changes.lastSyncedAt ? changes.lastSyncedAt : lastSyncedAt;
  copy.lastPulledAt = changes.lastPulledAt ? changes.lastPulledAt : lastPulledAt;
  copy.offlineAuthExpiresAt =
      changes.offlineAuthExpiresAt ? changes.offlineAuthExpiresAt : offlineAuthExpiresAt;
  copy.lastErrorMessage = changes.lastErrorMessage;
  copy.updatedAt = changes.updatedAt.value_or(updatedAt);
  return copy;
}

Json LocalCloudSession::toJson() const { return sessionCodec().toJson(*this); }
LocalCloudSession LocalCloudSession::fromJson(const Json& object) {
  return isEmptyObject(object) ? defaults() : sessionCodec().fromJson(object);
}
