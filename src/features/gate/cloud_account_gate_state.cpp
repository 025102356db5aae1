/*
 * Runs the gate's sign-in flows as coroutines: input is checked first, then a lambda holding the
 * cloud or repository calls goes through runAuthAction, which raises the busy flag, catches what
 * the lambda throws and lowers the flag again. A successful sign-in ends in handOff, which gives
 * the root a CloudAuthResult; a code request moves the gate on to a step where the code is typed.
 * When a local profile exists, the repository's session is connected before the hand-off. A
 * sign-in refused with CloudDeviceRecoveryRequired leads to the recovery steps, which work from
 * the stored pendingRecovery_.
 */
#include "features/gate/cloud_account_gate_state.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>

#include <QCoroFuture>

#include <algorithm>

#include "core/cloud/auth_error_text.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/offline_repository.h"
#include "core/security/device_identity_service.h"

namespace {

const QString kCounterCode = QStringLiteral("A1");

// Expects trimmed text. The anchors make the whole string count, so "12345" and "1234567" both
// fail.
bool isSixDigits(const QString& code) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
  return pattern.match(code).hasMatch();
}

// Waits on the scheduler's timer, so tests move the pause by hand.
QCoro::Task<> pause(TimerScheduler& scheduler, std::chrono::milliseconds span) {
  // The promise is shared because QPromise can only be moved, while the callback type
  // std::function needs a copyable capture.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  // The timer is a local of the coroutine, so it lives in the frame until the wait below is over.
  // As a temporary it would be gone before it could fire.
  std::unique_ptr<ScheduledTimer> timer = scheduler.once(span, [promise] { promise->finish(); });
  co_await done;
}

}  // namespace

// The repository, client, identity service and scheduler are held by reference and not owned, so
// they must outlive this object.
CloudAccountGateState::CloudAccountGateState(OfflineRepository& repository, CloudSyncGateway& cloudClient,
                                             DeviceIdentityService& deviceIdentity,
                                             std::optional<OnboardingProfile> profile,
                                             std::function<void(CloudAuthResult)> onAuthenticated,
                                             TimerScheduler& scheduler, QObject* parent)
    : QObject(parent),
      repository_(repository),
      cloudClient_(cloudClient),
      deviceIdentity_(deviceIdentity),
      profile_(std::move(profile)),
      onAuthenticated_(std::move(onAuthenticated)),
      scheduler_(scheduler) {}

CloudAccountGateState::~CloudAccountGateState() = default;

// Strips spaces and hyphens first, then the country prefix, then tests what is left: "+91
// 98765-43210" becomes "+919876543210" and then "9876543210". A ten-digit result passes through
// unchanged, so it can be normalised again without harm.
std::optional<QString> CloudAccountGateState::normalizeIndianMobileNumber(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[\\s-]+"));
  static const QRegularExpression indianMobile(QStringLiteral("^[6-9]\\d{9}$"));
  QString number = text.trimmed();
  number.remove(separators);
  if (number.startsWith(QLatin1String("+91"))) {
    // A bare "91" is a prefix only when twelve characters are present. "9123456789" is itself a
    // valid ten-digit number and must keep its first two digits.
    number.remove(0, 3);
  } else if (number.startsWith(QLatin1String("91")) && number.size() == 12) {
    number.remove(0, 2);
  }
  if (!indianMobile.match(number).hasMatch()) return std::nullopt;
  return number;
}

QString CloudAccountGateState::formatMaskedMobile(const QString& normalized) {
  return QStringLiteral("+91 ******") + normalized.right(4);
}

// A countdown of 0 gives "WhatsApp", and 27 gives "WhatsApp in 27s".
QString CloudAccountGateState::resendLabel(int countdown) {
  return countdown == 0 ? QStringLiteral("WhatsApp") : QStringLiteral("WhatsApp in %1s").arg(countdown);
}

OnboardingProfile CloudAccountGateState::profileFromAccount(const QString& businessName,
                                                            const QString& ownerName, const QString& phone,
                                                            const QString& email, std::optional<QString> city,
                                                            std::optional<QString> state) {
  OnboardingProfile profile;
  profile.businessType = BusinessType::retail;
  profile.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile.businessTemplate = BusinessTemplate::groceryKirana;
  profile.businessName = businessName;
  profile.ownerName = ownerName;
  profile.phone = phone;
  profile.email = email;
  profile.city = std::move(city);
  profile.state = std::move(state);
  return profile;
}

