#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "core/notifications/toast_platform.h"

// Toast notifications on Windows, through our own small WinRT layer (win/). The calls
// return at once, so the tasks complete without waiting.
class WindowsToastPlatform final : public ToastPlatform {
 public:
  QCoro::Task<void> initialize(ToastIdentity identity) override;
  QCoro::Task<void> show(ToastRequest request) override;

 private:
  QString appUserModelId_;
};

#endif
