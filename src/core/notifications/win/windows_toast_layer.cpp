/*
 * Shows toasts by calling the WinRT notification classes through COM interfaces declared here by
 * hand. Service::initialize enters the Windows Runtime, names the process and makes sure of the
 * Start-menu shortcut; Service::show then has the toast written as XML, loaded into a document,
 * wrapped in a notification and given to a notifier. The application id ties these together:
 * process, new shortcut and notifier all get the same one, which Service keeps in appUserModelId_,
 * so initialize has to come before show. Failing steps leave early with a text built by fail,
 * while HString and Ref release what was already acquired.
 */
#include "core/notifications/win/windows_toast_layer.h"

#ifdef _WIN32

// windows.h first: the other Win32 headers rely on its definitions.
#include <windows.h>

#include <inspectable.h>
#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <roapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winstring.h>

namespace windows_toast {
namespace {

// Windows.UI.Notifications and Windows.Data.Xml.Dom, as far as a toast needs them.
// Only the methods called are spelled out; the rest hold their vtable slots.
struct IXmlDocumentIO : IInspectable {
  // A COM call goes by slot number, so the order of declaration is the contract: LoadXml has to
  // come straight after the six methods inherited from IUnknown and IInspectable. Reordering or
  // inserting methods in these structs would make a call land on a different function.
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};
struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IInspectable* notification) = 0;
};
struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IInspectable* content,
                                                            IInspectable** notification) = 0;
};
struct IToastNotificationManagerStatics : IInspectable {
  // Not called here, but without it CreateToastNotifierWithId would move up one slot and reach
  // this method instead.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId,
                                                              IToastNotifier** notifier) = 0;
};
struct IToastNotification2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING value) = 0;
};

constexpr IID iidXmlDocumentIO = {
    0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
constexpr IID iidToastNotifier = {
    0x75927b93, 0x03f3, 0x41ec, {0x91, 0xd3, 0x6e, 0x5b, 0xac, 0x1b, 0x38, 0xe7}};
constexpr IID iidToastNotificationFactory = {
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
constexpr IID iidToastNotificationManagerStatics = {
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
constexpr IID iidXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr IID iidToastNotification = {
    0x997e2675, 0x059e, 0x4e60, {0x8b, 0x06, 0x17, 0x60, 0x91, 0x7c, 0x8b, 0x80}};
constexpr IID iidToastNotification2 = {
    0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};

// An HSTRING that is freed when it goes.
class HString {
 public:
  explicit HString(const std::wstring& text) {
    // An empty text gives a null handle together with a success code, so ok_, not the handle,
    // tells whether the creation worked.
    ok_ = SUCCEEDED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &value_));
  }
  ~HString() {
    if (value_) WindowsDeleteString(value_);
  }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  bool ok() const { return ok_; }
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
  bool ok_ = false;
};

// A COM pointer released when it goes.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (value_) value_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // For a Ref that is still empty: the callee overwrites the pointer, and a value already held
  // would not be released.
  T** out() { return &value_; }
  void** outVoid() { return reinterpret_cast<void**>(&value_); }
  T* operator->() const { return value_; }
  T* get() const { return value_; }

 private:
  T* value_ = nullptr;
};

// System.AppUserModel.ToastActivatorCLSID; older SDK headers lack it.
constexpr PROPERTYKEY kToastActivatorClsid = {
    {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 26};

// Returns false so that a caller can report and leave in one statement. Step "WindowsCreateString"
// with E_OUTOFMEMORY reads "WindowsCreateString failed (0x8007000E)"; the code fills 10 characters
// and a terminator of the 16 in the buffer. A null error skips the text.
bool fail(std::wstring* error, const wchar_t* step, HRESULT result) {
  if (error) {
    wchar_t code[16];
    wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(result));
    *error = std::wstring(step) + L" failed (" + code + L")";
  }
  return false;
}

ShortcutResult shortcutFailed(std::wstring* error, const wchar_t* step, HRESULT result) {
  fail(error, step, result);
  return ShortcutResult::failed;
}

// Each input character is looked at once, so the ampersand that opens an entity is not escaped
// again. Quotes are covered because toastXml also places the result inside a double-quoted
// attribute.
std::wstring escaped(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

bool initialize(const std::wstring& appUserModelId, std::wstring* error) {
  // The UI thread may already be in a single-threaded apartment; that serves as well.
  const HRESULT started = RoInitialize(RO_INIT_SINGLETHREADED);
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) return fail(error, L"RoInitialize", started);
  const HRESULT named = SetCurrentProcessExplicitAppUserModelID(appUserModelId.c_str());
  if (FAILED(named)) return fail(error, L"SetCurrentProcessExplicitAppUserModelID", named);
  return true;
}

