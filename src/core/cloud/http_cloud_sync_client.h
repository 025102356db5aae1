/*
 * Sets out the application's cloud calls as an abstract gateway of asynchronous tasks, with one
 * implementation that works over Qt's network manager. Calls made before a session exists are
 * given a base address, while later ones are handed a session that carries both its address and
 * its cookie. Push, pull and reconcile check that session first, then await a device proof, and
 * only then build and post their body. The account calls skip the proof and go straight to a fixed
 * endpoint. Arguments travel by value because a task can still be running after the caller's own
 * variables are gone.
 */
#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "core/cloud/cloud_account_records.h"
#include "core/cloud/cloud_auth_records.h"
#include "core/cloud/cloud_sync_records.h"
#include "core/offline/local_profiles.h"
#include "core/security/device_identity_service.h"
#include "core/values/clock.h"
#include "core/values/json.h"

// A forward declaration is enough here, since the client holds and returns the manager only by
// reference.
class QNetworkAccessManager;

// What callers hold of the cloud client; HttpCloudSyncClient is the real one.
class CloudSyncGateway {
 public:
  // Virtual, so deleting an implementation through a gateway pointer runs the implementation's own
  // destructor.
  virtual ~CloudSyncGateway() = default;

  // The device is optional only here; the OTP and recovery sign-ins below need a full profile.
  virtual QCoro::Task<CloudLoginResult> login(QString baseUrl, std::optional<LocalDeviceProfile> device,
                                              QString email, QString password) = 0;
  // First of two steps: verifyOtpLogin takes the same address, device and mobile again, plus the
  // one-time code, because nothing is remembered between the calls.
  virtual QCoro::Task<CloudOtpStartResult> startOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                         QString mobile) = 0;
  // The default purpose belongs to this declaration alone. Default arguments follow the static
  // type, so a caller holding an HttpCloudSyncClient must pass the purpose, while one holding a
  // CloudSyncGateway may leave it out.
  virtual QCoro::Task<CloudLoginResult> verifyOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                       QString mobile, QString otp,
                                                       QString purpose = QStringLiteral("login")) = 0;
  // All eight parameters are QString, so the compiler cannot catch two in the wrong order, such as
  // city and state. No device is passed, yet the result has the same type as a login.
  virtual QCoro::Task<CloudLoginResult> registerOwnerAccount(QString baseUrl, QString businessName,
                                                             QString ownerName, QString phone, QString city,
                                                             QString state, QString email,
                                                             QString password) = 0;
  // Needs no device and no session, only the address and the id of the recovery. The same id can
  // then be passed on to recoverLostDevice.
  virtual QCoro::Task<CloudDeviceRecoveryOtpResult> startDeviceRecovery(QString baseUrl,
                                                                        QString recoveryId) = 0;
  // Both defaults apply only to calls made through this type, as with verifyOtpLogin. To give a
  // recoveryId the caller must also spell out the reason, since it comes first.
  virtual QCoro::Task<CloudLoginResult> recoverLostDevice(
      QString baseUrl, LocalDeviceProfile device, QString ownerOtp,
      QString reason = QStringLiteral("owner_mobile_recovery"), QString recoveryId = QString()) = 0;
  // The session arrives as a copy, so the caller may clear its stored one while the request is
  // still running.
  virtual QCoro::Task<void> logout(LocalDeviceProfile device, LocalCloudSession session) = 0;

  // Sync wire.
  virtual QCoro::Task<CloudSyncPushResult> pushPending(LocalDeviceProfile device,
                                                       QList<CloudSyncPushItem> items,
                                                       LocalCloudSession session) = 0;
  // `limit` is clamped to 1..200; "since" is sent only when given.
  virtual QCoro::Task<CloudPullResult> pullLatest(LocalDeviceProfile device, int limit,
                                                  LocalCloudSession session,
                                                  std::optional<DateTime> since) = 0;
  // Not a pure read: the request carries repairSafe set to true on every call, and callers have no
  // parameter to turn that off.
  virtual QCoro::Task<CloudReconciliationResult> reconcile(LocalDeviceProfile device,
                                                           LocalCloudSession session) = 0;

  // The signed-in business: notifications, staff, devices, account, referral, wallet.
  virtual QCoro::Task<CloudNotificationResult> fetchNotifications(LocalCloudSession session) = 0;
  // The flag comes first and is sent whether true or false, so one call covers both marking as
  // read and dismissing.
  virtual QCoro::Task<void> markNotificationRead(bool dismissed, QString notificationId,
                                                 LocalCloudSession session) = 0;
  // The reply's payload is itself the preferences object; the other readers here look under a
  // named key instead.
  virtual QCoro::Task<CloudNotificationPreferences> fetchNotificationPreferences(
      LocalCloudSession session) = 0;
  // Returns the preferences as the reply states them, not an echo of the argument, so callers
  // should keep the result as the current state.
  virtual QCoro::Task<CloudNotificationPreferences> saveNotificationPreferences(
      CloudNotificationPreferences preferences, LocalCloudSession session) = 0;
  virtual QCoro::Task<QList<CloudStaffMember>> fetchStaffMembers(LocalCloudSession session) = 0;
  // An empty optional leaves its key out of the request, so role and active state can be changed
  // separately. With role empty and isActive false, the body holds just the userId and "isActive":
  // false.
  virtual QCoro::Task<void> updateStaffMember(QString userId, std::optional<QString> role,
                                              std::optional<bool> isActive, LocalCloudSession session) = 0;
  // Name, phone and e-mail are trimmed before sending, while role and password go exactly as
  // typed. The result joins the staff member with the delivery mode of the invite.
  virtual QCoro::Task<CloudStaffInviteResult> inviteStaffMember(QString fullName, QString phone,
                                                                QString email, QString role, QString password,
                                                                LocalCloudSession session) = 0;
  virtual QCoro::Task<QList<CloudBusinessDevice>> fetchBusinessDevices(LocalCloudSession session) = 0;
  // Takes the id of the device's record, sent as deviceRecordId, and not the deviceId that the
  // sync calls send from a local profile.
  virtual QCoro::Task<void> revokeBusinessDevice(QString deviceRecordId, LocalCloudSession session) = 0;
  // Goes to the same endpoint as revokeBusinessDevice; an extra "action" value in the body tells
  // the two apart.
  virtual QCoro::Task<void> startBusinessDeviceTransfer(QString deviceRecordId,
                                                        LocalCloudSession session) = 0;
  // Blank text fields and an empty password are left out of the request, so this call can change a
  // value but never clear one.
  virtual QCoro::Task<CloudAccountProfileUpdateResult> updateAccountProfile(QString email, QString fullName,
                                                                            std::optional<QString> password,
                                                                            QString phone,
                                                                            LocalCloudSession session) = 0;
  virtual QCoro::Task<QList<CloudBusinessActivityItem>> fetchBusinessActivity(LocalCloudSession session) = 0;
  virtual QCoro::Task<CloudAccountDeletionState> fetchAccountDeletionStatus(LocalCloudSession session) = 0;
  // The confirmation text is sent trimmed even if that leaves it empty, while a blank reason is
  // dropped. The returned state is read the same way as for the status and cancel calls.
  virtual QCoro::Task<CloudAccountDeletionState> requestAccountDeletion(QString confirmationText,
                                                                        std::optional<QString> reason,
                                                                        LocalCloudSession session) = 0;
  virtual QCoro::Task<CloudAccountDeletionState> cancelAccountDeletion(LocalCloudSession session) = 0;
  virtual QCoro::Task<CloudReferralSummary> fetchReferralSummary(LocalCloudSession session) = 0;
  // Requests the first page and nothing beyond it; there is no page parameter.
  // fetchWalletTransactions works the same way.
  virtual QCoro::Task<CloudReferralHistoryResult> fetchReferralHistory(LocalCloudSession session) = 0;
  virtual QCoro::Task<CloudWalletSummary> fetchWalletSummary(LocalCloudSession session) = 0;
  virtual QCoro::Task<CloudWalletTransactionsResult> fetchWalletTransactions(LocalCloudSession session) = 0;

  // Help requests (a support e-mail, a bug report): POST of `body` to `path` with the
  // session cookie. Any 2xx completes; any other status fails with kSupportRequestFailed,
  // whatever the reply says.
  virtual QCoro::Task<void> postSupportRequest(QString path, Json body, LocalCloudSession session) = 0;
  // Kept on the interface so that callers can compare or show the text without knowing the HTTP
  // implementation.
  static inline const QString kSupportRequestFailed = QStringLiteral("Support request failed.");
};

