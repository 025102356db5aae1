/*
 * Declares the cloud account calls as an abstract gateway and the HTTP client that implements
 * them. Callers can hold the gateway alone and be given another implementation. Each call is a
 * coroutine that takes its arguments by value, so they stay valid while a request is pending. Two
 * flows take two steps: startOtpLogin comes before verifyOtpLogin, and startDeviceRecovery before
 * recoverLostDevice, with the caller carrying the mobile number or recovery id and the code from
 * one step to the next.
 */
#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "core/offline/local_profiles.h"
#include "features/sync_status/core/cloud_auth_records.h"

class QNetworkAccessManager;
class DeviceIdentityService;

// What callers hold of the cloud client; HttpCloudSyncClient is the real one.
class CloudSyncGateway {
 public:
  // Virtual, so that an implementation can be deleted through a gateway pointer.
  virtual ~CloudSyncGateway() = default;

  // The device profile is optional for a password login, whereas the calls that check a one-time
  // code require one.
  virtual QCoro::Task<CloudLoginResult> login(QString baseUrl, std::optional<LocalDeviceProfile> device,
                                              QString email, QString password) = 0;
  virtual QCoro::Task<CloudOtpStartResult> startOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                         QString mobile) = 0;
  // The default purpose belongs to this declaration. Default arguments follow the static type, and
  // the override below has none, so a call made directly on HttpCloudSyncClient must pass the
  // purpose itself.
  virtual QCoro::Task<CloudLoginResult> verifyOtpLogin(QString baseUrl, LocalDeviceProfile device, QString mobile,
                                                       QString otp, QString purpose = QStringLiteral("login")) = 0;
  // All eight arguments are of type QString, so the compiler will not notice two in the wrong
  // order.
  virtual QCoro::Task<CloudLoginResult> registerOwnerAccount(QString baseUrl, QString businessName,
                                                             QString ownerName, QString phone, QString city,
                                                             QString state, QString email, QString password) = 0;
  virtual QCoro::Task<CloudDeviceRecoveryOtpResult> startDeviceRecovery(QString baseUrl, QString recoveryId) = 0;
  // The defaults for reason and recovery id likewise apply only to calls through the gateway type.
  virtual QCoro::Task<CloudLoginResult> recoverLostDevice(
      QString baseUrl, LocalDeviceProfile device, QString ownerOtp,
      QString reason = QStringLiteral("owner_mobile_recovery"), QString recoveryId = QString()) = 0;
  // Takes the session in place of a base address, unlike the sign-in calls above.
  virtual QCoro::Task<void> logout(LocalDeviceProfile device, LocalCloudSession session) = 0;
};

// The application's one client of the cloud's JSON-over-HTTPS API. It keeps no state
// between calls: a session call reads the session it is handed, a sign-in call a base
// address, and every call is complete in itself.
class HttpCloudSyncClient : public CloudSyncGateway {
 public:
  // `identity` may be null: calls that send a device proof then leave it out.
  HttpCloudSyncClient(QNetworkAccessManager& http, DeviceIdentityService* identity);

  QCoro::Task<CloudLoginResult> login(QString baseUrl, std::optional<LocalDeviceProfile> device, QString email,
                                      QString password) override;
  QCoro::Task<CloudOtpStartResult> startOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                 QString mobile) override;
  QCoro::Task<CloudLoginResult> verifyOtpLogin(QString baseUrl, LocalDeviceProfile device, QString mobile,
                                               QString otp, QString purpose) override;
  QCoro::Task<CloudLoginResult> registerOwnerAccount(QString baseUrl, QString businessName, QString ownerName,
                                                     QString phone, QString city, QString state, QString email,
                                                     QString password) override;
  QCoro::Task<CloudDeviceRecoveryOtpResult> startDeviceRecovery(QString baseUrl, QString recoveryId) override;
  QCoro::Task<CloudLoginResult> recoverLostDevice(QString baseUrl, LocalDeviceProfile device, QString ownerOtp,
                                                  QString reason, QString recoveryId) override;
  QCoro::Task<void> logout(LocalDeviceProfile device, LocalCloudSession session) override;

 protected:
  // Derived clients reach the two collaborators through these accessors, since the members are
  // private and cannot be replaced after construction.
  QNetworkAccessManager& http() const { return http_; }
  DeviceIdentityService* identity() const { return identity_; }

 private:
  // Neither collaborator is owned: both must outlive the client and the calls it has pending. The
  // identity pointer can be null, so it needs a test before use.
  QNetworkAccessManager& http_;
  DeviceIdentityService* identity_;
};
