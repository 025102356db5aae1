#pragma once

#include <string>

#include "raw_print_spooler.h"

// Raw jobs on a CUPS queue of the server CUPS is configured for (CUPS_SERVER or
// client.conf). A document starts a job, the page sends its one raw document, and a
// job whose document did not finish is cancelled, so no partial receipt prints.
class CupsPrintSpooler final : public RawPrintSpooler {
 public:
  ~CupsPrintSpooler() override;

  bool openPrinter(const std::u16string& queueName) override;
  bool startDocument(const RawPrintDocument& document) override;
  bool startPage() override;
  bool writeData(std::string_view data, std::size_t& written) override;
  void endPage() override;
  void endDocument() override;
  void closePrinter() override;
  std::string lastError() const override { return lastError_; }

 private:
  // Keeps the scheduler's text of the step that just failed; returns false.
  bool refused();

  std::string lastError_;
  std::string queue_;
  std::string documentName_;
  std::string format_;
  int jobId_ = 0;
  bool pageOpen_ = false;
  bool documentDone_ = false;
};
