/*
 * Drives a Windows print queue through the winspool calls, holding one printer handle between the
 * steps. A successful openPrinter must come first, since the later steps pass that handle on, and
 * closePrinter gives it back. A refused step stores the system's message in `lastError_`, where
 * printRawReceipt picks it up for its own error text.
 */
#include "winspool_print_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <limits>
#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is passed to the wide Win32 calls as is");

namespace {

std::wstring toWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// The system's sentence for an error code, in UTF-8 and without its line break
// ("The printer name is invalid."); empty when the system has none.
std::string systemMessage(DWORD code) {
  // With ALLOCATE_BUFFER the system allocates the text and stores its address here, which is why
  // the pointer's address is passed as the buffer; LocalFree releases it.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) {
    // The first call only measures, the second fills. The length is explicit, so no terminator is
    // counted.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes, nullptr, nullptr);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
      message.pop_back();
  }
  if (text != nullptr) LocalFree(text);
  return message;
}

}  // namespace

// Must run straight after the failed call, because another Win32 call may overwrite the thread's
// last error.
bool WinspoolPrintSpooler::refused() {
  lastError_ = systemMessage(GetLastError());
  return false;
}

WinspoolPrintSpooler::~WinspoolPrintSpooler() { closePrinter(); }

bool WinspoolPrintSpooler::openPrinter(const std::u16string& queueName) {
  // Gives back a handle left from an earlier open, which would leak when `printer_` is
  // overwritten.
  closePrinter();
  lastError_.clear();
  std::wstring name = toWide(queueName);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return refused();
  printer_ = handle;
  return true;
}

bool WinspoolPrintSpooler::startDocument(const RawPrintDocument& document) {
  std::wstring name = toWide(document.name);
  std::wstring dataType = toWide(document.dataType);
  DOC_INFO_1W info{};
  info.pDocName = name.data();
  info.pOutputFile = nullptr;
  info.pDatatype = dataType.data();
  // The call returns a job number, or 0 on failure; only then does the right-hand side run, which
  // records the reason and yields false.
  return StartDocPrinterW(static_cast<HANDLE>(printer_), 1, reinterpret_cast<LPBYTE>(&info)) != 0 ||
         refused();
}

bool WinspoolPrintSpooler::startPage() {
  return StartPagePrinter(static_cast<HANDLE>(printer_)) != 0 || refused();
}

bool WinspoolPrintSpooler::writeData(std::string_view data, std::size_t& written) {
  written = 0;
  // The call counts in a DWORD, so longer data is refused here instead of being cut by the cast.
  // No system call failed, so no message is recorded.
  if (data.size() > std::numeric_limits<DWORD>::max()) return false;
  DWORD count = 0;
  const BOOL ok = WritePrinter(static_cast<HANDLE>(printer_), const_cast<char*>(data.data()),
                               static_cast<DWORD>(data.size()), &count);
  // Stored on failure too. A success may still be short: 60 of 100 bytes returns true with 60, and
  // printRawReceipt compares the sizes.
  written = count;
  return ok != 0 || refused();
}

// Leaves `lastError_` alone: printRawReceipt ends the page before it reads why a write failed.
void WinspoolPrintSpooler::endPage() { EndPagePrinter(static_cast<HANDLE>(printer_)); }

void WinspoolPrintSpooler::endDocument() { EndDocPrinter(static_cast<HANDLE>(printer_)); }

// Harmless to repeat, since the handle is cleared: the destructor calls it again after a finished
// job. It keeps `lastError_`, which is read after closing when a document could not start.
void WinspoolPrintSpooler::closePrinter() {
  if (printer_ == nullptr) return;
  ClosePrinter(static_cast<HANDLE>(printer_));
  printer_ = nullptr;
}