// Gives none when the login carries no business; registerOwner then falls back to the details
// typed in the form.
std::optional<OnboardingProfile> CloudAccountGateState::profileFromLogin(const CloudLoginResult& login) {
  if (!login.businessProfile) return std::nullopt;
  const CloudLoginBusinessProfile& business = *login.businessProfile;
  return profileFromAccount(business.businessName, business.ownerName, business.phone, business.email,
                            business.city, business.state);
}

QString CloudAccountGateState::baseUrl() const { return LocalCloudSession::defaults().baseUrl; }

// Works while busy too and leaves the step alone. Since setStep clears the error, a caller that
// needs both must set the step first.
void CloudAccountGateState::setError(QString message) {
  error_ = std::move(message);
  emit changed();
}

// An unknown choice, or the one already selected, is ignored without a changed() signal.
void CloudAccountGateState::setBusinessTypeChoice(const QString& choice) {
  if (busy_ || !kBusinessTypeChoices.contains(choice) || choice == businessTypeChoice_) return;
  businessTypeChoice_ = choice;
  emit changed();
}

// Ignored while a request runs, which is why the actions write step_ directly from inside
// runAuthAction.
void CloudAccountGateState::setStep(AuthGateStep step) {
  if (busy_) return;
  step_ = step;
  error_.reset();
  // Returning to the first step abandons the sign-in under way: the code, the masked numbers, the
  // countdown and the pending recovery all go. Recovery can then start only after another sign-in
  // attempt asks for it. The other steps keep these values.
  if (step == AuthGateStep::mobile) {
    maskedLoginMobile_.reset();
    pendingRecovery_.reset();
    maskedOwnerMobile_.reset();
    fields_.otp.clear();
    stopResendTimer();
  }
  emit changed();
}

void CloudAccountGateState::goBackToMobile() {
  // Without the test for the first step, a back request made there would wipe the error being
  // shown.
  if (step_ == AuthGateStep::mobile || busy_) return;
  setStep(AuthGateStep::mobile);
}

void CloudAccountGateState::contactSupport() {
  setError(QStringLiteral("Please contact Storvella Support from your registered owner mobile number."));
}

// Emits nothing itself; setStep signals once after all its resets.
void CloudAccountGateState::stopResendTimer() {
  resendTimer_.reset();
  resendCountdown_ = 0;
}

// The first tick runs at once, so the label is right before a second has passed and no timer is
// made for a time already reached. The old timer goes first, so two can't tick together.
void CloudAccountGateState::startResendTimer(DateTime resendAt) {
  resendTimer_.reset();
  resendAt_ = resendAt;
  resendTick();
  if (resendCountdown_ > 0) {
    resendTimer_ = scheduler_.every(std::chrono::seconds(1), [this] { resendTick(); });
  }
}

void CloudAccountGateState::resendTick() {
  // Counts from the clock on each tick instead of subtracting one, so late or missed ticks don't
  // make the countdown drift. The division drops fractions: 29.9 seconds left gives 29.
  const qint64 left =
      (resendAt_.microsecondsSinceEpoch() - scheduler_.clock().now().microsecondsSinceEpoch()) / 1000000;
  // Limits the value to 0 through kResendSeconds: 45 seconds left shows as 30, and a time already
  // past shows as 0.
  resendCountdown_ = static_cast<int>(std::clamp<qint64>(left, 0, kResendSeconds));
  // The timer is not destroyed inside its own tick: the cancel runs right after it.
  if (resendCountdown_ == 0 && resendTimer_) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Tested again because a new countdown may have started before this queued call runs;
          // its timer must survive.
          if (resendCountdown_ == 0) resendTimer_.reset();
        },
        Qt::QueuedConnection);
  }
  emit changed();
}

// Builds the device record sent with the code and recovery logins. The creation time comes from
// the scheduler's clock, so it follows the same "now" as the countdown.
QCoro::Task<LocalDeviceProfile> CloudAccountGateState::loginDeviceProfile() {
  LocalDeviceProfile device;
  QCoro::Task<QString> reading = deviceIdentity_.stableDeviceId();
  device.deviceId = co_await reading;
  device.counterCode = kCounterCode;
  device.createdAt = scheduler_.clock().now().toLocal();
  co_return device;
}

