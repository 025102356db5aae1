#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/cloud/local_sync_summary.h"
#include "core/offline/local_profiles.h"
#include "core/offline/usecases/update_business_profile_use_case.h"
#include "core/onboarding/onboarding_profile.h"

// The plain form states of the settings pages: what they fill from the stored business
// profile, what they hand back to the facade, and their small rules. No widgets here.
namespace settings_forms {

inline const QString kDefaultReminderTemplate = QStringLiteral(
    "Hi {customerName}, your payment of {amount} is pending at {businessName}. Please pay when possible.");

// The 28 states, then the 8 union territories, as the dropdown offers them.
const QStringList& indianStates();
// The stored state as one of indianStates(): matched in any letter case or by its usual
// two-letter code (MH, KA, DL, ...). A stored text that matches nothing is kept as it
// stands (trimmed), so a save without a new choice does not erase it; empty stays empty.
QString normalizeIndianState(const QString& stored);
// The dropdown's options for a selection: indianStates(), plus the kept unmatched value.
QStringList stateOptions(const QString& selected);

struct ProfileCompletion {
  int percent = 0;
  QStringList missing;  // labels, in item order
  int completed() const { return 6 - static_cast<int>(missing.size()); }
};
inline const QStringList kCompletionItems{
    QStringLiteral("Business name"),          QStringLiteral("Owner name"),
    QStringLiteral("Contact phone or email"), QStringLiteral("Address"),
    QStringLiteral("City and state"),         QStringLiteral("Pincode")};
ProfileCompletion profileCompletion(const std::optional<LocalBusinessProfile>& business,
                                    const OnboardingProfile& onboarding);

// Every argument of a profile save taken from the profile as loaded (absent texts empty).
UpdateBusinessProfileInput inputFromProfile(const LocalBusinessProfile& profile);

// The business page's form: the visible fields and the values it sends back unchanged.
struct BusinessSettingsForm {
  QString businessName, ownerName, phone, email, gstNumber, address, city, pincode;
  QString state;
  // Kept and echoed back.
  QString upiId, logoUrl, signatureUrl, reminderTemplate;
  bool autoReminderEnabled = false;
  qint64 reminderAfterDays = 15;
  QList<LocalPaymentMethod> enabledPaymentMethods = allPaymentMethods();
  LocalPaymentMethod defaultPaymentMethod = LocalPaymentMethod::cash;
  QString preferredLanguage = QStringLiteral("en");

  static BusinessSettingsForm filledFrom(const LocalBusinessProfile& profile);
  UpdateBusinessProfileInput toInput() const;
};

// The accepted payment methods: always one at least, always in the order cash, UPI,
// card, credit once toggled.
struct PaymentMethodsForm {
  QList<LocalPaymentMethod> enabled = allPaymentMethods();
  LocalPaymentMethod defaultMethod = LocalPaymentMethod::cash;

  static PaymentMethodsForm filledFrom(const LocalBusinessProfile& profile);
  void toggle(LocalPaymentMethod method, bool on);
  // A method not enabled is added at the end of the list.
  void setDefault(LocalPaymentMethod method);
  // The default when enabled, else the first enabled method.
  LocalPaymentMethod shownDefault() const;
};
QString paymentMethodLabel(LocalPaymentMethod method);

struct ReminderForm {
  bool enabled = false;
  qint64 days = 15;
  QString templateText = kDefaultReminderTemplate;

  static ReminderForm filledFrom(const LocalBusinessProfile& profile);
  UpdateBusinessProfileInput toInput(const LocalBusinessProfile& loaded) const;
};

// A quiet-hours time text read leniently: parts split at ":", unreadable parts 0, the
// hour clamped to 0..23 and the minute to 0..59.
struct ClockTime {
  int hour = 0;
  int minute = 0;
  friend bool operator==(const ClockTime&, const ClockTime&) = default;
};
ClockTime parseTime(const QString& text);
QString formatTime(ClockTime time);

// The backup tile's line; the waiting sentence while no summary is there.
QString syncSummaryLine(const std::optional<LocalSyncSummary>& summary);

}  // namespace settings_forms
