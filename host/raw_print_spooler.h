#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One print queue of the operating system's spooler, driven step by step so that
// printRawReceipt owns the order of the calls and their clean-up. Free of Qt: the
// Windows backend implements it in host/win/.
struct RawPrintDocument {
  std::u16string name;
  std::u16string dataType;  // "RAW": the spooler passes the bytes on unrendered
};

class RawPrintSpooler {
 public:
  virtual ~RawPrintSpooler() = default;
  virtual bool openPrinter(const std::u16string& queueName) = 0;
  virtual bool startDocument(const RawPrintDocument& document) = 0;
  virtual bool startPage() = 0;
  // Sets `written` to the number of bytes the spooler took.
  virtual bool writeData(std::string_view data, std::size_t& written) = 0;
  virtual void endPage() = 0;
  virtual void endDocument() = 0;
  virtual void closePrinter() = 0;
  // The spooler's own words for why its last step was refused ("Printer queue "X" was
  // not found.", a scheduler's error text), or empty when it gives none.
  virtual std::string lastError() const { return {}; }
};
