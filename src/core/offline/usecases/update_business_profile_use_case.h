#pragma once

#include <QList>
#include <QString>

#include "core/offline/local_enums.h"
#include "core/offline/usecases/settings_mutation.h"
#include "core/values/clock.h"

// The editable fields of the business profile as the settings screen passes them.
struct UpdateBusinessProfileInput {
  QString businessName;
  QString ownerName;
  QString phone;
  QString email;
  QString gstNumber;
  QString address;
  QString city;
  QString state;
  QString pincode;
  QString upiId;
  QString logoUrl;
  QString signatureUrl;
  QList<LocalPaymentMethod> enabledPaymentMethods;
  LocalPaymentMethod defaultPaymentMethod = LocalPaymentMethod::cash;
  bool autoReminderEnabled = false;
  qint64 reminderAfterDays = 15;
  QString reminderTemplate;
  QString preferredLanguage;
};

// Checks and cleans a business profile save and queues it as
// "update_business_profile". The first failing check raises its StateError.
class UpdateBusinessProfileUseCase {
 public:
  explicit UpdateBusinessProfileUseCase(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

  SettingsMutation execute(const UpdateBusinessProfileInput& input,
                           const OfflineDatabaseState& current) const;

 private:
  const Clock& clock_;
};
