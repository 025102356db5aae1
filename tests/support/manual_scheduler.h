/*
 * Replaces real timers with a list of entries and a clock that advance() moves by hand. once() and
 * every() both go through add(), which shares each entry between the list and the handle it
 * returns. Destroying a handle only marks its entry cancelled; nextDue() sweeps such entries out
 * before it picks the next one.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/support/timer_scheduler.h"

// Timers that fire only when a test moves the clock: advance(20s) runs, in time
// order, every tick that falls due on the way, with the clock set to each tick's time.
class ManualScheduler final : public TimerScheduler {
 public:
  explicit ManualScheduler(DateTime start = DateTime::local(2026, 1, 5, 10, 0, 0)) : clock_(start) {}

  // The caller must keep the returned handle: dropping it cancels the timer before it can fire.
  std::unique_ptr<ScheduledTimer> once(std::chrono::milliseconds delay, std::function<void()> fire) override {
    return add(delay, std::chrono::milliseconds(0), std::move(fire));
  }
  std::unique_ptr<ScheduledTimer> every(std::chrono::milliseconds period,
                                        std::function<void()> tick) override {
    return add(period, period, std::move(tick));
  }
  const Clock& clock() const override { return clock_; }
  DateTime now() const { return clock_.now(); }

  void advance(std::chrono::milliseconds span) {
    // The end is fixed before any callback runs, so a timer started by a callback also fires in
    // this call if it falls due by then. With every(5s), advance(20s) ticks at 5, 10, 15 and 20
    // seconds.
    const qint64 end = clock_.now().microsecondsSinceEpoch() + micros(span);
    while (const std::shared_ptr<Entry> next = nextDue(end)) {
      clock_.set(DateTime::fromMicroseconds(next->dueMicros));
      // The entry is rescheduled or retired before its callback runs, so activeTimers() called
      // inside a one-shot's callback no longer counts it. A period of 0 makes a one-shot.
      if (next->periodMicros > 0) {
        next->dueMicros += next->periodMicros;
      } else {
        next->cancelled = true;
      }
      // The callback may destroy its own handle: next still shares the entry, so the running
      // function stays alive.
      next->fire();
    }
    clock_.set(DateTime::fromMicroseconds(end));
  }

  // Timers that are still live.
  int activeTimers() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
  }

 private:
  struct Entry {
    qint64 dueMicros = 0;
    qint64 periodMicros = 0;
    qint64 order = 0;
    bool cancelled = false;
    std::function<void()> fire;
  };
  class Handle final : public ScheduledTimer {
   public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override { entry_->cancelled = true; }

   private:
    std::shared_ptr<Entry> entry_;
  };

  static qint64 micros(std::chrono::milliseconds span) { return span.count() * 1000; }

  std::unique_ptr<ScheduledTimer> add(std::chrono::milliseconds delay, std::chrono::milliseconds period,
                                      std::function<void()> fire) {
    auto entry = std::make_shared<Entry>();
    entry->dueMicros = clock_.now().microsecondsSinceEpoch() + micros(delay);
    entry->periodMicros = micros(period);
    entry->order = nextOrder_++;
    entry->fire = std::move(fire);
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }

  std::shared_ptr<Entry> nextDue(qint64 end) {
    std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
    std::shared_ptr<Entry> best;
    for (const auto& entry : entries_) {
      if (entry->dueMicros > end) continue;
      // Entries due at the same moment fire in the order they were added.
      if (!best || entry->dueMicros < best->dueMicros ||
          (entry->dueMicros == best->dueMicros && entry->order < best->order)) {
        best = entry;
      }
    }
    return best;
  }

  FixedClock clock_;
  std::vector<std::shared_ptr<Entry>> entries_;
  qint64 nextOrder_ = 0;
};
