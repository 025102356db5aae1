/*
 * Implements the timer interface with QTimer and the system clock. Each call to once or every
 * returns an object that owns its QTimer, so the caller must keep that object for as long as the
 * callback should run.
 */
#include "core/support/timer_scheduler.h"

#include <QTimer>

namespace {

class QtScheduledTimer final : public ScheduledTimer {
 public:
  QtScheduledTimer(std::chrono::milliseconds interval, bool repeat, std::function<void()> fire) {
    timer_.setSingleShot(!repeat);
    // Coarse timers may drift by about 5% of the interval, so a 60-second tick can come some 3
    // seconds early or late.
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(interval);
  }

 private:
  QTimer timer_;
};

class QtTimerScheduler final : public TimerScheduler {
 public:
  std::unique_ptr<ScheduledTimer> once(std::chrono::milliseconds delay, std::function<void()> fire) override {
    return std::make_unique<QtScheduledTimer>(delay, false, std::move(fire));
  }
  std::unique_ptr<ScheduledTimer> every(std::chrono::milliseconds period,
                                        std::function<void()> tick) override {
    return std::make_unique<QtScheduledTimer>(period, true, std::move(tick));
  }
  const Clock& clock() const override { return SystemClock::instance(); }
};

}  // namespace

TimerScheduler& TimerScheduler::system() {
  static QtTimerScheduler scheduler;
  return scheduler;
}
