#include "raw_receipt_printer.h"

#include <string>

namespace {

// Ends the document and closes the printer however the page went.
struct OpenDocument {
  RawPrintSpooler& spooler;
  ~OpenDocument() {
    spooler.endDocument();
    spooler.closePrinter();
  }
};

// The step that failed, then the spooler's own reason when it gives one, so the job
// keeps why it did not print.
bool fail(std::string& error, const char* message, const RawPrintSpooler& spooler) {
  error = message;
  const std::string reason = spooler.lastError();
  if (!reason.empty()) error += " " + reason;
  return false;
}

}  // namespace

bool printRawReceipt(RawPrintSpooler& spooler, const std::u16string& queueName, std::string_view receipt,
                     std::string& error) {
  if (queueName.empty()) return fail(error, "Windows printer name is missing.", spooler);
  if (!spooler.openPrinter(queueName)) return fail(error, "Windows printer could not be opened.", spooler);
  if (!spooler.startDocument({u"Storvella receipt", u"RAW"})) {
    spooler.closePrinter();
    return fail(error, "Windows print job could not start.", spooler);
  }
  OpenDocument document{spooler};
  if (!spooler.startPage()) return fail(error, "Windows printer page could not start.", spooler);

  std::string data(receipt);
  data.append(kReceiptTail, sizeof(kReceiptTail));
  std::size_t written = 0;
  // A write that took fewer bytes than given lost part of the receipt (and maybe the
  // cut command): that is not a printed receipt.
  const bool ok = spooler.writeData(data, written) && written == data.size();
  spooler.endPage();
  return ok ? true : fail(error, "Windows printer write failed.", spooler);
}
