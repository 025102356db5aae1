#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "core/values/date_time.h"

// The business profile a sign-in reply carries; absent when its business name, owner
// name or e-mail is empty.
struct CloudLoginBusinessProfile {
  QString businessName;
  QString ownerName;
  QString email;
  QString phone;
  std::optional<QString> city;
  std::optional<QString> state;
  friend bool operator==(const CloudLoginBusinessProfile&, const CloudLoginBusinessProfile&) = default;
};

// The result of every successful sign-in; the cookie is never empty.
struct CloudLoginResult {
  QString userId;
  QString tenantId;
  QString role;
  QString authCookie;
  std::optional<DateTime> offlineAuthExpiresAt;
  std::optional<CloudLoginBusinessProfile> businessProfile;
};

struct CloudOtpStartResult {
  QString maskedMobile;
  DateTime resendAvailableAt;
};

struct CloudDeviceRecoveryOtpResult {
  QString maskedOwnerMobile;
  DateTime resendAvailableAt;
};

// Raised instead of a state error when the cloud wants the owner's OTP on this device
// before it signs it in.
class CloudDeviceRecoveryRequired : public std::exception {
 public:
  CloudDeviceRecoveryRequired(QString recoveryId, QString maskedOwnerMobile)
      : recoveryId_(std::move(recoveryId)), maskedOwnerMobile_(std::move(maskedOwnerMobile)) {}
  const QString& recoveryId() const { return recoveryId_; }
  const QString& maskedOwnerMobile() const { return maskedOwnerMobile_; }
  QString toString() const { return QStringLiteral("Device Verification Required"); }
  const char* what() const noexcept override { return "Device Verification Required"; }

 private:
  QString recoveryId_;
  QString maskedOwnerMobile_;
};