bool available(std::wstring* why) {
  HString managerClass(L"Windows.UI.Notifications.ToastNotificationManager");
  if (!managerClass.ok()) return fail(why, L"WindowsCreateString", E_OUTOFMEMORY);
  Ref<IToastNotificationManagerStatics> manager;
  // Asking for the factory is the test itself: it fails where the runtime does not know the class.
  // The Ref lets the factory go again on return.
  const HRESULT result =
      RoGetActivationFactory(managerClass.get(), iidToastNotificationManagerStatics, manager.outVoid());
  if (FAILED(result)) return fail(why, L"ToastNotificationManager", result);
  return true;
}

std::wstring shortcutPath(const Identity& identity) {
  std::wstring folder = identity.shortcutFolder;
  if (folder.empty()) {
    PWSTR programs = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &programs))) folder = programs;
    // Runs after a failed lookup too; the pointer is then null, which CoTaskMemFree ignores.
    CoTaskMemFree(programs);
  }
  // Adds the separator only where it is missing, so a folder given with or without its trailing
  // backslash yields the same path.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder + identity.displayName + L".lnk";
}

ShortcutResult ensureShortcut(const Identity& identity, const std::wstring& target, std::wstring* error) {
  const std::wstring path = shortcutPath(identity);
  // Whatever file has this name counts as the shortcut; its target and ids are not compared, so
  // new values take effect only once the old file is gone.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return ShortcutResult::existed;
  CLSID activator{};
  HRESULT result = CLSIDFromString(identity.activatorClsid.c_str(), &activator);
  if (FAILED(result)) return shortcutFailed(error, L"CLSIDFromString", result);

  Ref<IShellLinkW> link;
  result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.outVoid());
  if (FAILED(result)) return shortcutFailed(error, L"ShellLink", result);
  link->SetPath(target.c_str());
  Ref<IPropertyStore> properties;
  // The shell link object also serves as property store and as file: the ids are set through one
  // interface, and the whole is saved through another.
  result = link->QueryInterface(IID_IPropertyStore, properties.outVoid());
  if (FAILED(result)) return shortcutFailed(error, L"IPropertyStore", result);

  PROPVARIANT id;
  PropVariantInit(&id);
  id.vt = VT_LPWSTR;
  // PropVariantClear frees a VT_LPWSTR with CoTaskMemFree, so the string has to come from the
  // matching allocator. The extra character is for the terminator that wcscpy writes.
  id.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc((identity.appUserModelId.size() + 1) * sizeof(wchar_t)));
  if (id.pwszVal == nullptr) return shortcutFailed(error, L"CoTaskMemAlloc", E_OUTOFMEMORY);
  wcscpy(id.pwszVal, identity.appUserModelId.c_str());
  result = properties->SetValue(PKEY_AppUserModel_ID, id);
  // Cleared before the result is checked, so the failure return does not leak the string.
  PropVariantClear(&id);
  if (FAILED(result)) return shortcutFailed(error, L"AppUserModel.ID", result);

  PROPVARIANT clsid;
  PropVariantInit(&clsid);
  clsid.vt = VT_CLSID;
  clsid.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
  if (clsid.puuid == nullptr) return shortcutFailed(error, L"CoTaskMemAlloc", E_OUTOFMEMORY);
  *clsid.puuid = activator;
  result = properties->SetValue(kToastActivatorClsid, clsid);
  PropVariantClear(&clsid);
  if (FAILED(result)) return shortcutFailed(error, L"AppUserModel.ToastActivatorCLSID", result);
  // Has to precede Save: Commit puts the properties into the link object, and Save writes that
  // object to disk.
  result = properties->Commit();
  if (FAILED(result)) return shortcutFailed(error, L"IPropertyStore::Commit", result);

  Ref<IPersistFile> file;
  result = link->QueryInterface(IID_IPersistFile, file.outVoid());
  if (FAILED(result)) return shortcutFailed(error, L"IPersistFile", result);
  result = file->Save(path.c_str(), TRUE);
  if (FAILED(result)) return shortcutFailed(error, L"IPersistFile::Save", result);
  return ShortcutResult::created;
}

std::wstring toastXml(const Toast& toast) {
  std::wstring xml = L"<toast duration=\"";
  xml += toast.longDuration ? L"long" : L"short";
  xml += L"\"";
  if (toast.urgent) xml += L" scenario=\"urgent\"";
  // The flag decides, not the text: a payload that is present but empty still writes an empty
  // launch attribute.
  if (toast.hasPayload) xml += L" launch=\"" + escaped(toast.payload) + L"\"";
  xml += L"><visual><binding template=\"ToastGeneric\"><text>" + escaped(toast.title) + L"</text><text>" +
         escaped(toast.message) + L"</text><text>" + escaped(toast.category) +
         L"</text></binding></visual></toast>";
  return xml;
}

