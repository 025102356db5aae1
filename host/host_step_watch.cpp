/*
 * Measures how late a repeating timer gets its turn on the event loop and logs the long delays.
 * The constructor opens the log and starts clock and timer, and the destructor adds a closing
 * line.
 */
#include "host_step_watch.h"

#include <QCoreApplication>
#include <QDateTime>

std::unique_ptr<HostStepWatch> HostStepWatch::fromEnvironment() {
  const QString path = qEnvironmentVariable("STORVELLA_UI_STEP_LOG");
  if (path.isEmpty()) return nullptr;
  return std::make_unique<HostStepWatch>(path);
}

HostStepWatch::HostStepWatch(const QString& logPath) : log_(logPath) {
  // Without a log the timer is not started, so the object stays idle.
  if (!log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
  write("start " + QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  // The first turn comes once the event loop runs: the time to it is the start-up step.
  sinceLastTurn_.start();
  timer_.start();
}

HostStepWatch::~HostStepWatch() {
  if (log_.isOpen()) write("end " + QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
}

void HostStepWatch::tick() {
  // The timer's own interval is taken off: turns 30 ms apart give 26 and are logged, turns 23 ms
  // apart give 19 and are not.
  const double stepMs = double(sinceLastTurn_.nsecsElapsed()) / 1e6 - kTickMs;
  sinceLastTurn_.restart();
  if (stepMs < kReportFromMs) return;
  write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + QByteArray::number(stepMs, 'f', 1));
}

void HostStepWatch::write(const QByteArray& line) { log_.write(line + '\n'); }
