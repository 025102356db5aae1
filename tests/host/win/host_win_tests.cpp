// The Windows layers of the host and the notifications, run for real: built with the
// MinGW cross compiler and started under Wine by wine_host_layers_test.cpp. A plain runner
// (no Qt, no test framework) whose last line is "N passed, N failed".
//
//   host_win_tests.exe                     every case that needs nothing from outside
//   host_win_tests.exe --print <queue>     one receipt on a printer queue; prints the outcome
//   host_win_tests.exe --arguments         prints its decoded arguments, one hex line each
//   host_win_tests.exe --working-folder    changes to its own folder; prints the outcome

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../../host/raw_receipt_printer.h"
#include "../../../host/win/win_host_platform.h"
#include "../../../host/win/windows_beep_device.h"
#include "../../../host/win/winspool_print_spooler.h"
#include "core/notifications/win/windows_toast_layer.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const char* what, const std::string& detail = {}) {
  if (ok) {
    ++passed;
    return;
  }
  ++failed;
  std::printf("FAILED: %s %s\n", what, detail.c_str());
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::wstring ownPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring currentFolder() {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// Starts this program again with `arguments` (the whole command line after its name, as
// UTF-16 that need not be valid) and returns what it printed.
std::string runSelf(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "pipe failed";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + ownPath() + L"\" " + arguments;
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) && count > 0)
      output.append(buffer, count);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  } else {
    output = "start failed";
  }
  CloseHandle(readEnd);
  // The child's standard output is in text mode: line ends come as CR LF.
  std::erase(output, '\r');
  return output;
}

void wideToUtf8Cases() {
  struct Case {
    const wchar_t* text;
    std::string utf8;
  };
  const wchar_t loneHigh[] = {L'a', 0xD83D, L'b', 0};
  const wchar_t loneLow[] = {0xDE00, 0};
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};  // U+1F600
  const Case cases[] = {
      {nullptr, ""},
      {L"", ""},
      {L"plain", "plain"},
      {L"\u20B9 \u0930\u093E\u092E", "\xE2\x82\xB9 \xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE"},
      {pair, "\xF0\x9F\x98\x80"},
      {loneHigh, ""},
      {loneLow, ""},
  };
  for (const Case& c : cases) {
    const std::string got = wideToUtf8(c.text);
    check(got == c.utf8, "wideToUtf8", hex(got) + " != " + hex(c.utf8));
  }
}

// The arguments after the program name, decoded from UTF-16: quotes and blanks as the
// command line rules say, an empty quoted argument kept in its place, invalid text empty.
void argumentCases() {
  const std::wstring lone(1, static_cast<wchar_t>(0xD800));
  const std::string printed = runSelf(L"--arguments first \"second one\" \"\" " + lone + L" \u20B9");
  const std::string expected = "arg:" + hex("--arguments") + "\narg:" + hex("first") +
                               "\narg:" + hex("second one") + "\narg:\narg:\narg:" + hex("\xE2\x82\xB9") +
                               "\n";
  check(printed == expected, "collectEntrypointArguments", "got:\n" + printed);
}

void workingFolderCases() {
  SetCurrentDirectoryW(L"C:\\");
  check(setWorkingDirectoryToExecutableFolder(), "setWorkingDirectoryToExecutableFolder");
  check(currentFolder() == folderOf(ownPath()), "the program's folder is the current one");
}

void beepCases() {
  WindowsBeepDevice speaker;
  check(speaker.beep(1800, 140), "Beep(1800, 140)");
}

void printCases() {
  WinspoolPrintSpooler spooler;
  std::string error;
  check(!printRawReceipt(spooler, u"", "x", error) && error == "Windows printer name is missing.",
        "empty queue name", error);
  // The sentence of the failed step first; the system's own reason may follow it.
  check(!printRawReceipt(spooler, u"No Such Printer 7f3a", "x", error) &&
            error.rfind("Windows printer could not be opened.", 0) == 0,
        "missing printer", error);
}

