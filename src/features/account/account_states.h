#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "core/cloud/cloud_account_records.h"
#include "core/offline/local_profiles.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/values/date_time.h"

class CloudSyncGateway;
class CrashLogService;
class OfflineRepository;
class PosSessionManager;

// The plain state behind the owner's profile page, its cloud cards and the staff page.
// Each is a QObject owned by its widget: a cloud call that answers after the widget has
// gone touches nothing. None of them loads by itself; the widgets ask for a load when
// they are shown and after their own actions.

namespace account_text {

// "dd/MM/yyyy HH:mm" in local time; "-" without a time.
QString formatProfileDateTime(const std::optional<DateTime>& time);
// The text trimmed; "-" when absent or blank.
QString emptyDash(const std::optional<QString>& text);
// A failure's text without its leading "Bad state: ", trimmed; `fallback` when nothing
// is left.
QString profileErrorText(const QString& errorText,
                         const QString& fallback = QStringLiteral("Unable to update profile settings."));
// The session when it can reach the cloud: connected and holding its cookie.
std::optional<LocalCloudSession> connectedCloud(const std::optional<LocalCloudSession>& session);

}  // namespace account_text

// What the profile page shows, worked out from its load and the overrides of the
// security dialog. No snapshot (still loading, or nothing stored): the fallbacks.
struct ProfileView {
  QString name;
  QString businessName;
  std::optional<QString> phone;
  std::optional<QString> email;
  QString role;  // as stored; "unauthenticated" without one
  bool connected = false;
  bool isOwner = false;
  QString deviceCode;  // "Counter 01", or "-"
  std::optional<DateTime> lastSyncedAt;
  std::optional<QString> pendingVerificationEmail;
};

// What the security dialog hands back after a successful save.
struct AccountSecuritySaveResult {
  QString message;
  QString fullName;
  QString phone;
  QString email;
  bool emailVerificationSent = false;
};

class OwnerProfileState : public QObject {
  Q_OBJECT

 public:
  OwnerProfileState(OfflineRepository& repository, PosSessionManager& sessions, OnboardingProfile profile,
                    const CrashLogService* crashLog = nullptr, QObject* parent = nullptr);

  // Reads the stored state and restores its cloud session from secure storage. The
  // page keeps showing the previous load until this one ends.
  QCoro::Task<void> load();
  bool loaded() const { return loaded_; }
  int loadCount() const { return loadCount_; }

  ProfileView view() const;
  // The restored session, as the cards get it (absent before the first load).
  std::optional<LocalCloudSession> session() const { return session_; }
  // Whether "Manage" may open the security dialog.
  bool canManageSecurity() const { return account_text::connectedCloud(session_).has_value(); }

  void applySecurityResult(const AccountSecuritySaveResult& result);
  int activityRefresh() const { return activityRefresh_; }
  void refreshActivity();

 signals:
  void changed();
  void activityRefreshChanged(int counter);

 private:
  OfflineRepository& repository_;
  PosSessionManager& sessions_;
  OnboardingProfile profile_;
  const CrashLogService* crashLog_;
  std::optional<ShellSnapshot> snapshot_;
  std::optional<LocalCloudSession> session_;
  bool loaded_ = false;
  int loadCount_ = 0;
  std::optional<QString> nameOverride_, phoneOverride_, emailOverride_;
  std::optional<QString> pendingVerificationEmail_;
  int activityRefresh_ = 0;
};

// The account security dialog's save: the checks, the call, the message.
class AccountSecurityState : public QObject {
  Q_OBJECT

 public:
  AccountSecurityState(CloudSyncGateway* client, std::optional<LocalCloudSession> session,
                       const CrashLogService* crashLog = nullptr, QObject* parent = nullptr);

  // Absent when the check refused or the cloud failed (then `error()` says why).
  QCoro::Task<std::optional<AccountSecuritySaveResult>> save(QString fullName, QString phone, QString email,
                                                             QString newPassword, QString confirmPassword);
  bool busy() const { return busy_; }
  QString error() const { return error_; }

  // The confirmation for a reply; a password that was sent but not reported changed
  // is said to be unchanged.
  static QString messageFor(const CloudAccountProfileUpdateResult& reply, bool passwordSent);

 signals:
  void changed();

 private:
  CloudSyncGateway* client_;
  std::optional<LocalCloudSession> session_;
  const CrashLogService* crashLog_;
  bool busy_ = false;
  QString error_;
};

class AccountActivityState : public QObject {
  Q_OBJECT

 public:
  AccountActivityState(CloudSyncGateway* client, const CrashLogService* crashLog = nullptr,
                       QObject* parent = nullptr);

  void setSession(std::optional<LocalCloudSession> session) { session_ = std::move(session); }
  bool connected() const { return account_text::connectedCloud(session_).has_value(); }
  QCoro::Task<void> reload(bool clearExisting = true);

  const QList<CloudBusinessActivityItem>& items() const { return items_; }
  bool loading() const { return loading_; }
  std::optional<QString> error() const { return error_; }
  int loadCount() const { return loadCount_; }

 signals:
  void changed();

