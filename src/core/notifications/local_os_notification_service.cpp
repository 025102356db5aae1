/*
 * Turns a stored notification into a toast request and passes it to the ToastPlatform it was
 * given. show awaits initialize first, so the platform has its identity before a toast reaches it,
 * and the initialized_ flag lets later calls skip that step. An exception from the platform
 * travels out through the awaits to the caller.
 */
#include "core/notifications/local_os_notification_service.h"

#ifdef Q_OS_WIN
#include "core/notifications/windows_toast_platform.h"
#else
#include "core/notifications/freedesktop_toast_platform.h"
#endif

ToastIdentity LocalOsNotificationService::identity() {
  return {QStringLiteral("Storvella POS"), QStringLiteral("Storvella.POS"),
          QStringLiteral("{6E1F3B52-8C0A-4D67-9A2E-5B7C1D4F9E38}")};
}

QString LocalOsNotificationService::channelName(PosNotificationType type) {
  switch (type) {
    case PosNotificationType::lowStock: return QStringLiteral("Stock alerts");
    case PosNotificationType::syncFailed:
    case PosNotificationType::backupFailed: return QStringLiteral("Sync status");
    case PosNotificationType::announcement: return QStringLiteral("System announcements");
    case PosNotificationType::updateAvailable: return QStringLiteral("App updates");
    // Leaves the switch for the fallback below, which also serves a value outside the enum.
    case PosNotificationType::system: break;
  }
  return QStringLiteral("System alerts");
}

// FNV-1a over the UTF-16 units: Qt's own string hash is seeded afresh in every process.
int LocalOsNotificationService::toastId(const QString& localId) {
  // An empty id leaves this starting value, which the mask turns into 18652613; "a" hashes to
  // 0xE40C292C and comes out as 0x640C292C. Clearing the top bit keeps the int non-negative.
  quint32 hash = 2166136261u;
  for (const QChar unit : localId) {
    hash ^= unit.unicode();
    hash *= 16777619u;
  }
  return static_cast<int>(hash & 0x7fffffffu);
}

ToastRequest LocalOsNotificationService::requestFor(const PosNotificationItem& item) {
  const bool critical = item.severity == PosNotificationSeverity::critical;
  // Critical fills both longDuration and urgent, in the field order of ToastRequest; info and
  // warning leave both false.
  return {toastId(item.localId), item.title, item.message, channelName(item.type), critical, critical,
          item.actionTarget};
}

QCoro::Task<void> LocalOsNotificationService::initialize() {
  if (initialized_) co_return;
  QCoro::Task<void> starting = platform_.initialize(identity());
  co_await starting;
  initialized_ = true;
}

// Taken by value, so the coroutine still has its own item when it resumes after the start.
QCoro::Task<void> LocalOsNotificationService::show(PosNotificationItem item) {
  QCoro::Task<void> starting = initialize();
  co_await starting;
  QCoro::Task<void> showing = platform_.show(requestFor(item));
  co_await showing;
}

std::unique_ptr<ToastPlatform> makeSystemToastPlatform() {
#ifdef Q_OS_WIN
  return std::make_unique<WindowsToastPlatform>();
#else
  return std::make_unique<FreedesktopToastPlatform>();
#endif
}
