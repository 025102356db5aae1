#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "core/notifications/toast_platform.h"
#include "core/notifications/win/windows_toast_layer.h"

// Toast notifications on Windows, through our own small WinRT layer (win/). The calls
// return at once, so the tasks complete without waiting. Where the system has no toasts
// (an older Windows) it says so once on the log and the toasts complete quietly, as the
// desktop notifications do on Linux without a notification server.
class WindowsToastPlatform final : public ToastPlatform {
 public:
  WindowsToastPlatform();
  QCoro::Task<void> initialize(ToastIdentity identity) override;
  QCoro::Task<void> show(ToastRequest request) override;

 private:
  windows_toast::Service service_;
};

#endif
