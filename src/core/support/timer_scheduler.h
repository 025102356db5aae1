#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/values/clock.h"

// A running timer; destroying it cancels it.
class ScheduledTimer {
 public:
  virtual ~ScheduledTimer() = default;
};

// Where background services get their timers and their "now", so tests can run
// minutes of schedule in a moment by moving a manual clock.
class TimerScheduler {
 public:
  virtual ~TimerScheduler() = default;

  // Calls `fire` once after `delay`.
  virtual std::unique_ptr<ScheduledTimer> once(std::chrono::milliseconds delay,
                                               std::function<void()> fire) = 0;
  // Calls `tick` every `period` until the returned timer is destroyed.
  virtual std::unique_ptr<ScheduledTimer> every(std::chrono::milliseconds period,
                                                std::function<void()> tick) = 0;
  virtual const Clock& clock() const = 0;

  // QTimer on the current thread's event loop and the system clock.
  static TimerScheduler& system();
};
