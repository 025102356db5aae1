/*
 * Keeps local data and the cloud in step by running uploads and pulls on timers and after local
 * changes. start() schedules a delayed first run, which tries an upload and then sets up both
 * repeating timers. Every trigger passes beginAttempt, which refuses a direction that is busy,
 * waiting or offline; recordSuccess or recordFailure then sets when the next attempt may start.
 * Upload and pull keep separate states, so a failing pull does not delay uploads. The coroutines
 * can outlive the service, so they check a QPointer after waiting.
 */
#include "core/sync/auto_sync_service.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "core/offline/usecases/sync_state_mutation.h"

namespace {

constexpr std::array<std::chrono::seconds, 7> kBackoff{
    std::chrono::seconds(10),   std::chrono::seconds(30),  std::chrono::seconds(60),
    std::chrono::seconds(120),  std::chrono::seconds(300), std::chrono::seconds(900),
    std::chrono::seconds(1800),
};

}  // namespace

AutoSyncService::AutoSyncService(AutoSyncTarget& target, NetworkStatusService& network,
                                 TimerScheduler& scheduler, QObject* parent)
    : QObject(parent), target_(target), network_(network), scheduler_(scheduler) {}

AutoSyncService::~AutoSyncService() { dispose(); }

// The first failure gives 10 seconds, the third 60, the seventh and later ones 1800. The clamp
// keeps the index inside the table, also for a count of 0.
std::chrono::seconds AutoSyncService::backoffDelay(int failureCount) {
  return kBackoff[static_cast<size_t>(
      std::clamp(failureCount - 1, 0, static_cast<int>(kBackoff.size()) - 1))];
}

void AutoSyncService::start() {
  if (started_) return;
  started_ = true;
  network_.startMonitoring();
  startTimer_ = scheduler_.once(kFirstRunDelay, [this] { firstRun(); });
}

void AutoSyncService::firstRun() {
  QCoro::Task<> first = triggerUpload(true);  // runs on by itself
  uploadTimer_ = scheduler_.every(kUploadPeriod, [this] { QCoro::Task<> tick = triggerUpload(); });
  startPullTimer();
}

void AutoSyncService::startPullTimer() {
  // Assigning the new timer destroys the one held before, which cancels it, so two pull timers
  // never run side by side.
  pullTimer_ = scheduler_.every(std::chrono::seconds(syncIntervalSeconds_),
                                [this] { QCoro::Task<> tick = triggerPull(); });
}

// A change that arrives while an upload is busy or waiting starts nothing; the repeating upload
// timer tries again later.
void AutoSyncService::notifyLocalMutation() { QCoro::Task<> attempt = triggerUpload(true); }

void AutoSyncService::updateSyncInterval(int seconds) {
  const int clamped = sync_interval::clampSeconds(seconds);
  // Restarting the timer for an unchanged value would push the next pull back each time.
  if (clamped == syncIntervalSeconds_) return;
  syncIntervalSeconds_ = clamped;
  // Before the first run the pull timer does not exist yet; it will use the new value.
  if (!started_ || !pullTimer_) return;
  startPullTimer();
}

// Stops further ticks, not an attempt already under way. started_ stays set, so a later start()
// does nothing.
void AutoSyncService::dispose() {
  uploadTimer_.reset();
  pullTimer_.reset();
  startTimer_.reset();
}

QCoro::Task<bool> AutoSyncService::isOnlineForSync() {
  try {
    QCoro::Task<bool> checking = network_.checkNow();
    const bool online = co_await checking;
    co_return online;
  } catch (...) {
    // A check that throws counts as offline, so it leads to the short wait and not to a counted
    // failure.
    co_return false;
  }
}

bool AutoSyncService::isAttemptAllowed(const Direction& direction) const {
  return !direction.nextAttemptAt || !(scheduler_.clock().now() < *direction.nextAttemptAt);
}