// The application's one client of the cloud's JSON-over-HTTPS API. It keeps no state
// between calls: a session call reads the session it is handed, a sign-in call a base
// address, and every call is complete in itself.
class HttpCloudSyncClient : public CloudSyncGateway {
 public:
  // `identity` may be null: calls that send a device proof then leave it out.
  HttpCloudSyncClient(QNetworkAccessManager& http, DeviceIdentityService* identity,
                      const Clock& clock = SystemClock::instance());

  // The overrides repeat the parameter lists without default values; see the base declarations for
  // those.
  QCoro::Task<CloudLoginResult> login(QString baseUrl, std::optional<LocalDeviceProfile> device,
                                      QString email, QString password) override;
  QCoro::Task<CloudOtpStartResult> startOtpLogin(QString baseUrl, LocalDeviceProfile device,
                                                 QString mobile) override;
  QCoro::Task<CloudLoginResult> verifyOtpLogin(QString baseUrl, LocalDeviceProfile device, QString mobile,
                                               QString otp, QString purpose) override;
  QCoro::Task<CloudLoginResult> registerOwnerAccount(QString baseUrl, QString businessName, QString ownerName,
                                                     QString phone, QString city, QString state,
                                                     QString email, QString password) override;
  QCoro::Task<CloudDeviceRecoveryOtpResult> startDeviceRecovery(QString baseUrl, QString recoveryId) override;
  QCoro::Task<CloudLoginResult> recoverLostDevice(QString baseUrl, LocalDeviceProfile device,
                                                  QString ownerOtp, QString reason,
                                                  QString recoveryId) override;
  QCoro::Task<void> logout(LocalDeviceProfile device, LocalCloudSession session) override;

