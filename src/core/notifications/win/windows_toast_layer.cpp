#include "core/notifications/win/windows_toast_layer.h"

#ifdef _WIN32

#include <inspectable.h>
#include <roapi.h>
#include <shobjidl.h>
#include <windows.h>
#include <winstring.h>

namespace windows_toast {
namespace {

// Windows.UI.Notifications and Windows.Data.Xml.Dom, as far as a toast needs them.
// Only the methods called are spelled out; the rest hold their vtable slots.
struct IXmlDocumentIO : IInspectable {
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
  T** out() { return &value_; }
  void** outVoid() { return reinterpret_cast<void**>(&value_); }
  T* operator->() const { return value_; }
  T* get() const { return value_; }

 private:
  T* value_ = nullptr;
};

bool fail(std::wstring* error, const wchar_t* step, HRESULT result) {
  if (error) {
    wchar_t code[16];
    wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(result));
    *error = std::wstring(step) + L" failed (" + code + L")";
  }
  return false;
}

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

std::wstring toastXml(const Toast& toast) {
  std::wstring xml = L"<toast duration=\"";
  xml += toast.longDuration ? L"long" : L"short";
  xml += L"\"";
  if (toast.urgent) xml += L" scenario=\"urgent\"";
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
  if (SUCCEEDED(notification->QueryInterface(iidToastNotification2, tagged.outVoid())))
    tagged->put_Tag(tag.get());

  Ref<IInspectable> toastInterface;
  result = notification->QueryInterface(iidToastNotification, toastInterface.outVoid());
  if (FAILED(result)) return fail(error, L"IToastNotification", result);

  Ref<IToastNotificationManagerStatics> manager;
  result = RoGetActivationFactory(managerClass.get(), iidToastNotificationManagerStatics, manager.outVoid());
  if (FAILED(result)) return fail(error, L"ToastNotificationManager", result);
  Ref<IToastNotifier> notifier;
  result = manager->CreateToastNotifierWithId(appId.get(), notifier.out());
  if (FAILED(result)) return fail(error, L"CreateToastNotifierWithId", result);
  result = notifier->Show(toastInterface.get());
  if (FAILED(result)) return fail(error, L"Show", result);
  return true;
}

}  // namespace windows_toast

#endif