SyncDirection AutoSyncService::directionOf(const Direction& direction) const {
  // Tells the directions apart by address, so the argument must be the member itself; a copy of
  // upload_ would pass for the pull.
  return &direction == &upload_ ? SyncDirection::Upload : SyncDirection::Pull;
}

void AutoSyncService::recordSuccess(Direction& direction) {
  direction.failureCount = 0;
  direction.nextAttemptAt.reset();
  emit attemptFinished(directionOf(direction), true);
}

void AutoSyncService::recordFailure(Direction& direction, const QString& message) {
  direction.failureCount += 1;
  const std::chrono::seconds delay = backoffDelay(direction.failureCount);
  // A third failure in a row at 10:00:00 blocks this direction until 10:01:00.
  direction.nextAttemptAt = scheduler_.clock().now().addSeconds(delay.count());
  const SyncDirection which = directionOf(direction);
  emit attemptFailed(which, message);
  emit backingOff(which, delay);
  emit attemptFinished(which, false);
}

void AutoSyncService::applySyncIntervalFromState() {
  try {
    updateSyncInterval(target_.loadSyncIntervalSeconds());
  } catch (...) {
    // A setting that cannot be read leaves the interval as it was.
  }
}

QCoro::Task<bool> AutoSyncService::beginAttempt(Direction& direction) {
  if (direction.busy || !isAttemptAllowed(direction)) co_return false;
  QPointer<AutoSyncService> self(this);
  QCoro::Task<bool> checking = isOnlineForSync();
  const bool online = co_await checking;
  // The service may be gone, or another trigger may have taken the slot meanwhile.
  if (!self || direction.busy) co_return false;
  if (!online) {
    // Being offline is no failure: wait, but leave the failure count alone.
    direction.nextAttemptAt = scheduler_.clock().now().addSeconds(kOfflineWait.count());
    co_return false;
  }
  // Nothing is awaited between the busy check above and this line, so two triggers cannot both
  // take the slot. The caller must clear it.
  direction.busy = true;
  emit attemptStarted(directionOf(direction));
  co_return true;
}

QCoro::Task<> AutoSyncService::triggerUpload(bool includePull) {
  QCoro::Task<bool> beginning = beginAttempt(upload_);
  if (!co_await beginning) co_return;
  QPointer<AutoSyncService> self(this);
  bool pushed = false;
  try {
    const AutoSyncSummary summary = target_.loadAutoSyncSummary();
    // With nothing to push, or no connection, the attempt still counts as a success and clears the
    // failure count.
    if (summary.isConnected && (summary.pendingCount > 0 || summary.failedCount > 0)) {
      QCoro::Task<CloudSyncPushResult> pushing = target_.runOnlineSync();
      co_await pushing;
      pushed = true;
    }
    if (!self) co_return;
    recordSuccess(upload_);
  } catch (...) {
    if (!self) co_return;
    recordFailure(upload_, syncErrorText(std::current_exception()));
  }
  // A push that throws leaves pushed false, so no pull follows it. The upload slot stays taken
  // until the pull ends, and triggerPull records its failures under its own direction.
  if (pushed && includePull) {
    QCoro::Task<> pulling = triggerPull();
    co_await pulling;
    if (!self) co_return;
  }
  upload_.busy = false;
}

QCoro::Task<> AutoSyncService::triggerPull() {
  QCoro::Task<bool> beginning = beginAttempt(pull_);
  if (!co_await beginning) co_return;
  QPointer<AutoSyncService> self(this);
  bool pulled = false;
  try {
    const AutoSyncSummary summary = target_.loadAutoSyncSummary();
    if (summary.isConnected) {
      QCoro::Task<CloudPullMergeResult> pulling = target_.pullCloudChanges();
      co_await pulling;
      pulled = true;
    }
    if (!self) co_return;
    recordSuccess(pull_);
  } catch (...) {
    if (!self) co_return;
    recordFailure(pull_, syncErrorText(std::current_exception()));
  }
  // Rereads the interval after a finished pull, so a changed setting takes effect without a
  // restart.
  if (pulled) applySyncIntervalFromState();
  pull_.busy = false;
}