  // Sync wire.
  QCoro::Task<CloudSyncPushResult> pushPending(LocalDeviceProfile device, QList<CloudSyncPushItem> items,
                                               LocalCloudSession session) override;
  // `limit` is clamped to 1..200; "since" is sent only when given.
  QCoro::Task<CloudPullResult> pullLatest(LocalDeviceProfile device, int limit, LocalCloudSession session,
                                          std::optional<DateTime> since) override;
  // A member coroutine that still uses this object after its first suspension, like pushPending
  // and pullLatest, so the client must outlive the returned task.
  QCoro::Task<CloudReconciliationResult> reconcile(LocalDeviceProfile device,
                                                   LocalCloudSession session) override;

  // The signed-in business: notifications, staff, devices, account, referral, wallet.
  QCoro::Task<CloudNotificationResult> fetchNotifications(LocalCloudSession session) override;
  QCoro::Task<void> markNotificationRead(bool dismissed, QString notificationId,
                                         LocalCloudSession session) override;
  QCoro::Task<CloudNotificationPreferences> fetchNotificationPreferences(LocalCloudSession session) override;
  QCoro::Task<CloudNotificationPreferences> saveNotificationPreferences(
      CloudNotificationPreferences preferences, LocalCloudSession session) override;
  QCoro::Task<QList<CloudStaffMember>> fetchStaffMembers(LocalCloudSession session) override;
  QCoro::Task<void> updateStaffMember(QString userId, std::optional<QString> role,
                                      std::optional<bool> isActive, LocalCloudSession session) override;
  QCoro::Task<CloudStaffInviteResult> inviteStaffMember(QString fullName, QString phone, QString email,
                                                        QString role, QString password,
                                                        LocalCloudSession session) override;
  // The account calls are plain functions that return a helper's task. That task holds the network
  // manager by reference but not this client.
  QCoro::Task<QList<CloudBusinessDevice>> fetchBusinessDevices(LocalCloudSession session) override;
  QCoro::Task<void> revokeBusinessDevice(QString deviceRecordId, LocalCloudSession session) override;
  QCoro::Task<void> startBusinessDeviceTransfer(QString deviceRecordId, LocalCloudSession session) override;
  QCoro::Task<CloudAccountProfileUpdateResult> updateAccountProfile(QString email, QString fullName,
                                                                    std::optional<QString> password,
                                                                    QString phone,
                                                                    LocalCloudSession session) override;
  QCoro::Task<QList<CloudBusinessActivityItem>> fetchBusinessActivity(LocalCloudSession session) override;
  QCoro::Task<CloudAccountDeletionState> fetchAccountDeletionStatus(LocalCloudSession session) override;
  QCoro::Task<CloudAccountDeletionState> requestAccountDeletion(QString confirmationText,
                                                                std::optional<QString> reason,
                                                                LocalCloudSession session) override;
  QCoro::Task<CloudAccountDeletionState> cancelAccountDeletion(LocalCloudSession session) override;
  QCoro::Task<CloudReferralSummary> fetchReferralSummary(LocalCloudSession session) override;
  QCoro::Task<CloudReferralHistoryResult> fetchReferralHistory(LocalCloudSession session) override;
  QCoro::Task<CloudWalletSummary> fetchWalletSummary(LocalCloudSession session) override;
  QCoro::Task<CloudWalletTransactionsResult> fetchWalletTransactions(LocalCloudSession session) override;

  // Reaches the manager through http() and reads nothing but the status of the reply.
  QCoro::Task<void> postSupportRequest(QString path, Json body, LocalCloudSession session) override;

 protected:
  // Subclasses get the manager here because the field is private. It is a borrowed object and must
  // not be deleted through this reference.
  QNetworkAccessManager& http() const { return http_; }
  // Can be null, so a subclass must check it before use; proofFor already covers that case by
  // yielding no proof.
  DeviceIdentityService* identity() const { return identity_; }
  // The device proof, or none without an identity service.
  QCoro::Task<std::optional<DeviceIdentityProof>> proofFor(LocalDeviceProfile device) const;

 private:
  // Borrowed: it must outlive the client and every task started from it.
  QNetworkAccessManager& http_;
  // Also borrowed, and the only one of the three that may be missing, which is why it is a pointer
  // and not a reference.
  DeviceIdentityService* identity_;
  // Stamps clientSentAt on each push. Since only a reference is kept, a clock passed to the
  // constructor must live as long as the client; a temporary would dangle.
  const Clock& clock_;
};
