/*
 * Declares the Qt widgets for the profile and staff pages and the dialogs that go with them. A
 * card keeps a pointer to a state object from account_states.h, which makes the cloud calls and
 * holds the results, while the widget side draws them. Pages get a WorkspaceContext, but cards get
 * only a gateway, a crash log and, through setSession, a session. Until a connected session has
 * arrived, the states make no cloud call.
 */
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

#include "app/workspace_context.h"
#include "features/account/account_states.h"

class QLabel;
class QVBoxLayout;
class SVButton;
class SVInput;
class SettingsNotices;

// The owner's profile page with its account cards, and the staff and roles page. Each
// loads when it is built and after its own actions; a repaint never loads.

// A yes/no question with the two given labels ("confirmNo", "confirmYes").
QDialog* accountConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                              const QString& noLabel, const QString& yesLabel);

class AccountSecurityDialog : public QDialog {
  Q_OBJECT

 public:
  AccountSecurityDialog(CloudSyncGateway* client, std::optional<LocalCloudSession> session,
                        const QString& name, const std::optional<QString>& phone,
                        const std::optional<QString>& email, const CrashLogService* crashLog,
                        QWidget* parent = nullptr);

  // Starts as nullopt. A value carries the trimmed name, phone and email that
  // OwnerProfileState::applySecurityResult lays over the stored profile, so callers must check it
  // first.
  std::optional<AccountSecuritySaveResult> result() const { return result_; }
  AccountSecurityState* state() const { return state_; }
  void save();

 private:
  void showState();

  AccountSecurityState* state_;
  // These five match, in this order, the text arguments of AccountSecurityState::save; swapping
  // two would still compile, as they share one type.
  SVInput *name_, *phone_, *email_, *password_, *confirm_;
  QLabel* error_;
  SVButton* cancel_;
  SVButton* save_;
  std::optional<AccountSecuritySaveResult> result_;
};

// A new load may start while an older one is still waiting: AccountActivityState numbers its loads
// and drops a reply that is not from the latest.
class BusinessActivityPanel : public QWidget {
  Q_OBJECT

 public:
  BusinessActivityPanel(CloudSyncGateway* client, const CrashLogService* crashLog, QWidget* parent = nullptr);
  // Each loads: the first session without clearing, later ones and a new counter clearing.
  void setSession(std::optional<LocalCloudSession> session);
  void setRefreshCounter(int counter);
  AccountActivityState* state() const { return state_; }

 private:
  void rebuild();

  AccountActivityState* state_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
  bool first_ = true;
  int counter_ = 0;
};

class ActiveDevicesPanel : public QWidget {
  Q_OBJECT

 public:
  ActiveDevicesPanel(CloudSyncGateway* client, const CrashLogService* crashLog, QWidget* parent = nullptr);
  void setSession(std::optional<LocalCloudSession> session);
  ActiveDevicesState* state() const { return state_; }
  // The device is taken by value because the coroutine can outlive the caller's object, such as a
  // list entry replaced by a reload.
  QCoro::Task<void> confirmAndAct(CloudBusinessDevice device, bool transfer);

 private:
  void rebuild();

  ActiveDevicesState* state_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
};

class AccountDeletionRequestDialog : public QDialog {
  Q_OBJECT

 public:
  AccountDeletionRequestDialog(const QString& businessName, QWidget* parent = nullptr);
  // AccountDeletionState::request takes a plain value, so check for nullopt before passing this
  // on.
  std::optional<AccountDeletionRequestInput> input() const { return input_; }
  void submit();

 private:
  QString businessName_;
  SVInput* confirmation_;
  SVInput* reason_;
  QLabel* error_;
  std::optional<AccountDeletionRequestInput> input_;
};

class AccountDeletionPanel : public QWidget {
  Q_OBJECT

 public:
  AccountDeletionPanel(CloudSyncGateway* client, const CrashLogService* crashLog, QString businessName,
                       std::function<void()> refreshActivity, QWidget* parent = nullptr);
  void setSession(std::optional<LocalCloudSession> session);
  // Only stores the name, with no repaint or load. A request dialog that is already open has its
  // own businessName_ and does not follow the change.
  void setBusinessName(const QString& name) { businessName_ = name; }
  AccountDeletionState* state() const { return state_; }
  // AccountDeletionState accepts a request only while the status is active and a cancellation only
  // while it is scheduled, so either call can end without reaching the cloud.
  QCoro::Task<void> startRequest();
  QCoro::Task<void> startCancel();

 private:
  void rebuild();

  AccountDeletionState* state_;
  QString businessName_;
  // A plain callback keeps this card free of any link to the activity card or to the page's state.
  std::function<void()> refreshActivity_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
};

class OwnerProfilePage : public QWidget {
  Q_OBJECT

 public:
  OwnerProfilePage(const WorkspaceContext& context, QWidget* parent = nullptr);
  OwnerProfileState* state() const { return state_; }
  // "Manage": the sign-in snack, or the security dialog.
  QCoro::Task<void> manageSecurity();
  // The pointers behind these three getters start as null, so they can be used only once the page
  // has set them.
  BusinessActivityPanel* activityPanel() const { return activity_; }
  ActiveDevicesPanel* devicesPanel() const { return devices_; }
  AccountDeletionPanel* deletionPanel() const { return deletion_; }

 private:
  void reload();
  void showState();

  WorkspaceContext context_;
  OwnerProfileState* state_;
  QVBoxLayout* headerSlot_;
  QVBoxLayout* summarySlot_;
  QWidget* header_ = nullptr;
  QWidget* summary_ = nullptr;
  QWidget* ownerActivity_ = nullptr;
  QWidget* ownerDevices_ = nullptr;
  BusinessActivityPanel* activity_ = nullptr;
  ActiveDevicesPanel* devices_ = nullptr;
  AccountDeletionPanel* deletion_ = nullptr;
};

class StaffManagementPanel : public QWidget {
  Q_OBJECT

 public:
  StaffManagementPanel(CloudSyncGateway* client, const CrashLogService* crashLog, QWidget* parent = nullptr);
  // The page's restored session (and the address the sign-in tile names); loads the list.
  void setSession(std::optional<LocalCloudSession> session, const QString& cloudBaseUrl);
  StaffState* state() const { return state_; }
  void invite();

 private:
  void rebuild();
  QWidget* inviteForm();
  QWidget* memberRow(const CloudStaffMember& member);

  StaffState* state_;
  QString baseUrl_;
  // Held by the panel itself, not by the widgets under content_, so its values do not depend on
  // those widgets living on.
  StaffInviteForm form_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
};

class StaffRolesPage : public QWidget {
  Q_OBJECT

 public:
  StaffRolesPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  StaffManagementPanel* staffPanel() const { return staff_; }

 private:
  // A separate coroutine, since a C++ constructor cannot wait for a task.
  QCoro::Task<void> load();

  WorkspaceContext context_;
  StaffManagementPanel* staff_ = nullptr;
};
