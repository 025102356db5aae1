#pragma once

#include <QObject>

#include <QCoroSignal>

#include <stdexcept>
#include <vector>

#include "core/sync/auto_sync_target.h"
#include "support/manual_scheduler.h"

// Holds a scripted step until the test releases it.
class StepGate : public QObject {
  Q_OBJECT

 signals:
  void released();
};

// The data core as automatic sync sees it: a scripted queue summary, and pushes and
// pulls that succeed, fail or wait for the test, each recorded with its time.
class FakeAutoSyncTarget final : public AutoSyncTarget {
 public:
  explicit FakeAutoSyncTarget(const ManualScheduler& scheduler) : scheduler_(scheduler) {}

  AutoSyncSummary summary{true, 1, 0};
  bool summaryFails = false;
  bool pushFails = false;
  bool pullFails = false;
  bool holdPush = false;
  int syncIntervalSeconds = 60;
  std::vector<qint64> pushTimes;  // seconds since the scheduler's start
  std::vector<qint64> pullTimes;
  StepGate gate;

  AutoSyncSummary loadAutoSyncSummary() override {
    if (summaryFails) throw std::runtime_error("state unreadable");
    return summary;
  }

  QCoro::Task<CloudSyncPushResult> runOnlineSync() override {
    pushTimes.push_back(elapsedSeconds());
    if (holdPush) {
      auto release = qCoro(&gate, &StepGate::released);
      co_await release;
    }
    if (pushFails) throw std::runtime_error("push refused");
    co_return CloudSyncPushResult{};
  }

  QCoro::Task<CloudPullMergeResult> pullCloudChanges() override {
    pullTimes.push_back(elapsedSeconds());
    if (pullFails) throw std::runtime_error("pull refused");
    co_return CloudPullMergeResult{};
  }

  int loadSyncIntervalSeconds() override { return syncIntervalSeconds; }

 private:
  qint64 elapsedSeconds() const {
    return (scheduler_.now().microsecondsSinceEpoch() - start_.microsecondsSinceEpoch()) / 1000000;
  }

  const ManualScheduler& scheduler_;
  DateTime start_ = scheduler_.now();
};
