#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

// For the real-window benchmark (bench/real_window_bench.py): a stall probe on the UI
// thread. A timer wants a turn every few milliseconds; a turn that comes late means a
// step held the event loop that long. Each step longer than kReportFromMs is appended to
// the log as "<wall clock at its end, ms since the epoch> <length in ms>".
class HostStepWatch final : public QObject {
 public:
  static constexpr int kTickMs = 4;
  static constexpr double kReportFromMs = 20;

  // Started when STORVELLA_UI_STEP_LOG names a file; none otherwise.
  static std::unique_ptr<HostStepWatch> fromEnvironment();

  explicit HostStepWatch(const QString& logPath);
  ~HostStepWatch() override;

 private:
  void tick();
  void write(const QByteArray& line);

  QFile log_;
  QTimer timer_;
  QElapsedTimer sinceLastTurn_;
};
