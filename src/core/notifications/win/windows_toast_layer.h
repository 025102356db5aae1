#pragma once

// Windows toast notifications through the WinRT runtime, without Qt so the MinGW
// cross-build can check it. The MinGW headers carry no declarations of the toast
// classes, so the few interfaces used are declared here by their published layout.
#ifdef _WIN32

#include <string>

namespace windows_toast {

struct Toast {
  int id = 0;
  std::wstring title;
  std::wstring message;
  std::wstring category;
  bool longDuration = false;
  bool urgent = false;
  bool hasPayload = false;
  std::wstring payload;
};

// The process's application id for toasts. Returns false with `error` set when it fails.
bool initialize(const std::wstring& appUserModelId, std::wstring* error);
// The toast document: a generic binding with three text lines, the duration and, for
// urgent ones, scenario "urgent"; the payload rides as the launch argument.
std::wstring toastXml(const Toast& toast);
// Hands the toast to the notifier of `appUserModelId`.
bool show(const std::wstring& appUserModelId, const Toast& toast, std::wstring* error);

}  // namespace windows_toast

#endif
