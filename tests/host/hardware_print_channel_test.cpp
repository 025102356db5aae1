// The printing channel as the application sees it: calls go through the host's
// messenger to the handler, which drives a recording spooler.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_channel_messenger.h"
#include "host_channels.h"
#include "recording_beep_device.h"
#include "recording_print_spooler.h"
#include "support/run_task.h"

namespace {

using Step = RecordingPrintSpooler::Step;

const QString kPrintChannel = QString::fromLatin1(kHardwarePrintChannel);
// Bytes expected after every receipt. The explicit length keeps the final zero byte in the string.
const std::string kTail("\x0A\x0A\x1D\x56\x42\x00", 6);
// Call order of a complete job: whatever is opened or started is ended in reverse. Tests for
// failed writes expect this same list.
const std::vector<std::string> kFullJob = {"open",    "startDocument", "startPage", "write",
                                           "endPage", "endDocument",   "close"};

ChannelReply printFailed(const char* message) {
  return ChannelReply::error(QStringLiteral("PRINT_FAILED"), QString::fromUtf8(message));
}

// Wires the real channel handlers to recording devices, so tests can check both the reply and the
// exact spooler calls behind it.
class HardwarePrintChannelTest : public ::testing::Test {
 protected:
  HardwarePrintChannelTest() {
    auto spooler = std::make_unique<RecordingPrintSpooler>();
    auto speaker = std::make_unique<RecordingBeepDevice>();
    // Must be read before the move, which leaves the local pointer empty. HostChannels owns the
    // spooler from then on.
    spooler_ = spooler.get();
    channels_ = std::make_unique<HostChannels>(messenger_, std::move(spooler), std::move(speaker));
  }

  // An absent argument map and an empty one are different inputs, hence the optional: std::nullopt
  // is what leads to INVALID_ARGS.
  ChannelReply print(std::optional<StringMap> arguments,
                     const QString& method = QStringLiteral("printReceipt")) {
    return runTask(messenger_.invokeMethod(kPrintChannel, {method, std::move(arguments)}));
  }

  ChannelReply printTo(const QString& connection, const QString& name, const QString& address,
                       const QString& text = QStringLiteral("Total 100\n")) {
    return print(StringMap{{"connection", connection},
                           {"printerName", name},
                           {"printerAddress", address},
                           {"receiptText", text}});
  }