// The action is taken by value so that it stays in this coroutine's frame. The lambda's captures
// live inside it, and the running task reads them after each suspension.
QCoro::Task<> CloudAccountGateState::runAuthAction(std::function<QCoro::Task<>()> action) {
  QPointer<CloudAccountGateState> self(this);
  busy_ = true;
  error_.reset();
  emit changed();
  // Failures are only noted in the handlers and dealt with after the try block, so the single
  // check of self below covers every outcome before a member is touched.
  std::exception_ptr failure;
  std::optional<CloudDeviceRecoveryRequired> recovery;
  try {
    QCoro::Task<> running = action();
    co_await running;
  } catch (const CloudDeviceRecoveryRequired& required) {
    recovery = required;
  } catch (...) {
    failure = std::current_exception();
  }
  // The object can be destroyed during the request, or by the root's callback at hand-off. From
  // here on members are used, so self has to be checked first.
  if (!self) co_return;
  if (recovery) {
    pendingRecovery_ = recovery;
    // An empty number becomes none, so the screen doesn't get a bare "+91 ".
    maskedOwnerMobile_ = recovery->maskedOwnerMobile().isEmpty()
                             ? std::nullopt
                             : std::optional<QString>(QStringLiteral("+91 ") + recovery->maskedOwnerMobile());
    fields_.otp.clear();
    step_ = AuthGateStep::deviceRecovery;
    error_.reset();
  } else if (failure) {
    error_ = friendlyAuthError(failure);
  }
  // Step, error and busy flag are all settled before the signal, so listeners see one consistent
  // state.
  busy_ = false;
  emit changed();
}

// Must be the last thing an action does, because the callback may destroy this object. The result
// holds its own copies of the credentials, so clearing the fields first doesn't affect it.
void CloudAccountGateState::handOff(CloudAuthResult result) {
  // The root keeps what it needs; the gate's copies of the secrets go now.
  fields_.password.clear();
  fields_.registerPassword.clear();
  fields_.confirmPassword.clear();
  fields_.otp.clear();
  if (onAuthenticated_) onAuthenticated_(std::move(result));
}

// Text with both "@" and "." is taken as an e-mail address: it is copied to the e-mail field and
// the gate changes step without any request. Everything else must normalise to a mobile number.
QCoro::Task<> CloudAccountGateState::sendOtp() {
  const QString identifier = fields_.identifier.trimmed();
  if (identifier.contains(QLatin1Char('@')) && identifier.contains(QLatin1Char('.'))) {
    fields_.email = identifier;
    setStep(AuthGateStep::email);
    co_return;
  }
  const std::optional<QString> mobile = normalizeIndianMobileNumber(identifier);
  if (!mobile) {
    setError(QStringLiteral("Enter a valid 10-digit Indian mobile number."));
    co_return;
  }
  // Written back so that verifyOtp, which reads this field again, checks the code against the
  // number it was requested for.
  fields_.identifier = *mobile;
  QPointer<CloudAccountGateState> self(this);
  QCoro::Task<> running = runAuthAction([this, self, number = *mobile]() -> QCoro::Task<> {
    QCoro::Task<LocalDeviceProfile> building = loginDeviceProfile();
    const LocalDeviceProfile device = co_await building;
    QCoro::Task<CloudOtpStartResult> requesting = cloudClient_.startOtpLogin(baseUrl(), device, number);
    const CloudOtpStartResult started = co_await requesting;
    // Guards the member writes that follow: the request may finish after the gate is gone, and
    // then its answer is dropped.
    if (!self) co_return;
    maskedLoginMobile_ = formatMaskedMobile(number);
    fields_.otp.clear();
    step_ = AuthGateStep::otp;
    emit changed();
    // The time comes from the server's answer, and the countdown starts only once the request has
    // succeeded. A failed request leaves the step as it was, with the error set by runAuthAction.
    startResendTimer(started.resendAvailableAt);
  });
  co_await running;
}

QCoro::Task<> CloudAccountGateState::verifyOtp() {
  const std::optional<QString> mobile = normalizeIndianMobileNumber(fields_.identifier);
  const QString otp = fields_.otp.trimmed();
  if (!mobile) {
    setStep(AuthGateStep::mobile);
    // Comes after setStep, which would otherwise clear this message.
    setError(QStringLiteral("Enter a valid mobile number."));
    co_return;
  }
  if (!isSixDigits(otp)) {
    setError(QStringLiteral("Enter the 6-digit OTP."));
    co_return;
  }
  QPointer<CloudAccountGateState> self(this);
  QCoro::Task<> running = runAuthAction([this, self, number = *mobile, otp]() -> QCoro::Task<> {
    const QString base = baseUrl();
    CloudAuthResult result;
    result.credentials.baseUrl = base;
    result.credentials.mobile = number;
    result.credentials.otp = otp;
    result.credentials.loginMethod = CloudLoginMethod::mobileOtp;
    // With a local profile the repository connects its own session using the code, and the result
    // carries only the credentials. Without one the code is verified directly at the cloud, and
    // the login and its business go to the root in the result.
    if (profile_) {
      QCoro::Task<LocalSyncSummary> connecting = repository_.connectCloudSyncWithOtp(base, number, otp);
      co_await connecting;
    } else {
      QCoro::Task<LocalDeviceProfile> building = loginDeviceProfile();
      const LocalDeviceProfile device = co_await building;
      QCoro::Task<CloudLoginResult> verifying = cloudClient_.verifyOtpLogin(base, device, number, otp);
      CloudLoginResult login = co_await verifying;
      // The profile is read before the next line moves the login away.
      result.profile = profileFromLogin(login);
      result.credentials.verifiedLogin = std::move(login);
    }
    if (self) handOff(std::move(result));
  });
  co_await running;
}

