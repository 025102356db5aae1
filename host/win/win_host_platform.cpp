/*
 * Wraps the Win32 calls the host needs around its start-up: console, COM, current directory,
 * arguments and title bar. The functions keep no state of their own, but act on the process, the
 * calling thread or the given window. COM set-up and release belong on the same thread, with
 * release last, once the objects that use COM are gone.
 */
#include "win_host_platform.h"

// windows.h first: the other Win32 headers rely on its definitions.
#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <io.h>
#include <cstdio>
#include <iostream>

namespace {

constexpr DWORD kModulePathCapacity = MAX_PATH;
constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

void reopenOnConsole(FILE* stream, int descriptor) {
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), descriptor);
}

}  // namespace

void attachHostConsole() {
  // Attaching fails when the parent has no console, as when started from the desktop; only then
  // does a debugger matter.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) attachDebugConsole();
}

void attachDebugConsole() {
  if (!AllocConsole()) return;
  reopenOnConsole(stdout, 1);
  reopenOnConsole(stderr, 2);
  std::ios::sync_with_stdio();
}

void initializeComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void uninitializeComApartment() { CoUninitialize(); }

bool setWorkingDirectoryToExecutableFolder() {
  wchar_t path[kModulePathCapacity];
  const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathCapacity);
  if (length == 0 || length == kModulePathCapacity) return false;
  std::wstring folder(path, length);
  const std::size_t separator = folder.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  folder.resize(separator);
  return SetCurrentDirectoryW(folder.c_str()) != 0;
}

std::vector<std::string> collectEntrypointArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(wideToUtf8(argv[i]));
  // The array and its strings are one block, freed once, after the loop has converted them to
  // strings of their own.
  LocalFree(argv);
  return arguments;
}

std::string wideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // Length -1 makes the count include the terminating zero: "abc" measures 4, and the string is
  // made 3 long.
  const int measured =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // 0 means the text was refused as invalid UTF-16, 1 means only the terminator was there.
  if (measured <= 1) return {};
  std::string utf8(static_cast<std::size_t>(measured - 1), '\0');
  // The explicit length leaves the terminator out, so the output fits the buffer exactly.
  const int converted =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)), utf8.data(),
                          measured - 1, nullptr, nullptr);
  if (converted == 0) return {};
  return utf8;
}

void applySystemTitleBarTheme(void* window) {
  DWORD lightTheme = 0;
  DWORD size = sizeof(lightTheme);
  // The type filter makes a value that is not a DWORD fail the read, so `lightTheme` is used only
  // when it was really filled.
  const LSTATUS read =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
  if (read != ERROR_SUCCESS) return;
  // The setting says "light", the window attribute says "dark", hence the inversion: 0 gives TRUE.
  const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isColorSettingChange(const void* message) {
  return message != nullptr && static_cast<const MSG*>(message)->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}
