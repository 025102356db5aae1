#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/business/business_template.h"
#include "core/offline/local_enums.h"
#include "core/values/date_time.h"
#include "core/values/json.h"

struct OnboardingProfile;

// The counter (installation) that writes the data. Made once when a business is seeded.
struct LocalDeviceProfile {
  QString deviceId;
  QString counterCode = QStringLiteral("A1");
  DateTime createdAt;

  Json toJson() const;
  static LocalDeviceProfile fromJson(const Json& object);
  friend bool operator==(const LocalDeviceProfile&, const LocalDeviceProfile&) = default;
};

// The business and its settings.
struct LocalBusinessProfile {
  BusinessType businessType = BusinessType::other;
  QString categoryLabel;
  BusinessTemplate businessTemplate = BusinessTemplate::customOther;  // JSON key "template"
  QString businessName;
  QString ownerName;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> gstNumber;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> state;
  std::optional<QString> pincode;
  std::optional<QString> upiId;
  std::optional<QString> logoUrl;
  std::optional<QString> signatureUrl;
  QList<LocalPaymentMethod> enabledPaymentMethods = allPaymentMethods();
  LocalPaymentMethod defaultPaymentMethod = LocalPaymentMethod::cash;
  bool autoReminderEnabled = false;
  qint64 reminderAfterDays = 15;
  std::optional<QString> reminderTemplate;
  QString preferredLanguage = QStringLiteral("en");

  // The same profile with another language code.
  LocalBusinessProfile copyWith(const QString& preferredLanguage) const;
  // The profile of a new business made from the onboarding answers.
  static LocalBusinessProfile fromOnboarding(const OnboardingProfile& profile);

  Json toJson() const;
  static LocalBusinessProfile fromJson(const Json& object);
  friend bool operator==(const LocalBusinessProfile&, const LocalBusinessProfile&) = default;
};

// The receipt printer and barcode scanner setup.
struct LocalHardwareProfile {
  static constexpr int kMinPaperWidth = 32;
  static constexpr int kMaxPaperWidth = 48;

  bool printerEnabled = false;
  QString printerConnection = QStringLiteral("simulator");
  QString printerName;
  QString printerAddress;
  qint64 paperWidthChars = kMinPaperWidth;
  QString scannerMode = QStringLiteral("keyboardWedge");
  bool autoPrintAfterInvoice = false;
  DateTime updatedAt;

  static LocalHardwareProfile defaults() { return {}; }

  Json toJson() const;
  // An empty object gives the defaults; the paper width is clamped to 32..48.
  static LocalHardwareProfile fromJson(const Json& object);
  friend bool operator==(const LocalHardwareProfile&, const LocalHardwareProfile&) = default;
};

// The counter's link to the cloud account. The cookie is blank in every stored copy;
// the live value sits in secure storage.
struct LocalCloudSession {
  QString baseUrl;
  QString tenantId;
  QString userId;
  QString role;
  QString authCookie;
  bool isConnected = false;
  std::optional<DateTime> lastSyncedAt;
  std::optional<DateTime> lastPulledAt;
  std::optional<DateTime> offlineAuthExpiresAt;
  std::optional<QString> lastErrorMessage;
  DateTime updatedAt;

  // The default cloud base address, nothing else, updated at the epoch.
  static LocalCloudSession defaults();

  // The same cloud with the login dropped (times kept, no error, updated now).
  LocalCloudSession disconnected(const DateTime& now) const;

  // Given fields replace the old ones, others are kept, except the error message,
  // which always takes the argument: a copy made without one has none.
  struct Changes {
    std::optional<QString> baseUrl;
    std::optional<QString> tenantId;
    std::optional<QString> userId;
    std::optional<QString> role;
    std::optional<QString> authCookie;
    std::optional<bool> isConnected;
    std::optional<DateTime> lastSyncedAt;
    std::optional<DateTime> lastPulledAt;
    std::optional<DateTime> offlineAuthExpiresAt;
    std::optional<QString> lastErrorMessage;
    std::optional<DateTime> updatedAt;
  };
  LocalCloudSession copyWith(const Changes& changes) const;

  Json toJson() const;
  // An empty object gives the defaults; a missing base address takes the default one.
  static LocalCloudSession fromJson(const Json& object);
  friend bool operator==(const LocalCloudSession&, const LocalCloudSession&) = default;
};
