#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

// For the screen benchmarks: the longest single step the UI thread takes, as the event
// loop sees it.
inline double millisecondsOf(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

// Turns the event loop until `done` says so.
inline void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Records the longest time the event loop went without a turn.
class StepWatch {
 public:
  StepWatch() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  void stop() {
    tick();
    timer_.stop();
  }
  double longestMilliseconds() const { return millisecondsOf(longest_); }

 private:
  void tick() {
    longest_ = std::max(longest_, clock_.nsecsElapsed());
    clock_.restart();
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

// The longest of steps timed one by one, for work that runs on the UI thread without
// turning the event loop.
class LongestStep {
 public:
  void add(qint64 nanoseconds) { longest_ = std::max(longest_, nanoseconds); }
  double milliseconds() const { return millisecondsOf(longest_); }

 private:
  qint64 longest_ = 0;
};
