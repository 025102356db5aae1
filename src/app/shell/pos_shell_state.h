#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/shell/pos_module.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/update/update_service.h"
#include "core/values/date_time.h"

class AutoSyncService;
class ChannelMessenger;
class CloudSyncGateway;
class CrashLogService;
class FcmPushNotificationService;
class FileDialogs;
class LocalNotificationEngine;
class LocalNotificationRepository;
class LocalOsNotificationService;
class NetworkStatusService;
class OfflineRepository;
class PosSessionManager;
class TimerScheduler;
struct PosNotificationItem;

// What the shell is given by the root: long-lived services that outlive it.
struct PosShellServices {
  OfflineRepository& repository;
  LocalNotificationRepository& notifications;
  CloudSyncGateway& cloudClient;
  LocalOsNotificationService& toasts;
  FcmPushNotificationService& pushHook;
  PosSessionManager& sessionManager;
  // The process-wide monitor in the program.
  NetworkStatusService& network;
  const CrashLogService& crashLog;
  FileDialogs& fileDialogs;
  // Automatic sync's timers, the notification action's pause and the clock of the
  // double back press.
  TimerScheduler& scheduler;
  // The shell's one update check; empty: the real check against the manifest address.
  std::function<QCoro::Task<UpdateCheckResult>()> checkForUpdate;
  // The host's channels, handed to the workspaces (the billing beep); may be null.
  ChannelMessenger* hostChannels = nullptr;
  // Downloads, verifies and starts an offered installer; empty: the real download from
  // the release's address.
  std::function<QCoro::Task<UpdateInstallResult>(UpdateCheckResult, UpdateService::Progress)> downloadUpdate;
};

// How the billing workspace is to open: a new bill, or its history with a date filter
// ("today", "week", "month", ...).
struct BillingOpening {
  bool history = false;
  QString dateFilter = QStringLiteral("month");

  friend bool operator==(const BillingOpening&, const BillingOpening&) = default;
};

// What a back press of the narrow layout did.
enum class BackOutcome {
  consumed,   // the billing workspace's own handler took it
  wentBack,   // to the module before in the history
  wentHome,   // to the dashboard, the history being empty
  armedExit,  // "Press back again to exit"
  exit,       // a second press within 2 s: close the program
};

// The shell without its widgets: the services that live as long as it does, the loaded
// state, the role and language derived from it, which module shows, the module history
// and the back rules. Every change the chrome must show is one changed() signal.
class PosShellState final : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDoubleBackMicroseconds = 2'000'000;
  // The most pending cloud receipts one load resends.
  static constexpr qsizetype kReceiptBatch = 20;

  // Starts the services and the first load at once.
  PosShellState(PosShellServices services, OnboardingProfile profile,
                std::optional<ShellSnapshot> initialState, QObject* parent = nullptr);
  ~PosShellState() override;

  const PosShellServices& services() const { return services_; }
  const OnboardingProfile& profile() const { return profile_; }

  // The state the chrome shows: the newest load's result once it has one, else the last
  // state any load returned (the initial one at first).
  const std::optional<ShellSnapshot>& shownState() const;
  const std::optional<ShellSnapshot>& lastLoadedState() const { return lastLoadedState_; }
  qint64 unreadNotificationCount() const { return unreadNotificationCount_; }
  ShellRole role() const;
  QString languageCode() const;
  ShellCounts counts() const { return shellCountsOf(shownState()); }
  qint64 bellCount() const { return notificationCount(shownState(), counts(), unreadNotificationCount_); }
  // The update check's answer, once it came.
  const std::optional<UpdateCheckResult>& updateCheckResult() const { return updateResult_; }
  AutoSyncService& autoSync() { return *autoSync_; }
  // Loads still running.
  int runningLoads() const { return runningLoads_; }

  // ---- Loads ----
  // Loads the snapshot, runs the notification rules, and with a connected session (its
  // cookie restored from secure storage) resends pending receipts and fetches the
  // cloud's notifications. None when nothing is stored.
  QCoro::Task<std::optional<ShellSnapshot>> loadShellStateWithNotifications();
  // After a change of business data: a new load and an upload nudge to automatic sync.
  void refreshShell();
  // The language settings' choice: relabel and reload, without a sync nudge.
  void applyShellLanguage(const QString& languageCode);
  // Sends the receipt of one notification the centre marked read or dismissed; failures
  // leave it pending for the next load.
  QCoro::Task<> syncCloudNotificationReceipt(PosNotificationItem item, bool dismissed);

  // ---- Modules ----
  PosModule selectedModule() const { return selectedModule_; }
  const QList<PosModule>& moduleHistory() const { return moduleHistory_; }
  const BillingOpening& billingOpening() const { return billingOpening_; }
  void selectModule(PosModule module, bool recordHistory = true);
  void navigateToModule(PosModule module) { selectModule(module); }
  void openNewBill();
  void openInvoiceHistory(const QString& dateFilter = QStringLiteral("month"));
  // Routes a notification's action key; true when the sync status sheet is to open.
  bool routeNotificationAction(const QString& actionKey);

  // ---- Chrome ----
  bool sidebarCollapsed() const { return sidebarCollapsed_; }
  void toggleSidebarCollapsed();
  bool mobileBottomNavHidden() const { return mobileBottomNavHidden_; }
  void setMobileBottomNavVisible(bool visible);
  using BackHandler = std::function<QCoro::Task<std::optional<bool>>()>;
  // Registered by the billing workspace in the narrow layout; no state change.
  void setActiveMobileBackHandler(BackHandler handler) { backHandler_ = std::move(handler); }
  bool hasBackHandler() const { return static_cast<bool>(backHandler_); }
  QCoro::Task<BackOutcome> handleBack();

  // ---- Device reset ----
  bool resetInProgress() const { return resetInProgress_; }
  void setResetInProgress(bool running);

  bool updateBannerDismissed() const { return updateBannerDismissed_; }
  void dismissUpdateBanner();

 signals:
  void changed();
  // The language changed: the chrome and its texts are labelled again.
  void languageChanged(const QString& languageCode);
  void updateCheckFinished();

 private:
  void startLoad();
  void showModule(PosModule module);
  // Resends waiting receipts, oldest first, until the first failure.
  static QCoro::Task<> retryPendingCloudNotificationReceipts(PosShellServices services,
                                                             LocalCloudSession session);

  PosShellServices services_;
  OnboardingProfile profile_;

  PosModule selectedModule_ = PosModule::dashboard;
  QList<PosModule> moduleHistory_;
  BillingOpening billingOpening_;
  bool sidebarCollapsed_ = false;
  bool mobileBottomNavHidden_ = false;
  bool updateBannerDismissed_ = false;
  bool resetInProgress_ = false;
  std::optional<ShellSnapshot> lastLoadedState_;
  std::optional<QString> languageOverride_;
  qint64 unreadNotificationCount_ = 0;
  BackHandler backHandler_;
  std::optional<DateTime> lastBackPressAt_;

  // Loads are numbered; the newest one's result is what the chrome shows.
  int loadNumber_ = 0;
  int runningLoads_ = 0;
  std::optional<std::optional<ShellSnapshot>> newestResult_;

  // Shared with the running loads, so a load that outlives the shell still ends cleanly.
  std::shared_ptr<LocalNotificationEngine> engine_;
  QFuture<UpdateCheckResult> updateCheck_;
  std::optional<UpdateCheckResult> updateResult_;
  // A load ran before the check had answered: its rule runs with a reload once it has.
  bool updateRuleWaiting_ = false;
  std::unique_ptr<AutoSyncService> autoSync_;
};
