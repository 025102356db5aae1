/*
 * Sends raw bytes to a CUPS queue as a job holding one document, over the default server
 * connection. The calls run openPrinter, startDocument, startPage, writeData, endPage,
 * endDocument, closePrinter, and share the queue name, job id and two flags. A job whose document
 * was not finished successfully is cancelled when the document ends.
 */
#include "cups_print_spooler.h"

#include <QString>

#include <cups/cups.h>

namespace {

std::string toUtf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

}  // namespace

CupsPrintSpooler::~CupsPrintSpooler() { closePrinter(); }

// Keeps CUPS's last error text and returns false, so callers can write "success || refused()".
bool CupsPrintSpooler::refused() {
  const char* text = cupsLastErrorString();
  lastError_ = text != nullptr ? text : "";
  return false;
}

bool CupsPrintSpooler::openPrinter(const std::u16string& queueName) {
  closePrinter();
  lastError_.clear();
  const std::string name = toUtf8(queueName);
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (dest == nullptr) {
    // A scheduler that answered but knows no such queue says nothing of it itself.
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) {
      lastError_ = "Printer queue \"" + name + "\" was not found.";
      return false;
    }
    return refused();
  }
  // The lookup only proves that the queue exists; later calls address it by name.
  cupsFreeDests(1, dest);
  queue_ = name;
  return true;
}

bool CupsPrintSpooler::startDocument(const RawPrintDocument& document) {
  documentName_ = toUtf8(document.name);
  // "RAW" on Windows is CUPS's raw format: the queue passes the bytes on unfiltered.
  format_ = document.dataType == u"RAW" ? CUPS_FORMAT_RAW : toUtf8(document.dataType);
  documentDone_ = false;
  // A job id of 0 means CUPS created no job.
  jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), documentName_.c_str(), 0, nullptr);
  return jobId_ > 0 || refused();
}

bool CupsPrintSpooler::startPage() {
  // The final 1 marks this as the job's last document.
  const http_status_t status =
      cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, documentName_.c_str(), format_.c_str(), 1);
  pageOpen_ = status == HTTP_STATUS_CONTINUE;
  return pageOpen_ || refused();
}

bool CupsPrintSpooler::writeData(std::string_view data, std::size_t& written) {
  written = 0;
  if (!pageOpen_) return false;
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) != HTTP_STATUS_CONTINUE)
    return refused();
  written = data.size();
  return true;
}

void CupsPrintSpooler::endPage() {
  if (!pageOpen_) return;
  pageOpen_ = false;
  // Only a successful finish sets documentDone_, which spares the job from cancellation in
  // endDocument.
  documentDone_ = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) == IPP_STATUS_OK;
}

void CupsPrintSpooler::endDocument() {
  if (jobId_ > 0 && !documentDone_) cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, 0);
  jobId_ = 0;
  documentDone_ = false;
}

void CupsPrintSpooler::closePrinter() {
  // The page must end first, because endDocument reads the documentDone_ that endPage sets.
  if (pageOpen_) endPage();
  endDocument();
  queue_.clear();
}