// Shortcut of an unpackaged program, and a system without toasts.
void toastCases() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder =
      std::wstring(temp) + L"storvella-toast-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const windows_toast::Identity identity{L"Storvella POS", L"Storvella.POS",
                                         L"{6E1F3B52-8C0A-4D67-9A2E-5B7C1D4F9E38}", folder};
  std::vector<std::wstring> reports;
  windows_toast::Service service([&](const std::wstring& text) { reports.push_back(text); });
  std::wstring error;
  check(service.initialize(identity, &error), "toast service initialise", wideToUtf8(error.c_str()));
  const std::wstring shortcut = windows_toast::shortcutPath(identity);
  check(shortcut == folder + L"\\Storvella POS.lnk", "shortcut path");
  check(GetFileAttributesW(shortcut.c_str()) != INVALID_FILE_ATTRIBUTES, "the shortcut is created");

  // It points at this program.
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[MAX_PATH] = {};
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ))) {
    link->GetPath(target, MAX_PATH, nullptr, 0);
  }
  if (file) file->Release();
  if (link) link->Release();
  check(lstrcmpiW(target, ownPath().c_str()) == 0, "the shortcut names the program");

  // Created once: a second start leaves the file as it is.
  FILETIME before{};
  FILETIME after{};
  HANDLE handle =
      CreateFileW(shortcut.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(handle, nullptr, nullptr, &before);
  CloseHandle(handle);
  Sleep(20);
  check(windows_toast::ensureShortcut(identity, ownPath(), &error) == windows_toast::ShortcutResult::existed,
        "a second start finds the shortcut");
  windows_toast::Service again([](const std::wstring&) {});
  check(again.initialize(identity, &error), "a second service starts");
  handle = CreateFileW(shortcut.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(handle, nullptr, nullptr, &after);
  CloseHandle(handle);
  check(CompareFileTime(&before, &after) == 0, "the shortcut is written once");

  // A bad activator id is refused before anything is written.
  windows_toast::Identity bad = identity;
  bad.displayName = L"Storvella bad";
  bad.activatorClsid = L"not a guid";
  check(windows_toast::ensureShortcut(bad, ownPath(), &error) == windows_toast::ShortcutResult::failed &&
            GetFileAttributesW(windows_toast::shortcutPath(bad).c_str()) == INVALID_FILE_ATTRIBUTES,
        "a bad activator id");

  // This system (Wine) has no toast runtime: every toast completes as "unavailable", said once.
  std::wstring why;
  const bool hasToasts = windows_toast::available(&why);
  windows_toast::Toast toast;
  toast.id = 7;
  toast.title = L"Low stock";
  toast.message = L"Toor Dal <1kg> & more";
  toast.category = L"Stock alerts";
  const auto first = service.show(toast, &error);
  const auto second = service.show(toast, &error);
  if (hasToasts) {
    check(first != windows_toast::Service::Result::unavailable, "toasts on a system that has them");
  } else {
    check(first == windows_toast::Service::Result::unavailable &&
              second == windows_toast::Service::Result::unavailable,
          "toasts without the runtime are unavailable");
    check(reports.size() == 1 && reports[0].find(L"not available") != std::wstring::npos,
          "unavailable is said once");
  }
  check(windows_toast::toastXml(toast).find(L"Toor Dal &lt;1kg&gt; &amp; more") != std::wstring::npos,
        "toast text is escaped");

  DeleteFileW(shortcut.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The icon group 101 of the program's resource, which the window class uses.
void iconCases() {
  HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  check(group != nullptr, "icon group 101");
  if (group == nullptr) return;
  const auto* directory = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, group)));
  check(directory != nullptr && directory[4] == 7, "seven icon images");
  check(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)) != nullptr, "LoadIcon(101)");
}

int printMode(const char* queue) {
  WinspoolPrintSpooler spooler;
  std::string error;
  const std::wstring wide(queue, queue + std::strlen(queue));
  const std::u16string name(wide.begin(), wide.end());
  const std::string receipt =
      "STORVELLA STORE\nChai x2      \xE2\x82\xB9"
      "20\nTotal        \xE2\x82\xB9"
      "20\n";
  const bool ok = printRawReceipt(spooler, name, receipt, error);
  std::printf("%s\n", ok ? "printed" : ("print failed: " + error).c_str());
  return ok ? 0 : 1;
}

int argumentsMode() {
  for (const std::string& argument : collectEntrypointArguments())
    std::printf("arg:%s\n", hex(argument).c_str());
  return 0;
}

int workingFolderMode() {
  const std::wstring before = currentFolder();
  const bool changed = setWorkingDirectoryToExecutableFolder();
  std::printf("%s %s\n", changed ? "changed" : "refused", currentFolder() == before ? "unchanged" : "moved");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--print") == 0) return printMode(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--arguments") == 0) return argumentsMode();
  if (argc >= 2 && std::strcmp(argv[1], "--working-folder") == 0) return workingFolderMode();

  initializeComApartment();
  wideToUtf8Cases();
  argumentCases();
  workingFolderCases();
  beepCases();
  printCases();
  toastCases();
  iconCases();
  uninitializeComApartment();
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
