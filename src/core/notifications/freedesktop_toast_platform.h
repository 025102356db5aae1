#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

#include "core/notifications/toast_platform.h"

// Toasts through the desktop's notification service on the session bus
// (org.freedesktop.Notifications). Without a bus or a service the toast is dropped:
// the inbox row is already stored, so the counter loses nothing. That is reported
// once per run; other refusals of the service reach the caller.
class FreedesktopToastPlatform final : public ToastPlatform {
 public:
  static constexpr const char* service = "org.freedesktop.Notifications";
  static constexpr const char* path = "/org/freedesktop/Notifications";
  static constexpr const char* interface = "org.freedesktop.Notifications";
  // How long a toast stays, as the Windows toasts' short and long durations; an urgent
  // one stays until the user closes it (0).
  static constexpr int shortTimeoutMs = 7000;
  static constexpr int longTimeoutMs = 25000;
  static constexpr int urgentTimeoutMs = 0;
  // The longest wait for the service's answer.
  static constexpr int callTimeoutMs = 5000;

  using Reporter = std::function<void(const QString&)>;

  // `reporter` hears that the service is missing (a warning in the log by default).
  explicit FreedesktopToastPlatform(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    Reporter reporter = {});

  QCoro::Task<void> initialize(ToastIdentity identity) override;
  QCoro::Task<void> show(ToastRequest request) override;

  static int timeoutFor(const ToastRequest& request);
  // The urgency byte freedesktop notifications carry: 1 normal, 2 critical.
  static uchar urgencyFor(const ToastRequest& request);

 private:
  void reportUnavailable(const QString& why);

  QDBusConnection connection_;
  Reporter reporter_;
  QString appName_;
  bool reported_ = false;
};
