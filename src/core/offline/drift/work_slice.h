#pragma once

#include <QtGlobal>

#include <chrono>
#include <limits>

// A share of work run on the UI thread: it ends once its time or its number of rows is
// spent. Work in slices counts what it does and stops between rows when the slice is
// spent, so the event loop runs again before the next slice.
class WorkSlice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr qint64 noRowLimit = std::numeric_limits<qint64>::max();

  explicit WorkSlice(std::chrono::nanoseconds time, qint64 rows = noRowLimit)
      : deadline_(time == std::chrono::nanoseconds::max() ? Clock::time_point::max() : Clock::now() + time),
        rowsLeft_(rows) {}

  // No limit: the work runs to its end in one go.
  static WorkSlice unlimited() { return WorkSlice(std::chrono::nanoseconds::max()); }

  // Counts `rows` done; true once the slice is spent. The clock is read every few rows,
  // as one row takes far less than reading it.
  bool spend(qint64 rows = 1) {
    rowsLeft_ = rows >= rowsLeft_ ? 0 : rowsLeft_ - rows;
    sinceClock_ += rows;
    if (rowsLeft_ == 0) return true;
    if (sinceClock_ < clockEvery && rows < clockEvery) return false;
    sinceClock_ = 0;
    if (Clock::now() >= deadline_) rowsLeft_ = 0;
    return rowsLeft_ == 0;
  }
  bool spent() const { return rowsLeft_ == 0; }
  // At most `rows`, and no more than the slice has left (at least one).
  qint64 rowsAtMost(qint64 rows) const { return qMax<qint64>(1, qMin(rows, rowsLeft_)); }

 private:
  static constexpr qint64 clockEvery = 64;

  Clock::time_point deadline_;
  qint64 rowsLeft_;
  qint64 sinceClock_ = 0;
};
