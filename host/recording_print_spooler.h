#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "raw_print_spooler.h"

// A spooler that records every call for tests, and can refuse a chosen step or
// take fewer bytes than it was given.
class RecordingPrintSpooler final : public RawPrintSpooler {
 public:
  enum class Step { Open, StartDocument, StartPage, Write };

  std::optional<Step> failAt;
  std::optional<std::size_t> shortWrite;  // bytes the write reports taken

  std::vector<std::string> calls;  // "open", "startDocument", ... in order
  std::u16string queueName;
  RawPrintDocument document;
  std::vector<std::string> writes;
  std::string refusal;  // what lastError() says after a refused step

  bool openPrinter(const std::u16string& name) override {
    queueName = name;
    return step("open", Step::Open);
  }
  bool startDocument(const RawPrintDocument& info) override {
    document = info;
    return step("startDocument", Step::StartDocument);
  }
  bool startPage() override { return step("startPage", Step::StartPage); }
  bool writeData(std::string_view data, std::size_t& written) override {
    writes.emplace_back(data);
    written = shortWrite.value_or(data.size());
    return step("write", Step::Write);
  }
  void endPage() override { calls.emplace_back("endPage"); }
  void endDocument() override { calls.emplace_back("endDocument"); }
  void closePrinter() override { calls.emplace_back("close"); }
  std::string lastError() const override { return failAt ? refusal : std::string(); }

 private:
  bool step(const char* name, Step which) {
    calls.emplace_back(name);
    return failAt != which;
  }
};
