#include "core/notifications/windows_toast_platform.h"

#ifdef Q_OS_WIN

#include <stdexcept>

#include "core/notifications/win/windows_toast_layer.h"

namespace {

[[noreturn]] void throwToastError(const std::wstring& error) {
  throw std::runtime_error(QString::fromStdWString(error).toStdString());
}

}  // namespace

QCoro::Task<void> WindowsToastPlatform::initialize(ToastIdentity identity) {
  std::wstring error;
  if (!windows_toast::initialize(identity.appUserModelId.toStdWString(), &error)) throwToastError(error);
  appUserModelId_ = identity.appUserModelId;
  co_return;
}

QCoro::Task<void> WindowsToastPlatform::show(ToastRequest request) {
  windows_toast::Toast toast;
  toast.id = request.id;
  toast.title = request.title.toStdWString();
  toast.message = request.message.toStdWString();
  toast.category = request.category.toStdWString();
  toast.longDuration = request.longDuration;
  toast.urgent = request.urgent;
  toast.hasPayload = request.payload.has_value();
  if (request.payload) toast.payload = request.payload->toStdWString();
  std::wstring error;
  if (!windows_toast::show(appUserModelId_.toStdWString(), toast, &error)) throwToastError(error);
  co_return;
}

#endif