QCoro::Task<> CloudAccountGateState::authenticateFromEmail() {
  const QString email = fields_.email.trimmed();
  // The password is used exactly as typed, since spaces may belong to it; only the e-mail is
  // trimmed.
  const QString password = fields_.password;
  if (email.isEmpty() || password.isEmpty()) {
    setError(QStringLiteral("Enter email and password."));
    co_return;
  }
  QCoro::Task<> running = authenticate(email, password);
  co_await running;
}

// Takes its strings by value: a coroutine's reference parameters could dangle once it has been
// suspended.
QCoro::Task<> CloudAccountGateState::authenticate(QString email, QString password) {
  QPointer<CloudAccountGateState> self(this);
  QCoro::Task<> running = runAuthAction([this, self, email, password]() -> QCoro::Task<> {
    const QString base = baseUrl();
    CloudAuthResult result;
    result.credentials.baseUrl = base;
    result.credentials.email = email;
    result.credentials.password = password;
    result.credentials.loginMethod = CloudLoginMethod::emailPassword;
    // As with the code login, an existing local profile means connecting the repository's session,
    // and its absence means a plain cloud login whose business becomes the proposed profile.
    if (profile_) {
      QCoro::Task<LocalSyncSummary> connecting = repository_.connectCloudSync(base, email, password);
      co_await connecting;
    } else {
      QCoro::Task<CloudLoginResult> signingIn = cloudClient_.login(base, std::nullopt, email, password);
      const CloudLoginResult login = co_await signingIn;
      result.profile = profileFromLogin(login);
    }
    if (self) handOff(std::move(result));
  });
  co_await running;
}

// Copies and trims the form before the request, so later typing can't change what is sent.
// Passwords stay untrimmed and must match exactly.
QCoro::Task<> CloudAccountGateState::registerOwner() {
  const QString businessName = fields_.businessName.trimmed();
  const QString ownerName = fields_.ownerName.trimmed();
  const QString city = fields_.city.trimmed();
  const QString state = fields_.state.trimmed();
  const QString email = fields_.registerEmail.trimmed();
  const std::optional<QString> phone = normalizeIndianMobileNumber(fields_.phone);
  const QString password = fields_.registerPassword;
  // All checks share one message. Names, city and state need two characters after trimming, and
  // the password needs eight. The phone must normalise, which also makes the later reads of *phone
  // valid.
  const bool valid = businessName.size() >= 2 && ownerName.size() >= 2 && city.size() >= 2 &&
                     state.size() >= 2 && phone.has_value() && email.contains(QLatin1Char('@')) &&
                     password.size() >= 8 && password == fields_.confirmPassword;
  if (!valid) {
    setError(QStringLiteral("Enter valid business details, email, and matching password."));
    co_return;
  }
  fields_.phone = *phone;
  QPointer<CloudAccountGateState> self(this);
  QCoro::Task<> running = runAuthAction([=, this]() -> QCoro::Task<> {
    const QString base = baseUrl();
    QCoro::Task<CloudLoginResult> registering = cloudClient_.registerOwnerAccount(
        base, businessName, ownerName, *phone, city, state, email, password);
    CloudLoginResult login = co_await registering;
    CloudAuthResult result;
    result.credentials.baseUrl = base;
    result.credentials.email = email;
    result.credentials.password = password;
    result.credentials.loginMethod = CloudLoginMethod::emailPassword;
    if (profile_) {
      // The root opens the shell as connected, so the local session must be connected
      // first; the new login carries its cookie, no second sign-in is needed.
      QCoro::Task<LocalSyncSummary> connecting =
          repository_.connectCloudSyncWithVerifiedLogin(base, std::move(login));
      co_await connecting;
    } else {
      // The business in the server's answer wins; the typed details fill in only when the answer
      // has none. The login is still intact here, as only the other branch moves it.
      result.profile = profileFromLogin(login).value_or(
          profileFromAccount(businessName, ownerName, *phone, email, city, state));
    }
    if (self) handOff(std::move(result));
  });
  co_await running;
}

