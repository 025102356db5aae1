#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "app/root/cloud_auth_result.h"
#include "core/offline/shell_snapshot.h"
#include "core/onboarding/onboarding_profile.h"
#include "core/support/timer_scheduler.h"

class RootServices;

// The full-window screens the root chooses between.
enum class RootScreen { loading, loadFailed, onboarding, shell, gate };

// The root of the application without its widgets: it loads what the first screen needs,
// chooses that screen and carries out what the screens hand back (sign-in, onboarding,
// logout, device reset). Every change of what is shown is one changed() signal.
class RootState final : public QObject {
  Q_OBJECT

 public:
  // The loading screen stays at least this long at start-up.
  static constexpr std::chrono::milliseconds minimumLoadingTime{4000};

  // `scheduler` times the loading screen's minimum (tests hand in a manual one).
  RootState(RootServices& services, TimerScheduler& scheduler, QObject* parent = nullptr);
  ~RootState() override;

  // Starts the start-up load without waiting for it.
  void start();
  // The start-up load. It ends on the first screen, or on the load-failed screen when a
  // step fails (the failure is in the crash log), once the minimum time has passed.
  QCoro::Task<> loadProfile();
  // Runs the start-up load again from the load-failed screen.
  void retryLoad();

  RootScreen screen() const;
  // Identifies the shown screen: a new key is a new screen with new state.
  QString screenKey() const;

  const std::optional<OnboardingProfile>& profile() const { return profile_; }
  // What was read last for the shell (may be absent: after a logout the shell reads its own).
  const std::optional<ShellSnapshot>& snapshot() const { return snapshot_; }
  const std::optional<OnboardingProfile>& pendingCloudProfile() const { return pendingCloudProfile_; }
  const std::optional<PendingCloudCredentials>& pendingCredentials() const { return pendingCredentials_; }
  bool awaitingOnboarding() const { return awaitingOnboarding_; }
  bool loading() const { return loading_; }
  bool cloudConnected() const { return cloudConnected_; }
  // The message of a failed start-up load.
  const std::optional<QString>& loadFailure() const { return loadFailure_; }
  // Why a device reset that had already deleted data did not finish; the gate shows it
  // until the next sign-in.
  const std::optional<QString>& resetFailure() const { return resetFailure_; }
  // The timers and clock of the root's screens (the gate's countdown).
  TimerScheduler& scheduler() const { return scheduler_; }
  // The cache warm-up still has slices to run.
  bool warmingUp() const { return warmup_.isActive(); }
  // The share (0 to 1) of the database file's upgrade done, while one runs at start-up
  // (indexes and counts an older program's file lacks); absent otherwise.
  std::optional<double> upgradeProgress() const { return upgradeProgress_; }

  // The gate signed in.
  void handleCloudAuthenticated(CloudAuthResult result);
  // Onboarding is complete; a failure reaches the caller.
  QCoro::Task<> saveProfile(OnboardingProfile profile);
  // The shell has disconnected the session: back to the gate, keeping the profile.
  void requireCloudLogin();
  // The user confirmed a device reset. A failure before anything was deleted reaches the
  // caller over the previous screen; once data is deleted the reset ends at the gate,
  // which shows the failure.
  QCoro::Task<> resetProfile();

 signals:
  void changed();
  // upgradeProgress() moved.
  void upgradeProgressChanged();

 private:
  struct LoadResult {
    std::optional<OnboardingProfile> profile;
    std::optional<ShellSnapshot> snapshot;
    bool connected = false;
    std::optional<QString> failure;
  };

  QCoro::Task<LoadResult> readFirstScreen();
  QCoro::Task<> upgradeDatabaseFile();
  void setUpgradeProgress(std::optional<double> progress);
  void finishLoadingWhenReady();
  void startCacheWarmup();
  void warmupStep();

  RootServices& services_;
  TimerScheduler& scheduler_;

  std::optional<OnboardingProfile> profile_;
  std::optional<ShellSnapshot> snapshot_;
  std::optional<OnboardingProfile> pendingCloudProfile_;
  std::optional<PendingCloudCredentials> pendingCredentials_;
  bool awaitingOnboarding_ = false;
  bool loading_ = true;
  bool cloudConnected_ = false;
  std::optional<QString> loadFailure_;
  std::optional<QString> resetFailure_;

  // The start-up load ends when both its reads and its minimum time are done.
  std::unique_ptr<ScheduledTimer> minimumTimer_;
  bool minimumElapsed_ = false;
  std::optional<LoadResult> loaded_;
  // Bumped by each load, so that a superseded one changes nothing.
  int loadNumber_ = 0;

  QTimer warmup_;

  std::optional<double> upgradeProgress_;
};
