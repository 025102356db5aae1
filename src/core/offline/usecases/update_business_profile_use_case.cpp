/*
 * Turns the raw settings texts into a clean profile and one queued change. Cleaning runs first,
 * validation then works on the cleaned values and may still adjust the default payment method, and
 * only then is the payload built, so the saved profile and the queued one agree. Blank optional
 * texts become absent during cleaning, which is why the checks let absent fields through. A failed
 * check throws before a new state or queue item exists.
 */
#include "core/offline/usecases/update_business_profile_use_case.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/offline/offline_helpers.h"
#include "core/support/text_routines.h"
#include "core/values/state_error.h"

namespace {

// Only letters may follow the @, so an id with a digit or a dot there is refused.
const QRegularExpression& upiIdPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{2,256}@[A-Za-z]{2,64}$"));
  return pattern;
}

// Matches exactly 15 characters and capitals only; cleanedProfile upper-cases the number
// beforehand, so lower-case input still passes.
const QRegularExpression& gstNumberPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
  return pattern;
}

std::optional<QString> nullIfBlank(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Compares with '0' to '9' directly because QChar::isDigit would also accept digits of other
// scripts.
bool isSixDigitPincode(const QString& pincode) {
  return pincode.size() == 6 && std::all_of(pincode.cbegin(), pincode.cend(), [](QChar c) {
           return c >= QLatin1Char('0') && c <= QLatin1Char('9');
         });
}

// Keeps the first occurrence and the given order: upi, cash, upi becomes upi, cash. The order
// matters because validate falls back to the first method.
QList<LocalPaymentMethod> withoutDuplicates(const QList<LocalPaymentMethod>& methods) {
  QList<LocalPaymentMethod> unique;
  for (LocalPaymentMethod method : methods) {
    if (!unique.contains(method)) unique.append(method);
  }
  return unique;
}

void check(bool valid, const char* message) {
  if (!valid) throw StateError(QString::fromUtf8(message));
}

// The cleaned profile; the fields this save cannot change come from the current one.
LocalBusinessProfile cleanedProfile(const UpdateBusinessProfileInput& input,
                                    const LocalBusinessProfile& current) {
  LocalBusinessProfile profile;
  // The profile starts from defaults, not from a copy of the current one, so a field that is not
  // assigned in this function loses its saved value on every save. A new profile field needs a
  // line here.
  profile.businessType = current.businessType;
  profile.categoryLabel = current.categoryLabel;
  profile.businessTemplate = current.businessTemplate;
  profile.businessName = input.businessName.trimmed();
  profile.ownerName = input.ownerName.trimmed();
  profile.phone = nullIfBlank(input.phone);
  profile.email = nullIfBlank(input.email);
  profile.gstNumber = nullIfBlank(input.gstNumber.trimmed().toUpper());
  profile.address = nullIfBlank(input.address);
  profile.city = nullIfBlank(input.city);
  profile.state = nullIfBlank(input.state);
  profile.pincode = nullIfBlank(input.pincode);
  profile.upiId = nullIfBlank(input.upiId);
  profile.logoUrl = nullIfBlank(input.logoUrl);
  profile.signatureUrl = nullIfBlank(input.signatureUrl);
  profile.enabledPaymentMethods = withoutDuplicates(input.enabledPaymentMethods);
  profile.defaultPaymentMethod = input.defaultPaymentMethod;
  profile.autoReminderEnabled = input.autoReminderEnabled;
  profile.reminderAfterDays = input.reminderAfterDays;
  profile.reminderTemplate = nullIfBlank(input.reminderTemplate);
  profile.preferredLanguage = normalizeLanguageCode(input.preferredLanguage);
  return profile;
}

// Takes the profile by non-const reference because it can replace the default payment method. The
// order of the checks decides which message the user sees when several fields are wrong.
void validate(LocalBusinessProfile& profile) {
  check(profile.businessName.size() >= 2 && profile.ownerName.size() >= 2,
        "Enter business name and owner name.");
  // Counts characters of the trimmed text, not digits, so spaces and signs inside the number count
  // towards the 6.
  check(!profile.phone || profile.phone->size() >= 6, "Enter a valid business phone.");
  check(!profile.email || profile.email->contains(QLatin1Char('@')), "Enter a valid business email.");
  check(!profile.gstNumber || gstNumberPattern().match(*profile.gstNumber).hasMatch(),
        "Enter a valid GST number.");
  check(!profile.pincode || isSixDigitPincode(*profile.pincode), "Enter a valid 6 digit pincode.");
  check(!profile.upiId || upiIdPattern().match(*profile.upiId).hasMatch(),
        "Enter a valid UPI ID, for example shop@upi.");
  check(!profile.enabledPaymentMethods.isEmpty(), "Enable at least one payment method.");
  // A default that is no longer enabled is replaced, not refused: with upi and cash enabled and
  // credit as the default, upi becomes the default. The check for an empty list must come before
  // this, since first() needs an element.
  if (!profile.enabledPaymentMethods.contains(profile.defaultPaymentMethod)) {
    profile.defaultPaymentMethod = profile.enabledPaymentMethods.first();
  }
  const qint64 days = profile.reminderAfterDays;
  check(days == 7 || days == 15 || days == 30, "Reminder days must be 7, 15, or 30.");
}

// The optional texts of the payload, in the order the cloud receives them.
using OptionalText = std::optional<QString> LocalBusinessProfile::*;
// Pairs each payload key with a pointer to its profile member, so another optional text needs only
// one more entry. The reminder template is optional too but is written separately in
// profilePayload, next to the other reminder settings.
constexpr std::pair<const char*, OptionalText> optionalTextFields[] = {
    {"phone", &LocalBusinessProfile::phone},         {"email", &LocalBusinessProfile::email},
    {"gstNumber", &LocalBusinessProfile::gstNumber}, {"address", &LocalBusinessProfile::address},
    {"city", &LocalBusinessProfile::city},           {"state", &LocalBusinessProfile::state},
    {"pincode", &LocalBusinessProfile::pincode},     {"upiId", &LocalBusinessProfile::upiId},
    {"logoUrl", &LocalBusinessProfile::logoUrl},     {"signatureUrl", &LocalBusinessProfile::signatureUrl},
};

Json profilePayload(const LocalBusinessProfile& p) {
  Json methods = Json::array();
  for (LocalPaymentMethod method : p.enabledPaymentMethods)
    methods.push_back(json::fromText(enumName(method)));
  Json payload = Json::object();
  payload["businessName"] = json::fromText(p.businessName);
  payload["ownerName"] = json::fromText(p.ownerName);
  // Absent texts get their key as well, so the payload has the same set of keys on every save.
  for (const auto& [key, member] : optionalTextFields) payload[key] = json::fromOptionalText(p.*member);
  payload["enabledPaymentMethods"] = std::move(methods);
  payload["defaultPaymentMethod"] = json::fromText(enumName(p.defaultPaymentMethod));
  payload["autoReminderEnabled"] = p.autoReminderEnabled;
  payload["reminderAfterDays"] = p.reminderAfterDays;
  payload["reminderTemplate"] = json::fromOptionalText(p.reminderTemplate);
  payload["preferredLanguage"] = json::fromText(p.preferredLanguage);
  return payload;
}

}  // namespace

SettingsMutation UpdateBusinessProfileUseCase::execute(const UpdateBusinessProfileInput& input,
                                                       const OfflineDatabaseState& current) const {
  LocalBusinessProfile profile = cleanedProfile(input, current.businessProfile);
  // Has to run before the payload is built, or the queue item could carry a default method that
  // the saved profile no longer has.
  validate(profile);
  const DateTime now = clock_.now().toLocal();
  const QString entityId =
      offlineId(QStringLiteral("business-profile-") + current.deviceProfile.deviceId, now);
  // The payload is made while `profile` is still whole; the return below moves it into the new
  // state.
  LocalSyncQueueItem item = syncQueueItem(current.deviceProfile, entityId, now,
                                          QStringLiteral("update_business_profile"), profilePayload(profile));
  return settingsMutation(current, std::move(profile), std::move(item));
}