 private:
  CloudSyncGateway* client_;
  const CrashLogService* crashLog_;
  std::optional<LocalCloudSession> session_;
  QList<CloudBusinessActivityItem> items_;
  bool loading_ = false;
  std::optional<QString> error_;
  int loadCount_ = 0;
  int generation_ = 0;
};

class ActiveDevicesState : public QObject {
  Q_OBJECT

 public:
  ActiveDevicesState(CloudSyncGateway* client, const CrashLogService* crashLog = nullptr,
                     QObject* parent = nullptr);

  void setSession(std::optional<LocalCloudSession> session) { session_ = std::move(session); }
  bool connected() const { return account_text::connectedCloud(session_).has_value(); }
  QCoro::Task<void> load();
  // The confirmed actions. Without a connected session they only set the sign-in
  // error; while another runs they do nothing.
  QCoro::Task<void> startTransfer(QString deviceId);
  QCoro::Task<void> removeAccess(QString deviceId);
  // The sign-in refusal of a tap (true: stop before asking for confirmation).
  bool refuseWithoutSession();

  const QList<CloudBusinessDevice>& devices() const { return devices_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  QString success() const { return success_; }
  QString error() const { return error_; }
  int loadCount() const { return loadCount_; }

  static QString signInText() {
    return QStringLiteral("Sign in again from the Storvella login screen before managing active devices.");
  }

 signals:
  void changed();

 private:
  QCoro::Task<void> act(QString deviceId, bool transfer);

  CloudSyncGateway* client_;
  const CrashLogService* crashLog_;
  std::optional<LocalCloudSession> session_;
  QList<CloudBusinessDevice> devices_;
  bool loading_ = false;
  bool busy_ = false;
  QString success_, error_;
  int loadCount_ = 0;
};

// What the deletion request dialog hands back.
struct AccountDeletionRequestInput {
  QString confirmationText;
  std::optional<QString> reason;
};

class AccountDeletionState : public QObject {
  Q_OBJECT

 public:
  // Where the status stands: a deletion is only offered or withdrawn once the cloud
  // has said which it is.
  enum class Status { notConnected, loading, unknown, active, scheduled };

  AccountDeletionState(CloudSyncGateway* client, const CrashLogService* crashLog = nullptr,
                       QObject* parent = nullptr);

  void setSession(std::optional<LocalCloudSession> session) { session_ = std::move(session); }
  bool connected() const { return account_text::connectedCloud(session_).has_value(); }
  QCoro::Task<void> loadStatus();
  // True when the cloud accepted (the activity card should reload).
  QCoro::Task<bool> request(AccountDeletionRequestInput input);
  QCoro::Task<bool> cancel();
  // The sign-in refusal of a tap (true: stop before any dialog).
  bool refuseWithoutSession(bool cancelling);

  Status status() const;
  QString statusText() const;
  QString scheduledForText() const;
  std::optional<CloudAccountDeletionState> state() const { return state_; }
  bool busy() const { return busy_; }
  QString success() const { return success_; }
  QString error() const { return error_; }
  // The status load's failure, shown until a load succeeds.
  QString loadError() const { return loadError_; }

  // The dialog's check: the error, or none when the typed name matches.
  static std::optional<QString> confirmationError(const QString& typed, const QString& businessName);

 signals:
  void changed();

 private:
  QCoro::Task<bool> change(std::optional<AccountDeletionRequestInput> input);

  CloudSyncGateway* client_;
  const CrashLogService* crashLog_;
  std::optional<LocalCloudSession> session_;
  std::optional<CloudAccountDeletionState> state_;
  bool loading_ = false;
  bool busy_ = false;
  QString success_, error_, loadError_;
};

// What the staff page's invitation form holds.
struct StaffInviteForm {
  QString fullName;
  QString mobile;
  QString email;
  QString password;
  QString role = QStringLiteral("cashier");
};

class StaffState : public QObject {
  Q_OBJECT

 public:
  StaffState(CloudSyncGateway* client, const CrashLogService* crashLog = nullptr, QObject* parent = nullptr);

  void setSession(std::optional<LocalCloudSession> session) { session_ = std::move(session); }
  bool connected() const { return account_text::connectedCloud(session_).has_value(); }
  QCoro::Task<void> load();
  // True when the invitation was created (the form should empty its fields).
  QCoro::Task<bool> invite(StaffInviteForm form);
  QCoro::Task<void> update(CloudStaffMember member, std::optional<QString> role,
                           std::optional<bool> isActive);

  const QList<CloudStaffMember>& members() const { return members_; }
  bool busy() const { return busy_; }
  QString note() const { return note_; }
  QString loadError() const { return loadError_; }
  int loadCount() const { return loadCount_; }

  static bool isValidMobile(const QString& mobile);
  static bool passesChecks(const StaffInviteForm& form);
  // The value the row's role drop-down shows: the member's own role for an owner.
  static QString shownRole(const CloudStaffMember& member);
  static bool isEditable(const CloudStaffMember& member) { return member.role != QStringLiteral("owner"); }

 signals:
  void changed();

 private:
  QString errorText(const std::exception_ptr& error) const;

  CloudSyncGateway* client_;
  const CrashLogService* crashLog_;
  std::optional<LocalCloudSession> session_;
  QList<CloudStaffMember> members_;
  bool busy_ = false;
  QString note_, loadError_;
  int loadCount_ = 0;
};
