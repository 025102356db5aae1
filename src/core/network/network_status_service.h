#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/support/timer_scheduler.h"

enum class InternetStatus { checking, online, offline };

// Can this counter reach the internet right now? One monitor serves the whole
// program: callers that ask at the same moment share one running check, an answer is
// reused for 2 s, and while monitoring it checks every 3 s. statusChanged tells
// listeners after every change of status.
class NetworkStatusService final : public QObject {
  Q_OBJECT

 public:
  // Answers whether `target` is reachable within `limit` per network step.
  using Probe = std::function<QCoro::Task<bool>(QUrl target, std::chrono::milliseconds limit)>;

  static constexpr std::chrono::milliseconds kProbeLimit{1800};
  static constexpr std::chrono::milliseconds kPollPeriod{3000};
  static constexpr std::chrono::milliseconds kCacheTime{2000};

  NetworkStatusService(TimerScheduler& scheduler, QUrl target, Probe probe, QObject* parent = nullptr);
  ~NetworkStatusService() override;

  // The program's monitor: probes the update manifest address, on the system's timers.
  // The root owns it, for the run.
  static std::unique_ptr<NetworkStatusService> makeSystem();

  InternetStatus status() const { return status_; }
  const QUrl& target() const { return target_; }

  // True when the internet is reachable. Never fails.
  QCoro::Task<bool> checkNow(bool force = false);
  // A forced check now, then one every 3 s; does nothing while already polling.
  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const { return pollTimer_ != nullptr; }

 signals:
  void statusChanged(InternetStatus status);
  // The answer of the running check, for the callers that joined it.
  void checkFinished(bool online);

 private:
  void setStatus(InternetStatus value);
  bool cacheIsFresh() const;

  TimerScheduler& scheduler_;
  QUrl target_;
  Probe probe_;
  InternetStatus status_ = InternetStatus::checking;
  std::optional<DateTime> lastCompletedAt_;
  bool checkRunning_ = false;
  std::unique_ptr<ScheduledTimer> pollTimer_;
};

// The steps of the default probe, in the order it tries them.
namespace network_probe {

// HEAD, then GET on the target (any answer 200..499 counts), then a TCP connect to the
// target's host and port, then a TCP connect to `fallback` ("host:port"; none when empty).
QCoro::Task<bool> defaultProbe(QUrl target, std::chrono::milliseconds limit, QString fallback);
QCoro::Task<bool> httpProbe(QUrl target, std::chrono::milliseconds limit, QByteArray method);
QCoro::Task<bool> tcpProbe(QString host, quint16 port, std::chrono::milliseconds limit);

}  // namespace network_probe

// The text a screen shows when a feature needs the internet and it is not there.
QString internetUnavailableMessage(const QString& featureName);

// A forced check; when offline, hands the message for `featureName` to `showSnack`
// (the caller makes that a no-op once its screen is gone) and answers false.
QCoro::Task<bool> ensureInternetAvailable(NetworkStatusService& monitor, QString featureName,
                                          std::function<void(const QString&)> showSnack);
