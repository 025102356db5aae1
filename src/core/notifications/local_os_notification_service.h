#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "core/notifications/pos_notification_records.h"
#include "core/notifications/toast_platform.h"

// Shows one inbox row as a desktop toast under the application's own identity. The
// platform's service is started at the first toast of the run, and once only.
class LocalOsNotificationService {
 public:
  // Borrows the platform, which outlives the service.
  explicit LocalOsNotificationService(ToastPlatform& platform) : platform_(platform) {}

  static ToastIdentity identity();
  // The toast's third line for a type.
  static QString channelName(PosNotificationType type);
  // The low 31 bits of a hash that is the same in every run.
  static int toastId(const QString& localId);
  static ToastRequest requestFor(const PosNotificationItem& item);

  // Does nothing once a start has returned; a failed start is tried again next time.
  QCoro::Task<void> initialize();
  // Failures of the platform reach the caller.
  QCoro::Task<void> show(PosNotificationItem item);

 private:
  ToastPlatform& platform_;
  bool initialized_ = false;
};

// This system's notification service: D-Bus notifications on Linux, toasts on Windows.
std::unique_ptr<ToastPlatform> makeSystemToastPlatform();

// A platform made at its first use, so that building the application's services opens no
// bus and loads no system library.
class DeferredToastPlatform final : public ToastPlatform {
 public:
  using Factory = std::function<std::unique_ptr<ToastPlatform>()>;
  explicit DeferredToastPlatform(Factory make = makeSystemToastPlatform) : make_(std::move(make)) {}

  QCoro::Task<void> initialize(ToastIdentity identity) override {
    return platform().initialize(std::move(identity));
  }
  QCoro::Task<void> show(ToastRequest request) override { return platform().show(std::move(request)); }
  bool isMade() const { return platform_ != nullptr; }

 private:
  ToastPlatform& platform() {
    if (!platform_) platform_ = make_();
    return *platform_;
  }

  Factory make_;
  std::unique_ptr<ToastPlatform> platform_;
};