bool show(const std::wstring& appUserModelId, const Toast& toast, std::wstring* error) {
  HString documentClass(L"Windows.Data.Xml.Dom.XmlDocument");
  HString managerClass(L"Windows.UI.Notifications.ToastNotificationManager");
  HString notificationClass(L"Windows.UI.Notifications.ToastNotification");
  HString xml(toastXml(toast));
  HString appId(appUserModelId);
  HString tag(std::to_wstring(toast.id));
  // All six strings are made before the first object, so one check covers them and no half-built
  // toast is left behind.
  if (!documentClass.ok() || !managerClass.ok() || !notificationClass.ok() || !xml.ok() || !appId.ok() ||
      !tag.ok()) {
    return fail(error, L"WindowsCreateString", E_OUTOFMEMORY);
  }

  Ref<IInspectable> document;
  HRESULT result = RoActivateInstance(documentClass.get(), document.out());
  if (FAILED(result)) return fail(error, L"XmlDocument", result);
  Ref<IXmlDocumentIO> documentIo;
  result = document->QueryInterface(iidXmlDocumentIO, documentIo.outVoid());
  if (FAILED(result)) return fail(error, L"IXmlDocumentIO", result);
  result = documentIo->LoadXml(xml.get());
  if (FAILED(result)) return fail(error, L"LoadXml", result);

  // The methods below take the classes' default interfaces, not whatever pointer came back.
  Ref<IInspectable> content;
  result = document->QueryInterface(iidXmlDocument, content.outVoid());
  if (FAILED(result)) return fail(error, L"IXmlDocument", result);

  Ref<IToastNotificationFactory> factory;
  result = RoGetActivationFactory(notificationClass.get(), iidToastNotificationFactory, factory.outVoid());
  if (FAILED(result)) return fail(error, L"ToastNotification factory", result);
  Ref<IInspectable> notification;
  result = factory->CreateToastNotification(content.get(), notification.out());
  if (FAILED(result)) return fail(error, L"CreateToastNotification", result);
  // The id as the toast's tag, so a later toast of the same row replaces it.
  Ref<IToastNotification2> tagged;
  // Tagging is optional: where the interface is missing the toast is still shown, it just does not
  // replace an earlier one. An id of 42 gives the tag "42".
  if (SUCCEEDED(notification->QueryInterface(iidToastNotification2, tagged.outVoid())))
    tagged->put_Tag(tag.get());

  Ref<IInspectable> toastInterface;
  result = notification->QueryInterface(iidToastNotification, toastInterface.outVoid());
  if (FAILED(result)) return fail(error, L"IToastNotification", result);

  Ref<IToastNotificationManagerStatics> manager;
  result = RoGetActivationFactory(managerClass.get(), iidToastNotificationManagerStatics, manager.outVoid());
  if (FAILED(result)) return fail(error, L"ToastNotificationManager", result);
  Ref<IToastNotifier> notifier;
  // The id has to match the one in the shortcut, because Windows finds an unpackaged program's
  // toast registration by it.
  result = manager->CreateToastNotifierWithId(appId.get(), notifier.out());
  if (FAILED(result)) return fail(error, L"CreateToastNotifierWithId", result);
  // Success means the system accepted the toast; the user's notification settings can still keep
  // it from appearing.
  result = notifier->Show(toastInterface.get());
  if (FAILED(result)) return fail(error, L"Show", result);
  return true;
}

Service::Service(std::function<void(const std::wstring&)> report) : report_(std::move(report)) {}

bool Service::checkAvailable() {
  // Goes from -1 to 0 or 1 once and stays there for the life of the Service, so a missing runtime
  // is reported a single time and later toasts return at once.
  if (available_ < 0) {
    std::wstring why;
    available_ = available(&why) ? 1 : 0;
    if (!available_ && report_) report_(L"Windows toast notifications are not available: " + why);
  }
  return available_ == 1;
}

bool Service::initialize(const Identity& identity, std::wstring* error) {
  // The namespace is spelled out because a plain initialize would name this member function.
  if (!windows_toast::initialize(identity.appUserModelId, error)) return false;
  appUserModelId_ = identity.appUserModelId;
  // A long path cannot be named in a shortcut: 32,767 characters is the system's limit.
  std::wstring program(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  // The call returns 0 on failure and the full buffer size when the path was cut off. A length of
  // 32768 is therefore refused, while 32767 still fits with its terminator.
  if (length == 0 || length == program.size()) return fail(error, L"GetModuleFileNameW", E_FAIL);
  program.resize(length);
  if (ensureShortcut(identity, program, error) == ShortcutResult::failed) return false;
  // The answer does not affect the return value: a system without toasts still initialises, and
  // report hears of it here instead of at the first toast.
  checkAvailable();
  return true;
}

Service::Result Service::show(const Toast& toast, std::wstring* error) {
  // Leaves error untouched, since the reason has already gone to report.
  if (!checkAvailable()) return Result::unavailable;
  return windows_toast::show(appUserModelId_, toast, error) ? Result::shown : Result::failed;
}

}  // namespace windows_toast

#endif