  HostChannelMessenger messenger_;
  RecordingPrintSpooler* spooler_ = nullptr;
  std::unique_ptr<HostChannels> channels_;
};

// Each case must be answered before the spooler is opened. The simulator connection is the one
// that succeeds, needing neither a printer name nor a text. Connections are matched exactly, so
// "USB" and " windows" are unknown, and the message repeats the value as given, which explains the
// double blank in one of them.
TEST_F(HardwarePrintChannelTest, RefusedCallsNeverReachTheSpooler) {
  struct Case {
    const char* name;
    QString method;
    std::optional<StringMap> arguments;
    ChannelReply expected;
  };
  const std::vector<Case> cases = {
      {"other method", "playBillingBeep", StringMap{{"connection", "windows"}},
       ChannelReply::notImplemented()},
      {"method name differs in case", "PrintReceipt", StringMap{{"connection", "windows"}},
       ChannelReply::notImplemented()},
      {"no argument map", "printReceipt", std::nullopt,
       ChannelReply::error("INVALID_ARGS", "Printer arguments are missing.")},
      {"simulator with nothing else", "printReceipt", StringMap{{"connection", "simulator"}},
       ChannelReply::success()},
      {"unknown connection", "printReceipt",
       StringMap{{"connection", "bluetooth"}, {"printerName", "Counter"}},
       printFailed("Windows printer connection is not available: bluetooth")},
      {"connection differs in case", "printReceipt",
       StringMap{{"connection", "USB"}, {"printerName", "Counter"}},
       printFailed("Windows printer connection is not available: USB")},
      {"connection with blanks", "printReceipt",
       StringMap{{"connection", " windows"}, {"printerName", "Counter"}},
       printFailed("Windows printer connection is not available:  windows")},
      {"missing connection", "printReceipt", StringMap{{"printerName", "Counter"}},
       printFailed("Windows printer connection is not available: ")},
      {"no name and no address", "printReceipt",
       StringMap{
           {"connection", "windows"}, {"printerName", ""}, {"printerAddress", ""}, {"receiptText", "x"}},
       printFailed("Windows printer name is missing.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a stray call is reported under the case that caused it.
    spooler_->calls.clear();
    EXPECT_EQ(print(c.arguments, c.method), c.expected);
    EXPECT_TRUE(spooler_->calls.empty());
  }
}

// Text and tail go out in a single write: 100 letters plus 6 tail bytes make 106.
TEST_F(HardwarePrintChannelTest, WritesTheReceiptWithTheTailAsOneRawJob) {
  const QString text(100, QLatin1Char('A'));
  ASSERT_EQ(printTo("windows", "Counter", "", text), ChannelReply::success());

  EXPECT_EQ(spooler_->calls, kFullJob);
  EXPECT_EQ(spooler_->queueName, u"Counter");
  EXPECT_EQ(spooler_->document.name, u"Storvella receipt");
  EXPECT_EQ(spooler_->document.dataType, u"RAW");
  ASSERT_EQ(spooler_->writes.size(), 1u);
  // Refers into the recorder's own list, so it must not be used after another print, which may
  // move the elements.
  const std::string& written = spooler_->writes.front();
  ASSERT_EQ(written.size(), 106u);
  EXPECT_EQ(written.substr(0, 100), std::string(100, 'A'));
  EXPECT_EQ(written.substr(100), kTail);
}

TEST_F(HardwarePrintChannelTest, SendsTheTextBytesUnchanged) {
  // Line endings, non-ASCII text and an empty receipt all go out as given.
  const QString text = QStringLiteral("Chai ₹10\r\nसमोसा\n");
  ASSERT_EQ(printTo("usb", "Counter", "", text), ChannelReply::success());
  EXPECT_EQ(spooler_->writes.back(), text.toUtf8().toStdString() + kTail);

  // An empty receipt is not an error; the job then consists of the six tail bytes alone.
  ASSERT_EQ(printTo("windows", "Counter", "", ""), ChannelReply::success());
  EXPECT_EQ(spooler_->writes.back(), kTail);
}

// The name wins whenever it is not empty, and the address is used only when the name is empty or
// missing. With name "A" and address "B" the queue is "A". Blanks around a name are kept, so "
// Epson " is opened with them.
TEST_F(HardwarePrintChannelTest, ChoosesTheQueueName) {
  struct Case {
    const char* name;
    StringMap arguments;
    std::u16string queue;
  };
  const std::vector<Case> cases = {
      {"address when the name is empty",
       StringMap{{"connection", "windows"}, {"printerName", ""}, {"printerAddress", "\\\\shop\\TVS"}},
       u"\\\\shop\\TVS"},
      {"address when the name is missing", StringMap{{"connection", "usb"}, {"printerAddress", "USB001"}},
       u"USB001"},
      {"name before address", StringMap{{"connection", "usb"}, {"printerName", "A"}, {"printerAddress", "B"}},
       u"A"},
      {"name kept exactly", StringMap{{"connection", "windows"}, {"printerName", " Epson "}}, u" Epson "},
      {"non-ASCII name", StringMap{{"connection", "windows"}, {"printerName", "बिल प्रिंटर"}}, u"बिल प्रिंटर"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(print(c.arguments), ChannelReply::success());
    EXPECT_EQ(spooler_->queueName, c.queue);
  }
}

// After a failure only what was successfully started is ended. If the page cannot start, endPage
// is left out but endDocument and close still follow; if the write fails, the page had started, so
// the whole closing sequence runs and the calls equal those of a full job.
TEST_F(HardwarePrintChannelTest, SpoolerFailuresCleanUpInOrder) {
  struct Case {
    Step failAt;
    const char* message;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {Step::Open, "Windows printer could not be opened.", {"open"}},
      {Step::StartDocument, "Windows print job could not start.", {"open", "startDocument", "close"}},
      {Step::StartPage,
       "Windows printer page could not start.",
       {"open", "startDocument", "startPage", "endDocument", "close"}},
      {Step::Write, "Windows printer write failed.", kFullJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The recorder keeps adding to one list, so without this the second case would also contain
    // the "open" of the first.
    spooler_->calls.clear();
    spooler_->failAt = c.failAt;
    EXPECT_EQ(printTo("windows", "Counter", ""), printFailed(c.message));
    EXPECT_EQ(spooler_->calls, c.calls);
  }
}

// The spooler's reason is appended after one blank; when it gives none, as in the cases above, the
// step's message stands alone.
TEST_F(HardwarePrintChannelTest, TheSpoolersOwnReasonFollowsTheFailedStep) {
  spooler_->failAt = Step::StartDocument;
  spooler_->refusal = "The printer is not accepting jobs.";
  EXPECT_EQ(printTo("windows", "Counter", ""),
            printFailed("Windows print job could not start. The printer is not accepting jobs."));
}

// Writing fewer bytes than requested counts as a failure even though the write call itself was not
// set to fail. The 106 bytes exceed the limit of 50, and the job is still closed in full.
TEST_F(HardwarePrintChannelTest, AShortWriteIsAFailedPrint) {
  spooler_->shortWrite = 50;
  EXPECT_EQ(printTo("windows", "Counter", "", QString(100, QLatin1Char('A'))),
            printFailed("Windows printer write failed."));
  EXPECT_EQ(spooler_->calls, kFullJob);
}

TEST_F(HardwarePrintChannelTest, ChannelIsGoneWithTheHostChannels) {
  // Destroying the host channels removes their handlers, so the messenger answers as for an
  // unknown channel. It also frees the spooler, so spooler_ must not be read after this.
  channels_.reset();
  EXPECT_EQ(printTo("windows", "Counter", ""), ChannelReply::notImplemented());
}

}  // namespace
