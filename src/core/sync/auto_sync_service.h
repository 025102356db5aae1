#pragma once

#include <QObject>

#include <QCoroTask>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "core/network/network_status_service.h"
#include "core/support/timer_scheduler.h"
#include "core/sync/auto_sync_target.h"
#include "core/sync/sync_interval.h"

// Keeps local changes flowing to the cloud and the cloud's product and customer
// changes flowing back: a first run 3 s after start, an upload every 20 s, a pull at
// the pull interval, and an upload after every local change. Failures never reach
// the screens as errors, only as the signals below for a status line; each direction
// backs off on its own.
class AutoSyncService final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFirstRunDelay{3000};
  static constexpr std::chrono::milliseconds kUploadPeriod{20000};
  static constexpr std::chrono::seconds kOfflineWait{30};
  static constexpr int kMinSyncIntervalSeconds = sync_interval::kMinSeconds;
  static constexpr int kMaxSyncIntervalSeconds = sync_interval::kMaxSeconds;
  static constexpr int kDefaultSyncIntervalSeconds = sync_interval::kDefaultSeconds;

  // Where one direction stands.
  struct Direction {
    bool busy = false;
    int failureCount = 0;
    std::optional<DateTime> nextAttemptAt;  // no attempt before this time
  };

  AutoSyncService(AutoSyncTarget& target, NetworkStatusService& network,
                  TimerScheduler& scheduler = TimerScheduler::system(), QObject* parent = nullptr);
  ~AutoSyncService() override;

  // Starts network monitoring and schedules the first run; later calls do nothing.
  void start();
  // One upload attempt, then a pull when `includePull` and the upload pushed. Never fails.
  QCoro::Task<> triggerUpload(bool includePull = false);
  // One pull attempt. Never fails.
  QCoro::Task<> triggerPull();
  // After a local change: an upload with pull, not awaited.
  void notifyLocalMutation();
  // Sets the pull interval, clamped to 20..300 s; a started service restarts its pull timer.
  void updateSyncInterval(int seconds);
  // Cancels the timers; a running attempt finishes and records its result.
  void dispose();

  int syncIntervalSeconds() const { return syncIntervalSeconds_; }
  bool isStarted() const { return started_; }
  const Direction& upload() const { return upload_; }
  const Direction& pull() const { return pull_; }

  // The wait after `failureCount` consecutive failures.
  static std::chrono::seconds backoffDelay(int failureCount);

 signals:
  // The direction's slot was taken: the queue is read and, when there is work, the
  // cloud is called. Waits for the network or a back-off start nothing.
  void attemptStarted(SyncDirection direction);
  // On a failure, in this order: the error's text (as a stored sync error reads), the
  // wait before the direction may try again, then the attempt's end.
  void attemptFailed(SyncDirection direction, const QString& message);
  void backingOff(SyncDirection direction, std::chrono::seconds delay);
  void attemptFinished(SyncDirection direction, bool succeeded);

 private:
  void firstRun();
  QCoro::Task<bool> isOnlineForSync();
  // Takes the direction's slot when it is free, allowed and online; false otherwise
  // (also when the service went away while the network was asked).
  QCoro::Task<bool> beginAttempt(Direction& direction);
  bool isAttemptAllowed(const Direction& direction) const;
  void recordSuccess(Direction& direction);
  void recordFailure(Direction& direction, const QString& message);
  SyncDirection directionOf(const Direction& direction) const;
  void applySyncIntervalFromState();
  void startPullTimer();

  AutoSyncTarget& target_;
  NetworkStatusService& network_;
  TimerScheduler& scheduler_;
  bool started_ = false;
  int syncIntervalSeconds_ = kDefaultSyncIntervalSeconds;
  Direction upload_;
  Direction pull_;
  std::unique_ptr<ScheduledTimer> startTimer_;
  std::unique_ptr<ScheduledTimer> uploadTimer_;
  std::unique_ptr<ScheduledTimer> pullTimer_;
};
