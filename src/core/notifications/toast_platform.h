#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// Who the toasts come from; given once per run when the platform's service starts.
struct ToastIdentity {
  QString displayName;
  QString appUserModelId;
  // The class id of the toast activator: fixed for the application, so the installer's
  // shortcut and every run name the same one.
  QString activatorClsid;
};

// One toast as the platform is asked to show it.
struct ToastRequest {
  // Below 2^31; one local id always gives the same id.
  int id = 0;
  QString title;
  QString message;
  // The third line: the category of the notification's type.
  QString category;
  bool longDuration = false;
  bool urgent = false;
  std::optional<QString> payload;

  friend bool operator==(const ToastRequest&, const ToastRequest&) = default;
};

// The desktop's notification service: freedesktop notifications over D-Bus on Linux,
// toast notifications on Windows, a recording one in tests.
class ToastPlatform {
 public:
  virtual ~ToastPlatform() = default;
  virtual QCoro::Task<void> initialize(ToastIdentity identity) = 0;
  virtual QCoro::Task<void> show(ToastRequest request) = 0;
};