// Requests the owner's code, and can be run again for a resend because pendingRecovery_ is kept. A
// missing recovery or an empty id sends the user back to sign in.
QCoro::Task<> CloudAccountGateState::startDeviceRecovery() {
  if (!pendingRecovery_ || pendingRecovery_->recoveryId().isEmpty()) {
    setStep(AuthGateStep::mobile);
    setError(QStringLiteral("Unable to start device verification. Please sign in again."));
    co_return;
  }
  QPointer<CloudAccountGateState> self(this);
  // The recovery is copied into the lambda, so the request doesn't depend on pendingRecovery_
  // staying unchanged while it runs.
  QCoro::Task<> running = runAuthAction([this, self, recovery = *pendingRecovery_]() -> QCoro::Task<> {
    QCoro::Task<CloudDeviceRecoveryOtpResult> requesting =
        cloudClient_.startDeviceRecovery(baseUrl(), recovery.recoveryId());
    const CloudDeviceRecoveryOtpResult started = co_await requesting;
    if (!self) co_return;
    // Prefers the number in this answer and falls back to the one that came with the refused
    // sign-in.
    const QString masked =
        started.maskedOwnerMobile.isEmpty() ? recovery.maskedOwnerMobile() : started.maskedOwnerMobile;
    maskedOwnerMobile_ = QStringLiteral("+91 ") + masked;
    fields_.otp.clear();
    step_ = AuthGateStep::recoveryOtp;
    emit changed();
    startResendTimer(started.resendAvailableAt);
  });
  co_await running;
}

// Checks the recovery before the code: without a recovery id even a well-formed code is of no use,
// and the user must start over.
QCoro::Task<> CloudAccountGateState::completeDeviceRecovery() {
  const QString otp = fields_.otp.trimmed();
  if (!pendingRecovery_ || pendingRecovery_->recoveryId().isEmpty()) {
    setStep(AuthGateStep::mobile);
    setError(QStringLiteral("Unable to recover this device. Please sign in again."));
    co_return;
  }
  if (!isSixDigits(otp)) {
    setError(QStringLiteral("Enter the 6-digit owner OTP."));
    co_return;
  }
  QPointer<CloudAccountGateState> self(this);
  QCoro::Task<> running =
      runAuthAction([this, self, otp, recoveryId = pendingRecovery_->recoveryId()]() -> QCoro::Task<> {
        const QString base = baseUrl();
        QCoro::Task<LocalDeviceProfile> building = loginDeviceProfile();
        const LocalDeviceProfile device = co_await building;
        QCoro::Task<CloudLoginResult> recovering = cloudClient_.recoverLostDevice(
            base, device, otp, QStringLiteral("owner_mobile_recovery"), recoveryId);
        CloudLoginResult login = co_await recovering;
        if (!self) co_return;
        if (profile_) {
          // The login is passed as a copy because the profile and the result still need it after
          // the pause.
          QCoro::Task<LocalSyncSummary> connecting =
              repository_.connectCloudSyncWithVerifiedLogin(base, login);
          co_await connecting;
          if (!self) co_return;
        }
        // Reached only when the recovery and, with a local profile, the connection have succeeded.
        // A failure in either leaves the code step in place with an error.
        step_ = AuthGateStep::recoverySuccess;
        emit changed();
        // Busy stays set through the pause: nothing may change the step now.
        QCoro::Task<> waiting = pause(scheduler_, kRecoverySuccessPause);
        co_await waiting;
        if (!self) co_return;
        CloudAuthResult result;
        result.credentials.baseUrl = base;
        // Mobile and code stay empty here; the result carries the verified login instead.
        result.credentials.mobile = QString();
        result.credentials.otp = QString();
        result.credentials.loginMethod = CloudLoginMethod::mobileOtp;
        result.profile = profileFromLogin(login);
        result.credentials.verifiedLogin = std::move(login);
        handOff(std::move(result));
      });
  co_await running;
}

// Sets the members directly, bypassing the busy check in setStep, and starts no timer, so the
// countdown stands still at 27 on the two code steps and at 0 elsewhere.
void CloudAccountGateState::showSample(AuthGateStep step, std::optional<QString> error) {
  step_ = step;
  maskedLoginMobile_ = formatMaskedMobile(QStringLiteral("9876543210"));
  maskedOwnerMobile_ = QStringLiteral("+91 ******3210");
  pendingRecovery_ = CloudDeviceRecoveryRequired(QStringLiteral("sample"), QStringLiteral("******3210"));
  resendCountdown_ = step == AuthGateStep::otp || step == AuthGateStep::recoveryOtp ? 27 : 0;
  error_ = std::move(error);
  emit changed();
}
