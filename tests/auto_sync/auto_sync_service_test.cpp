/*
 * Runs the automatic sync service on a clock the tests move by hand, so waits of minutes pass at
 * once. The fake target notes the second of each push and pull, and a flag answers the network
 * probe. A test either starts the service and advances the clock, which fires its timers, or runs
 * one trigger directly; it then reads the recorded seconds and the state of the two directions.
 * Upload and pull keep separate failure counts and waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <memory>

#include "core/network/network_status_service.h"
#include "core/sync/auto_sync_service.h"
#include "fake_auto_sync_target.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"

using namespace std::chrono_literals;

namespace {

// Members are built top down and destroyed bottom up: the scheduler must stand first because the
// others are built with it, and the service last so that it goes before the target and the network
// it uses.
class AutoSyncTest : public ::testing::Test {
 protected:
  ManualScheduler scheduler;
  bool online = true;
  int probes = 0;
  // The probe ignores the address and the time limit and answers with the flag as it stands when
  // asked, so a test goes offline by setting `online`; an earlier answer may still hold for the 2
  // s cache.
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               [this](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> {
                                 ++probes;
                                 co_return online;
                               }};
  FakeAutoSyncTarget target{scheduler};
  // Held by pointer so that a test can destroy the service in the middle of an upload while target
  // and network live on.
  std::unique_ptr<AutoSyncService> service = std::make_unique<AutoSyncService>(target, network, scheduler);

  void releasePush() {
    emit target.gate.released();
    QCoreApplication::processEvents();  // the held push resumes from the event loop
  }

  // Seconds from now until the direction's next allowed attempt.
  qint64 waitSeconds(const AutoSyncService::Direction& direction) const {
    if (!direction.nextAttemptAt) return 0;
    return (direction.nextAttemptAt->microsecondsSinceEpoch() - scheduler.now().microsecondsSinceEpoch()) /
           1000000;
  }
};

using Times = std::vector<qint64>;

TEST_F(AutoSyncTest, FirstRunComesAfterThreeSecondsThenUploadsAndPullsKeepTheirIntervals) {
  service->start();
  service->start();      // a second start changes nothing
  EXPECT_EQ(probes, 1);  // only the monitor's forced check
  EXPECT_TRUE(network.isMonitoring());

  scheduler.advance(2999ms);
  EXPECT_TRUE(target.pushTimes.empty());
  EXPECT_TRUE(target.pullTimes.empty());

  scheduler.advance(1ms);  // the first run: an upload with pull
  EXPECT_EQ(target.pushTimes, Times({3}));
  EXPECT_EQ(target.pullTimes, Times({3}));

  // Uploads come 20 s apart from the first run (3 + 6 × 20 = 123) and pulls 60 s apart, the
  // interval the fake has stored. The upload ticks at 23 and 43 push without pulling.
  scheduler.advance(120s);
  EXPECT_EQ(target.pushTimes, Times({3, 23, 43, 63, 83, 103, 123}));
  EXPECT_EQ(target.pullTimes, Times({3, 63, 123}));
}

TEST_F(AutoSyncTest, FailedUploadsBackOffStepByStepAndOneSuccessResets) {
  target.pushFails = true;
  // Waits in seconds after failures one to eight; the eighth repeats 1800 because the steps end
  // there.
  const qint64 expected[] = {10, 30, 60, 120, 300, 900, 1800, 1800};
  for (int i = 0; i < 8; ++i) {
    runTask(service->triggerUpload());
    EXPECT_EQ(service->upload().failureCount, i + 1);
    EXPECT_EQ(waitSeconds(service->upload()), expected[i]) << "after failure " << i + 1;
    // Inside the wait every trigger is dropped without touching the cloud.
    const size_t pushes = target.pushTimes.size();
    // Goes to one second before the end of the wait, where a trigger must still be dropped; the
    // last second then opens the way for the next round's attempt.
    scheduler.advance(std::chrono::seconds(expected[i] - 1));
    runTask(service->triggerUpload());
    EXPECT_EQ(target.pushTimes.size(), pushes);
    scheduler.advance(1s);
  }
  EXPECT_FALSE(service->upload().busy);

  target.pushFails = false;
  runTask(service->triggerUpload());
  EXPECT_EQ(service->upload().failureCount, 0);
  EXPECT_FALSE(service->upload().nextAttemptAt);
  EXPECT_EQ(service->pull().failureCount, 0);  // the directions keep their own counts
}

TEST_F(AutoSyncTest, PullBacksOffOnItsOwnAndAnUnreadableStateCountsAsAFailure) {
  target.pullFails = true;
  runTask(service->triggerPull());
  runTask(service->triggerPull());  // dropped: still inside the 10 s wait
  EXPECT_EQ(service->pull().failureCount, 1);
  EXPECT_EQ(waitSeconds(service->pull()), 10);
  EXPECT_EQ(target.pullTimes.size(), 1u);

  // An error while reading the queue summary counts as a failed upload, and since the summary is
  // read before the push, no push is recorded.
  target.summaryFails = true;
  runTask(service->triggerUpload());
  EXPECT_EQ(service->upload().failureCount, 1);
  EXPECT_TRUE(target.pushTimes.empty());
}

TEST_F(AutoSyncTest, OfflineWaitsThirtySecondsAndLeavesTheFailureCountAlone) {
  target.pushFails = true;
  runTask(service->triggerUpload());
  ASSERT_EQ(service->upload().failureCount, 1);
  scheduler.advance(10s);

  online = false;
  scheduler.advance(3s);  // past the network answer's 2 s cache
  runTask(service->triggerUpload());
  // The count tells the two cases apart: a second failure would also wait 30 s, but it would raise
  // the count to 2.
  EXPECT_EQ(service->upload().failureCount, 1);
  EXPECT_EQ(waitSeconds(service->upload()), 30);
  runTask(service->triggerPull());
  EXPECT_EQ(service->pull().failureCount, 0);
  EXPECT_EQ(waitSeconds(service->pull()), 30);
  EXPECT_EQ(target.pushTimes.size(), 1u);

  // The upload ticks inside the wait are dropped, even with the internet back.
  online = true;
  target.pushFails = false;
  scheduler.advance(29s);
  runTask(service->triggerUpload());
  EXPECT_EQ(target.pushTimes.size(), 1u);
  scheduler.advance(1s);
  runTask(service->triggerUpload());
  EXPECT_EQ(target.pushTimes.size(), 2u);
  EXPECT_EQ(service->upload().failureCount, 0);
}

TEST_F(AutoSyncTest, ADisconnectedCounterNeverPushesOrPullsAndKeepsNoBackoff) {
  // Five queued and two failed rows would call for a push if the counter were connected. Both
  // failure switches are on so that an attempt slipping through would also show in the counts.
  target.summary = AutoSyncSummary{false, 5, 2};
  target.pushFails = true;
  target.pullFails = true;
  service->start();
  scheduler.advance(10min);
  service->notifyLocalMutation();
  EXPECT_TRUE(target.pushTimes.empty());
  EXPECT_TRUE(target.pullTimes.empty());
  EXPECT_EQ(service->upload().failureCount, 0);
  EXPECT_EQ(service->pull().failureCount, 0);
  EXPECT_FALSE(service->upload().nextAttemptAt);
}

TEST_F(AutoSyncTest, AnUploadWithNothingQueuedDoesNotPullButThePullTimerStillDoes) {
  target.summary = AutoSyncSummary{true, 0, 0};
  service->start();
  scheduler.advance(3s);
  EXPECT_TRUE(target.pushTimes.empty());
  EXPECT_TRUE(target.pullTimes.empty());
  // The pull timer starts with the first run at 3 s, so its first tick is at 3 + 60 = 63.
  scheduler.advance(60s);
  EXPECT_EQ(target.pullTimes, Times({63}));

  // Failed rows alone are worth a push, and the pull follows it.
  target.summary = AutoSyncSummary{true, 0, 3};
  runTask(service->triggerUpload(true));
  EXPECT_EQ(target.pushTimes, Times({63}));
  // The second 63 is the pull that follows the push: the clock has not moved since the timer's
  // pull.
  EXPECT_EQ(target.pullTimes, Times({63, 63}));
}

TEST_F(AutoSyncTest, ALocalChangeWhileAnUploadRunsIsDroppedAndTheNextTickPushesIt) {
  target.holdPush = true;
  service->notifyLocalMutation();
  ASSERT_EQ(target.pushTimes.size(), 1u);
  EXPECT_TRUE(service->upload().busy);
  service->notifyLocalMutation();
  runTask(service->triggerUpload());
  EXPECT_EQ(target.pushTimes.size(), 1u);

  releasePush();
  EXPECT_FALSE(service->upload().busy);
  EXPECT_EQ(target.pullTimes.size(), 1u);  // the first attempt's pull

  target.holdPush = false;
  scheduler.advance(3s);
  runTask(service->triggerUpload());
  // Two pushes in all: the change and the trigger dropped while busy were not kept for later, or
  // there would be more.
  EXPECT_EQ(target.pushTimes.size(), 2u);
}

TEST_F(AutoSyncTest, DisposeDuringAnUploadLetsItFinishAndStopsEveryTimer) {
  service->start();
  target.holdPush = true;
  scheduler.advance(3s);
  ASSERT_TRUE(service->upload().busy);
  service->dispose();
  releasePush();
  EXPECT_FALSE(service->upload().busy);
  EXPECT_EQ(service->upload().failureCount, 0);

  target.holdPush = false;
  const size_t pushes = target.pushTimes.size();
  const size_t pulls = target.pullTimes.size();
  scheduler.advance(10min);
  EXPECT_EQ(target.pushTimes.size(), pushes);
  EXPECT_EQ(target.pullTimes.size(), pulls);
  network.stopMonitoring();
  EXPECT_EQ(scheduler.activeTimers(), 0);
}

TEST_F(AutoSyncTest, AServiceDestroyedDuringAnUploadLeavesTheAttemptHarmless) {
  target.holdPush = true;
  service->notifyLocalMutation();
  ASSERT_EQ(target.pushTimes.size(), 1u);
  // The attempt is still suspended at the gate and resumes after its service is gone, so from
  // there on it must not touch the service; the target it waits in lives on.
  service.reset();
  releasePush();
  EXPECT_TRUE(target.pullTimes.empty());  // the included pull belonged to the gone service
}

TEST_F(AutoSyncTest, ThePullIntervalIsClampedAndRestartsThePullTimer) {
  struct Case {
    int requested;
    int expected;
  };
  for (const Case& c : {Case{5, 20}, Case{1000, 300}, Case{45, 45}}) {
    service->updateSyncInterval(c.requested);
    EXPECT_EQ(service->syncIntervalSeconds(), c.expected) << c.requested;
  }

  // Before the first run the stored value is what the pull timer starts with.
  target.syncIntervalSeconds = 45;
  service->start();
  scheduler.advance(3s);
  target.pullTimes.clear();
  scheduler.advance(45s);
  EXPECT_EQ(target.pullTimes, Times({48}));

  // After a successful pull the interval follows the setting; the next pull comes one
  // full new interval after the change.
  target.syncIntervalSeconds = 120;
  // The running timer keeps its 45 s until the pull at 93, which reads the new setting; the next
  // one is then due at 93 + 120 = 213.
  scheduler.advance(45s);
  EXPECT_EQ(service->syncIntervalSeconds(), 120);
  EXPECT_EQ(target.pullTimes, Times({48, 93}));
  scheduler.advance(119s);
  EXPECT_EQ(target.pullTimes.size(), 2u);
  scheduler.advance(1s);
  EXPECT_EQ(target.pullTimes, Times({48, 93, 213}));
}

// What the service tells a status line, in order.
TEST_F(AutoSyncTest, AttemptsReportTheirStartEndBackOffAndError) {
  QStringList events;
  auto name = [](SyncDirection d) {
    return d == SyncDirection::Upload ? QString("upload") : QString("pull");
  };
  QObject::connect(service.get(), &AutoSyncService::attemptStarted,
                   [&](SyncDirection d) { events << "started " + name(d); });
  QObject::connect(
      service.get(), &AutoSyncService::attemptFailed,
      [&](SyncDirection d, const QString& message) { events << "failed " + name(d) + ": " + message; });
  QObject::connect(service.get(), &AutoSyncService::backingOff,
                   [&](SyncDirection d, std::chrono::seconds delay) {
                     events << QString("back off %1 %2 s").arg(name(d)).arg(delay.count());
                   });
  QObject::connect(service.get(), &AutoSyncService::attemptFinished, [&](SyncDirection d, bool succeeded) {
    events << "finished " + name(d) + (succeeded ? " ok" : " failed");
  });
  QSignalSpy finished(service.get(), &AutoSyncService::attemptFinished);

  struct Case {
    const char* name;
    std::function<void()> script;
    // A function and not a task, because a QCoro task starts as soon as it is made: the attempt
    // must begin after the script has run.
    std::function<QCoro::Task<>()> trigger;
    QStringList expected;
  };
  // The cases run in order on one service and build on each other: the upload's first and second
  // refusal wait 10 and 30 s, and the unreadable queue is its third failure and waits 60 s.
  const std::vector<Case> cases{
      {"an upload with pull",
       [] {},
       [&] { return service->triggerUpload(true); },
       {"started upload", "finished upload ok", "started pull", "finished pull ok"}},
      {"a refused push",
       [&] { target.pushFails = true; },
       [&] { return service->triggerUpload(true); },
       {"started upload", "failed upload: push refused", "back off upload 10 s", "finished upload failed"}},
      {"the second refusal waits longer",
       [&] { scheduler.advance(10s); },
       [&] { return service->triggerUpload(); },
       {"started upload", "failed upload: push refused", "back off upload 30 s", "finished upload failed"}},
      {"inside the wait nothing starts", [] {}, [&] { return service->triggerUpload(); }, {}},
      {"a refused pull",
       [&] { target.pullFails = true; },
       [&] { return service->triggerPull(); },
       {"started pull", "failed pull: pull refused", "back off pull 10 s", "finished pull failed"}},
      {"an unreadable queue",
       [&] {
         scheduler.advance(30s);
         target.summaryFails = true;
       },
       [&] { return service->triggerUpload(); },
       {"started upload", "failed upload: state unreadable", "back off upload 60 s",
        "finished upload failed"}},
      {"offline is a wait, not an attempt",
       [&] {
         scheduler.advance(10min);
         online = false;
       },
       [&] { return service->triggerPull(); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    c.script();
    runTask(c.trigger());
    EXPECT_EQ(events, c.expected);
  }
  // The spy sees the same ends, with their direction and outcome as arguments.
  ASSERT_EQ(finished.count(), 6);
  EXPECT_EQ(finished[1][0].value<SyncDirection>(), SyncDirection::Pull);
  EXPECT_TRUE(finished[1][1].toBool());
  EXPECT_EQ(finished[4][0].value<SyncDirection>(), SyncDirection::Pull);
  EXPECT_FALSE(finished[4][1].toBool());
}

// The argument is the failure count: 5 gives the fifth step, 300 s. 0 takes the first step and 40
// the last, so a count outside the table still gets a wait.
TEST(AutoSyncBackoff, TableIsClampedAtBothEnds) {
  EXPECT_EQ(AutoSyncService::backoffDelay(0), std::chrono::seconds(10));
  EXPECT_EQ(AutoSyncService::backoffDelay(5), std::chrono::seconds(300));
  EXPECT_EQ(AutoSyncService::backoffDelay(40), std::chrono::seconds(1800));
}

}  // namespace
