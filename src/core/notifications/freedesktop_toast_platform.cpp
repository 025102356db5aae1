/*
 * Shows a toast as one D-Bus Notify call and waits for its answer without blocking the thread.
 * initialize() only keeps the display name, so it has to run before show() for toasts to carry it.
 * Failures split in two: when nobody can show toasts, that is reported once per object and show()
 * returns normally; other D-Bus errors are thrown to the caller.
 */
#include "core/notifications/freedesktop_toast_platform.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <QtDebug>

#include <QCoroSignal>

#include <memory>
#include <stdexcept>

namespace {

// Errors that mean nobody is there to show the toast.
bool meansUnavailable(QDBusError::ErrorType type) {
  // No answer in time counts as unavailable as well, so a silent service does not make show()
  // throw.
  switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod: return true;
    default: return false;
  }
}

}  // namespace

FreedesktopToastPlatform::FreedesktopToastPlatform(QDBusConnection connection, Reporter reporter)
    : connection_(std::move(connection)), reporter_(std::move(reporter)) {
  // Replaces an empty reporter, so reportUnavailable() can call it unchecked.
  if (!reporter_) reporter_ = [](const QString& text) { qWarning().noquote() << text; };
}

int FreedesktopToastPlatform::timeoutFor(const ToastRequest& request) {
  if (request.urgent) return urgentTimeoutMs;
  return request.longDuration ? longTimeoutMs : shortTimeoutMs;
}

// The notification standard's urgency levels: 2 is critical, 1 normal. The type matters, as the
// hint has to travel as a byte.
uchar FreedesktopToastPlatform::urgencyFor(const ToastRequest& request) { return request.urgent ? 2 : 1; }

void FreedesktopToastPlatform::reportUnavailable(const QString& why) {
  if (reported_) return;
  reported_ = true;
  reporter_(QStringLiteral("Desktop notifications are not available: ") + why);
}

QCoro::Task<void> FreedesktopToastPlatform::initialize(ToastIdentity identity) {
  // The service needs no start of its own: the application name travels with each toast.
  appName_ = identity.displayName;
  co_return;
}

QCoro::Task<void> FreedesktopToastPlatform::show(ToastRequest request) {
  if (!connection_.isConnected()) {
    reportUnavailable(QStringLiteral("no session bus"));
    co_return;
  }
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgencyFor(request)));
  hints.insert(QStringLiteral("x-storvella-category"), request.category);
  if (request.payload) hints.insert(QStringLiteral("x-storvella-payload"), *request.payload);

  // D-Bus takes the signature from the C++ types, so the arguments need Notify's order and exact
  // types: uint for the id, qint32 for the timeout.
  QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                        QLatin1String(interface), QStringLiteral("Notify"));
  // replaces_id 0: the service gives its own ids, which ours would not match.
  message << appName_ << uint(0) << QString() << request.title << request.message << QStringList() << hints
          << qint32(timeoutFor(request));

  auto watcher = std::make_unique<QDBusPendingCallWatcher>(connection_.asyncCall(message, callTimeoutMs));
  if (!watcher->isFinished()) co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
  // An answer that does not carry a uint becomes an error here too and ends in the throw below.
  const QDBusPendingReply<uint> reply = *watcher;
  if (!reply.isError()) co_return;
  const QDBusError error = reply.error();
  if (meansUnavailable(error.type())) {
    reportUnavailable(error.message().isEmpty() ? error.name() : error.message());
    co_return;
  }
  throw std::runtime_error(
      ("Desktop notification failed: " + error.name() + ": " + error.message()).toStdString());
}
