/*
 * Keeps one shared answer to whether the internet can be reached and supplies the probes that find
 * it. checkNow() returns a recent answer, joins a running check or runs the probe itself, then
 * stores the time, changes the status and wakes the joined callers with checkFinished. Monitoring
 * is a timer that calls checkNow(). The default probe goes from HTTP to plain TCP, each step tried
 * only after the earlier ones failed.
 */
#include "core/network/network_status_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroSignal>

#include "core/cloud/cloud_transport.h"
#include "core/network/http_reply_status.h"
#include "core/support/app_config.h"

using std::chrono::milliseconds;

NetworkStatusService::NetworkStatusService(TimerScheduler& scheduler, QUrl target, Probe probe,
                                           QObject* parent)
    : QObject(parent), scheduler_(scheduler), target_(std::move(target)), probe_(std::move(probe)) {}

NetworkStatusService::~NetworkStatusService() = default;

std::unique_ptr<NetworkStatusService> NetworkStatusService::makeSystem() {
  return std::make_unique<NetworkStatusService>(
      TimerScheduler::system(), QUrl(AppConfig::updateManifestUrl()), [](QUrl target, milliseconds limit) {
        return network_probe::defaultProbe(std::move(target), limit, AppConfig::probeFallback());
      });
}

bool NetworkStatusService::cacheIsFresh() const {
  if (!lastCompletedAt_) return false;
  const qint64 age =
      scheduler_.clock().now().microsecondsSinceEpoch() - lastCompletedAt_->microsecondsSinceEpoch();
  // A clock set back gives a negative age, which counts as stale; an age of exactly 2 s is stale
  // too.
  return age >= 0 && age < std::chrono::microseconds(kCacheTime).count();
}

QCoro::Task<bool> NetworkStatusService::checkNow(bool force) {
  if (!force && cacheIsFresh()) co_return status_ == InternetStatus::online;
  // force skips the cache only: a forced call also joins a check that is running.
  if (checkRunning_) {
    auto joined = qCoro(this, &NetworkStatusService::checkFinished);
    const bool answer = co_await joined;
    co_return answer;
  }
  checkRunning_ = true;
  setStatus(InternetStatus::checking);
  bool online = false;
  try {
    QCoro::Task<bool> probing = probe_(target_, kProbeLimit);
    online = co_await probing;
  } catch (...) {
    online = false;  // a probe that fails is an offline answer
  }
  // Time and flag are set before the signals, so a listener that makes an unforced checkNow() call
  // from one gets the finished answer rather than a wait for a running check.
  lastCompletedAt_ = scheduler_.clock().now();
  checkRunning_ = false;
  setStatus(online ? InternetStatus::online : InternetStatus::offline);
  emit checkFinished(online);
  co_return online;
}

void NetworkStatusService::startMonitoring() {
  if (pollTimer_) return;
  QCoro::Task<bool> first = checkNow(true);  // runs on by itself
  // Unforced: an answer completed 1.5 s before a tick is reused, one from 2.5 s before leads to a
  // new check.
  pollTimer_ = scheduler_.every(kPollPeriod, [this] { QCoro::Task<bool> tick = checkNow(); });
}

// A check under way still runs to its end.
void NetworkStatusService::stopMonitoring() { pollTimer_.reset(); }

void NetworkStatusService::setStatus(InternetStatus value) {
  if (value == status_) return;
  status_ = value;
  emit statusChanged(value);
}

namespace network_probe {

QCoro::Task<bool> httpProbe(QUrl target, milliseconds limit, QByteArray method) {
  std::unique_ptr<QNetworkAccessManager, DeleteLater> http(cloud::makeNetworkAccessManager().release());
  QNetworkRequest request(target);
  request.setTransferTimeout(static_cast<int>(limit.count()));
  request.setMaximumRedirectsAllowed(3);
  QNetworkReply* reply = http->sendCustomRequest(request, method);
  // Declared after http, so its deletion is queued first and the reply goes before its manager.
  std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
  // Connecting, the response head and the body each get the limit; a trickling
  // server is cut off once all three are used up.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
  guard.start(limit * 3);
  co_await reply;
  guard.stop();
  const std::optional<int> status = httpStatusOf(*reply);
  // A 404 still proves that a server answered; a 502 does not count.
  co_return status&&* status >= 200 && *status <= 499;
}

QCoro::Task<bool> tcpProbe(QString host, quint16 port, milliseconds limit) {
  QTcpSocket socket;
  QTimer guard;
  guard.setSingleShot(true);
  // abort() moves the socket to UnconnectedState, which ends the loop below.
  QObject::connect(&guard, &QTimer::timeout, &socket, &QAbstractSocket::abort);
  guard.start(limit);
  socket.connectToHost(host, port);
  // A refused connection or a failed lookup ends at once; only silence waits out the limit.
  while (socket.state() != QAbstractSocket::ConnectedState &&
         socket.state() != QAbstractSocket::UnconnectedState) {
    auto changed = qCoro(&socket, &QAbstractSocket::stateChanged);
    co_await changed;
  }
  const bool connected = socket.state() == QAbstractSocket::ConnectedState;
  socket.abort();
  co_return connected;
}

QCoro::Task<bool> defaultProbe(QUrl target, milliseconds limit, QString fallback) {
  // GET follows only when HEAD got no status from 200 to 499, so a 405 to HEAD is already enough.
  for (const char* method : {"HEAD", "GET"}) {
    QCoro::Task<bool> probing = httpProbe(target, limit, method);
    if (co_await probing) co_return true;
  }
  if (!target.host().isEmpty()) {
    // Used only when the address names no port: https gives 443, anything else 80.
    const int defaultPort =
        target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    QCoro::Task<bool> probing =
        tcpProbe(target.host(), static_cast<quint16>(target.port(defaultPort)), limit);
    if (co_await probing) co_return true;
  }
  // The last resort is a configured host:port that is known to answer.
  const qsizetype colon = fallback.lastIndexOf(QLatin1Char(':'));
  // Covers a missing colon (-1) and an empty host (0). Splitting at the last colon keeps an IPv6
  // host whole.
  if (colon <= 0) co_return false;
  bool portOk = false;
  const int port = fallback.mid(colon + 1).toInt(&portOk);
  if (!portOk || port <= 0 || port > 65535) co_return false;
  QString host = fallback.left(colon).trimmed();
  // The brackets only mark off the port: "[::1]:443" connects to "::1".
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  QCoro::Task<bool> probing = tcpProbe(host, static_cast<quint16>(port), limit);
  const bool reached = co_await probing;
  co_return reached;
}

}  // namespace network_probe

QString internetUnavailableMessage(const QString& featureName) {
  return QStringLiteral("Internet connection not available. Connect internet to use ") + featureName +
         QStringLiteral(".");
}

QCoro::Task<bool> ensureInternetAvailable(NetworkStatusService& monitor, QString featureName,
                                          std::function<void(const QString&)> showSnack) {
  QCoro::Task<bool> checking = monitor.checkNow(true);
  const bool online = co_await checking;
  if (!online && showSnack) showSnack(internetUnavailableMessage(featureName));
  co_return online;
}
