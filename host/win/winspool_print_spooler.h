#pragma once

#include <string>

#include "../raw_print_spooler.h"

// Raw jobs on a Windows printer queue through the print spooler (winspool).
class WinspoolPrintSpooler final : public RawPrintSpooler {
 public:
  ~WinspoolPrintSpooler() override;

  bool openPrinter(const std::u16string& queueName) override;
  bool startDocument(const RawPrintDocument& document) override;
  bool startPage() override;
  bool writeData(std::string_view data, std::size_t& written) override;
  void endPage() override;
  void endDocument() override;
  void closePrinter() override;
  std::string lastError() const override { return lastError_; }

 private:
  // Keeps the system's words for the call that just failed; returns false.
  bool refused();

  std::string lastError_;
  void* printer_ = nullptr;  // HANDLE, kept opaque so that callers need no windows.h
};
