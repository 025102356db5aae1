/*
 * Adapts ToastPlatform to windows_toast::Service, turning each QString into a std::wstring on the
 * way in and a failed call into an exception on the way out. Neither method suspends while it
 * works; what it throws is held in the task and reaches the caller at the await.
 */
#include "core/notifications/windows_toast_platform.h"

#ifdef Q_OS_WIN

#include <QtDebug>

#include <stdexcept>

namespace {

[[noreturn]] void throwToastError(const std::wstring& error) {
  throw std::runtime_error(QString::fromStdWString(error).toStdString());
}

}  // namespace

WindowsToastPlatform::WindowsToastPlatform()
    : service_([](const std::wstring& text) { qWarning().noquote() << QString::fromStdWString(text); }) {}

QCoro::Task<void> WindowsToastPlatform::initialize(ToastIdentity identity) {
  std::wstring error;
  // The empty last field is shortcutFolder, which selects the user's own Start menu programs
  // folder.
  const windows_toast::Identity windowsIdentity{identity.displayName.toStdWString(),
                                                identity.appUserModelId.toStdWString(),
                                                identity.activatorClsid.toStdWString(),
                                                {}};
  if (!service_.initialize(windowsIdentity, &error)) throwToastError(error);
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
  // An unavailable result completes like a shown one; only failed comes with a text in error to
  // throw.
  if (service_.show(toast, &error) == windows_toast::Service::Result::failed) throwToastError(error);
  co_return;
}

#endif
