#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/root/cloud_auth_result.h"
#include "core/cloud/cloud_auth_records.h"
#include "core/offline/local_profiles.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/support/timer_scheduler.h"

class CloudSyncGateway;
class DeviceIdentityService;
class OfflineRepository;

enum class AuthGateStep { mobile, otp, email, createAccount, deviceRecovery, recoveryOtp, recoverySuccess };

// The texts the gate's fields hold. The widget writes what is typed; the state writes
// back what it changes (a normalised number, an emptied code).
struct AuthGateFields {
  QString identifier;  // e-mail or mobile number; the normalised number once a code was asked for
  QString otp;         // the login code and the owner's recovery code
  QString email;
  QString password;
  QString businessName;
  QString ownerName;
  QString phone;
  QString city;
  QString state;
  QString registerEmail;
  QString registerPassword;
  QString confirmPassword;
};

// The sign-in gate without its widgets: the steps, the cloud actions under one busy
// flag, the resend countdown and the hand-off to the root. Every change of what the
// screen shows is one changed() signal. The actions return when their request has
// finished; a result that arrives after the state is gone is dropped.
class CloudAccountGateState final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kResendSeconds = 30;
  // The success step stays this long before the hand-off.
  static constexpr std::chrono::milliseconds kRecoverySuccessPause{800};
  static inline const QStringList kBusinessTypeChoices{
      QStringLiteral("Kirana"),      QStringLiteral("Medical"),    QStringLiteral("Hardware"),
      QStringLiteral("Electronics"), QStringLiteral("Restaurant"), QStringLiteral("Other")};

  // `profile` is the counter's local business, absent before onboarding; `scheduler`
  // gives the countdown and the pause their timers and their "now".
  CloudAccountGateState(OfflineRepository& repository, CloudSyncGateway& cloudClient,
                        DeviceIdentityService& deviceIdentity, std::optional<OnboardingProfile> profile,
                        std::function<void(CloudAuthResult)> onAuthenticated, TimerScheduler& scheduler,
                        QObject* parent = nullptr);
  ~CloudAccountGateState() override;

  AuthGateStep step() const { return step_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& maskedLoginMobile() const { return maskedLoginMobile_; }
  const std::optional<QString>& maskedOwnerMobile() const { return maskedOwnerMobile_; }
  const std::optional<CloudDeviceRecoveryRequired>& pendingRecovery() const { return pendingRecovery_; }
  int resendCountdown() const { return resendCountdown_; }
  bool resendAvailable() const { return !busy_ && resendCountdown_ == 0; }
  const QString& businessTypeChoice() const { return businessTypeChoice_; }
  const std::optional<OnboardingProfile>& profile() const { return profile_; }
  const AuthGateFields& fields() const { return fields_; }

  // Typing: stores the text without a changed() signal (the field already shows it).
  AuthGateFields& editFields() { return fields_; }
  void setBusinessTypeChoice(const QString& choice);

  void setStep(AuthGateStep step);
  void changeNumber() { setStep(AuthGateStep::mobile); }
  // A back request: to the first step unless already there or busy.
  void goBackToMobile();
  void contactSupport();

  QCoro::Task<> sendOtp();
  QCoro::Task<> verifyOtp();
  QCoro::Task<> authenticateFromEmail();
  QCoro::Task<> registerOwner();
  QCoro::Task<> startDeviceRecovery();
  QCoro::Task<> completeDeviceRecovery();

  // Shows a message on the error line, as a refused action does (the root's word on a
  // failed device reset).
  void setError(QString message);

  // Puts the gate on a step with sample values, for drawing the screens only.
  void showSample(AuthGateStep step, std::optional<QString> error = std::nullopt);

  // The bare ten digits of an Indian mobile number, or none.
  static std::optional<QString> normalizeIndianMobileNumber(const QString& text);
  // "+91 ******" and the last four digits.
  static QString formatMaskedMobile(const QString& normalized);
  // The resend button's words after "Resend on" and the WhatsApp badge.
  static QString resendLabel(int countdown);
  // The proposed business of an account: a kirana shop until onboarding says otherwise.
  static OnboardingProfile profileFromAccount(const QString& businessName, const QString& ownerName,
                                              const QString& phone, const QString& email,
                                              std::optional<QString> city, std::optional<QString> state);
  static std::optional<OnboardingProfile> profileFromLogin(const CloudLoginResult& login);

 signals:
  void changed();

 private:
  QCoro::Task<> runAuthAction(std::function<QCoro::Task<>()> action);
  QCoro::Task<LocalDeviceProfile> loginDeviceProfile();
  QCoro::Task<> authenticate(QString email, QString password);
  void handOff(CloudAuthResult result);
  void startResendTimer(DateTime resendAt);
  void resendTick();
  void stopResendTimer();
  QString baseUrl() const;

  OfflineRepository& repository_;
  CloudSyncGateway& cloudClient_;
  DeviceIdentityService& deviceIdentity_;
  std::optional<OnboardingProfile> profile_;
  std::function<void(CloudAuthResult)> onAuthenticated_;
  TimerScheduler& scheduler_;

  AuthGateStep step_ = AuthGateStep::mobile;
  bool busy_ = false;
  std::optional<QString> error_;
  std::optional<QString> maskedLoginMobile_;
  std::optional<CloudDeviceRecoveryRequired> pendingRecovery_;
  std::optional<QString> maskedOwnerMobile_;
  std::unique_ptr<ScheduledTimer> resendTimer_;
  DateTime resendAt_;
  int resendCountdown_ = 0;
  QString businessTypeChoice_ = kBusinessTypeChoices.first();
  AuthGateFields fields_;
};
