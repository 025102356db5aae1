#pragma once

// Windows toast notifications through the WinRT runtime, without Qt so the MinGW
// cross-build can check it. The MinGW headers carry no declarations of the toast
// classes, so the few interfaces used are declared here by their published layout.
#ifdef _WIN32

#include <functional>
#include <string>

namespace windows_toast {

// Who the toasts come from.
struct Identity {
  std::wstring displayName;
  std::wstring appUserModelId;
  // The toast activator's class id in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  std::wstring activatorClsid;
  // Where the Start-menu shortcut goes; empty for the user's own Start menu programs folder.
  std::wstring shortcutFolder;
};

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

// Whether this system has the toast runtime (Windows 10 and later; not Wine, not Windows 7).
// Sets `why` when it has not.
bool available(std::wstring* why);

// A program that is not installed as a package has its toasts shown only when a Start-menu
// shortcut names its application id and its toast activator. Creates `<folder>\<display
// name>.lnk` pointing at `target` with both, once: an existing shortcut is left as it is.
enum class ShortcutResult { created, existed, failed };
ShortcutResult ensureShortcut(const Identity& identity, const std::wstring& target, std::wstring* error);
// The shortcut's path for `identity` (its folder, else the user's Start menu programs folder).
std::wstring shortcutPath(const Identity& identity);
// The toast document: a generic binding with three text lines, the duration and, for
// urgent ones, scenario "urgent"; the payload rides as the launch argument.
std::wstring toastXml(const Toast& toast);
// Hands the toast to the notifier of `appUserModelId`.
bool show(const std::wstring& appUserModelId, const Toast& toast, std::wstring* error);

// The toasts of one run: starts the identity (application id and shortcut) and shows
// toasts, and where the system has no toasts says so once through `report` instead of
// failing every time.
class Service {
 public:
  enum class Result { shown, unavailable, failed };
  explicit Service(std::function<void(const std::wstring&)> report);
  // False with `error` set when the identity could not be started (a later call tries again).
  bool initialize(const Identity& identity, std::wstring* error);
  Result show(const Toast& toast, std::wstring* error);

 private:
  bool checkAvailable();

  std::function<void(const std::wstring&)> report_;
  std::wstring appUserModelId_;
  int available_ = -1;  // unknown until first asked
};

}  // namespace windows_toast

#endif
