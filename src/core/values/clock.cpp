/*
 * Reads the system clock, cuts it to whole microseconds and returns it as a DateTime flagged
 * local.
 */
#include "core/values/clock.h"

#include <chrono>

DateTime SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count(), false);
}

const SystemClock& SystemClock::instance() {
  static const SystemClock clock;
  return clock;
}
