#pragma once

#include "core/values/date_time.h"

// The source of "now". Every rule reads it once per change, so tests can fix time.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date-time.
  virtual DateTime now() const = 0;
};

// The system's wall clock, with microseconds.
class SystemClock final : public Clock {
 public:
  DateTime now() const override;
  // One process-wide instance for the production wiring.
  static const SystemClock& instance();
};

// A clock that tells the time it is set to; tests move it forward by hand.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime now = DateTime()) : now_(now) {}
  DateTime now() const override { return now_; }
  void set(DateTime now) { now_ = now; }
  void advanceMicroseconds(qint64 micros) { now_ = now_.addMicroseconds(micros); }

 private:
  DateTime now_;
};
