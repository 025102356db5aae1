/*
 * Checks the printing and scanning rules in three layers: plain functions for labels, scan codes
 * and new jobs, use cases that take a state and return a changed one, and the gateway that talks
 * to the host. Coroutine calls go through runTask, so each test reads a finished result. Gateway
 * tests script the host's reply, while dispatch tests queue answers on a recording gateway and
 * then inspect both the returned jobs and what was sent. Time comes from a fixed clock, which lets
 * stamps be compared exactly.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/offline/repositories/hardware_repository.h"
#include "core/offline/usecases/hardware_rules.h"
#include "core/platform/channel_messenger.h"
#include "support/recording_print_gateway.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

// The non-zero last argument gives the time a sub-second part, so an equality check fails if a
// stamp is cut to whole seconds.
const DateTime now = DateTime::local(2025, 4, 1, 12, 0, 0, 250000);

// The default width of 40 lies inside the allowed range, so tests about other fields are not
// affected by clamping.
HardwareSetupInput setup(bool enabled, QString name, QString address, qint64 width = 40) {
  return {.printerEnabled = enabled,
          .connection = HardwarePrinterConnection::windows,
          .printerName = std::move(name),
          .printerAddress = std::move(address),
          .paperWidthChars = width,
          .scannerMode = HardwareScannerMode::camera,
          .autoPrintAfterInvoice = true};
}

TEST(HardwareSetup, ValidatesTrimsAndClamps) {
  const FixedClock clock(now);
  const SaveHardwareSetupUseCase useCase(clock);
  const OfflineDatabaseState state;

  // Three spaces and an empty string both count as blank, because the check looks at trimmed text.
  // One non-blank value of the two would be enough.
  EXPECT_EQ(stateErrorOf([&] { useCase.execute(setup(true, "   ", ""), state); }),
            "Enter printer name or address before enabling print.");
  // The name and address are required only while printing is enabled, so a disabled setup may be
  // saved with both blank.
  EXPECT_EQ(stateErrorOf([&] { useCase.execute(setup(false, " ", " "), state); }), "<no error>");

  // The input state is const, so the saved profile has to be read from the state inside the
  // returned value.
  const LocalHardwareProfile saved =
      useCase.execute(setup(true, " Counter ", " 10.0.0.5 "), state).state.hardwareProfile;
  EXPECT_TRUE(saved.printerEnabled);
  EXPECT_EQ(saved.printerConnection, "windows");
  EXPECT_EQ(saved.printerName, "Counter");
  EXPECT_EQ(saved.printerAddress, "10.0.0.5");
  EXPECT_EQ(saved.scannerMode, "camera");
  EXPECT_TRUE(saved.autoPrintAfterInvoice);
  EXPECT_EQ(saved.updatedAt, now);

  // The range is 32 to 48 with both ends included: 30 is raised to 32, 50 is lowered to 48, and
  // 32, 40 and 48 stay. Printing is off here so that the empty name and address pass validation.
  for (const auto& [given, stored] :
       {std::pair<qint64, qint64>{30, 32}, {50, 48}, {40, 40}, {32, 32}, {48, 48}}) {
    EXPECT_EQ(useCase.execute(setup(false, "", "", given), state).state.hardwareProfile.paperWidthChars,
              stored);
  }
}

// The label falls back from the trimmed name to the trimmed address and then to the connection.
// The connection is only a display fallback and does not count as a target.
TEST(HardwareSetup, PrinterLabelAndTarget) {
  LocalHardwareProfile p;
  p.printerConnection = "windows";
  p.printerName = "   ";
  p.printerAddress = " 10.0.0.5 ";
  EXPECT_EQ(printerLabel(p), "10.0.0.5");
  EXPECT_TRUE(hasPrinterTarget(p));
  p.printerAddress = " ";
  EXPECT_EQ(printerLabel(p), "windows");
  EXPECT_FALSE(hasPrinterTarget(p));
  p.printerName = " Epson ";
  EXPECT_EQ(printerLabel(p), "Epson");
}

// Whitespace is removed everywhere, inner gaps included, then letters are uppercased, and only
// then is the length checked against 4 to 64. The cleaned code is returned even when it is
// invalid.
TEST(ScanDecode, NormalisesAndChecksLength) {
  struct Case {
    QString text;
    QString code;
    bool valid;
  };
  // " ab c\t12\n" becomes ABC12, five characters, and passes. "a b c" also has five characters as
  // typed but only three once stripped, so it fails.
  const Case cases[] = {
      {" ab c\t12\n", "ABC12", true},
      {"ab1", "AB1", false},
      {"\r\n8901\r\n", "8901", true},
      {"a b c", "ABC", false},
      {QString(64, 'x'), QString(64, 'X'), true},
      {QString(65, 'x'), QString(65, 'X'), false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const ScanDecodeResult result = HardwareRepository::decodeScanCode(c.text);
    EXPECT_EQ(result.code.toStdString(), c.code.toStdString());
    EXPECT_EQ(result.isValid, c.valid) << c.text.toStdString();
  }
}

// A host messenger that answers from a script and remembers the calls.
class ScriptedMessenger : public ChannelMessenger {
 public:
  ChannelReply reply = ChannelReply::success();
  bool raise = false;
  QList<std::pair<QString, ChannelCall>> calls;

  // The call is recorded before the throw, so a failing call still shows up in the list. Because
  // this is a coroutine, the exception is held in the task and rethrown to whoever awaits it.
  QCoro::Task<ChannelReply> invokeMethod(QString channel, ChannelCall call) override {
    calls.append({channel, call});
    if (raise) throw std::runtime_error("codec broke");
    co_return reply;
  }
};

// The profile is enabled and has both a name and an address, so a test that starts from it meets
// no refusal unless it blanks or disables something.
LocalHardwareProfile printer(const QString& connection) {
  LocalHardwareProfile p;
  p.printerEnabled = true;
  p.printerConnection = connection;
  p.printerName = "Epson";
  p.printerAddress = "usb://1";
  return p;
}

// The job's own printer details differ from those of printer(), which makes it visible whose
// details were used for a print.
LocalPrintJob job(const QString& id, LocalSyncStatus status = LocalSyncStatus::pending,
                  QString receipt = "RECEIPT\n") {
  LocalPrintJob j;
  j.localId = id;
  j.invoiceLocalId = "inv-1";
  j.invoiceNumber = "INV-25-A1-000001";
  j.printerName = "Old printer";
  j.printerAddress = "old://";
  j.receiptText = std::move(receipt);
  j.status = status;
  j.createdAt = DateTime::local(2025, 3, 1, 9, 0, 0);
  return j;
}

// The simulator connection succeeds inside the gateway itself; the messenger must stay untouched.
TEST(HardwarePrintGateway, SimulatorAnswersWithoutTheHost) {
  ScriptedMessenger messenger;
  HardwarePrintGateway gateway(&messenger);
  EXPECT_EQ(runTask(gateway.printReceipt(printer("simulator"), job("print-1"))),
            (HardwarePrintGatewayResult{true, {}}));
  EXPECT_TRUE(messenger.calls.isEmpty());
}

TEST(HardwarePrintGateway, SendsTheProfilesPrinterAndTheReceipt) {
  ScriptedMessenger messenger;
  HardwarePrintGateway gateway(&messenger);
  EXPECT_TRUE(runTask(gateway.printReceipt(printer("usb"), job("print-1"))).ok);
  // An assertion that stops the test is needed here, since the next lines index the first call.
  ASSERT_EQ(messenger.calls.size(), 1);
  EXPECT_EQ(messenger.calls[0].first, "storvella_pos/hardware_print");
  EXPECT_EQ(messenger.calls[0].second.method, "printReceipt");
  const StringMap expected{{"connection", "usb"},
                           {"printerName", "Epson"},
                           {"printerAddress", "usb://1"},
                           {"receiptText", "RECEIPT\n"}};
  // The whole map is compared, so an extra argument fails the test just as a missing one does.
  EXPECT_EQ(messenger.calls[0].second.arguments, std::optional<StringMap>(expected));
}

// A host error gives its message, or its code when the message is empty. A missing implementation
// and a null messenger share one fixed text.
TEST(HardwarePrintGateway, HostFailuresBecomeResults) {
  struct Case {
    ChannelReply reply;
    QString message;
  };
  const Case cases[] = {
      {ChannelReply::error("PRINT_FAILED", "Paper out"), "Paper out"},
      {ChannelReply::error("PRINT_FAILED", ""), "PRINT_FAILED"},
      {ChannelReply::notImplemented(), "Printer driver is not available on this platform."},
  };
  for (const Case& c : cases) {
    ScriptedMessenger messenger;
    messenger.reply = c.reply;
    // The temporary gateway lives until the end of this full expression, and runTask finishes
    // within it. Keeping the task and running it later could leave the coroutine using a destroyed
    // gateway.
    const HardwarePrintGatewayResult result =
        runTask(HardwarePrintGateway(&messenger).printReceipt(printer("windows"), job("p")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.value_or("<none>").toStdString(), c.message.toStdString());
  }
  const HardwarePrintGatewayResult noHost =
      runTask(HardwarePrintGateway(nullptr).printReceipt(printer("windows"), job("p")));
  EXPECT_EQ(noHost, (HardwarePrintGatewayResult{false, "Printer driver is not available on this platform."}));

  // Only replies are turned into results. An exception from the messenger passes through the
  // gateway to the caller.
  ScriptedMessenger broken;
  broken.raise = true;
  EXPECT_THROW(runTask(HardwarePrintGateway(&broken).printReceipt(printer("windows"), job("p"))),
               std::runtime_error);
}

// Members are constructed in declaration order, so the clock and gateway must stay above the use
// case that is built from them.
class DispatchRules : public ::testing::Test {
 protected:
  FixedClock clock{now};
  RecordingPrintGateway gateway;
  DispatchPrintJobsUseCase useCase{gateway, clock};
  OfflineDatabaseState state;

  void SetUp() override { state.hardwareProfile = printer("windows"); }
};

// A refusal counts as an attempt: the retry count goes from 0 to 1 and the attempt time is
// stamped, but no completion time is set. The checks run in the order enabled, target, receipt,
// and the last case breaks all three to show that the first one wins.
TEST_F(DispatchRules, RefusalsFailTheJobWithoutAPrinterCall) {
  struct Case {
    bool enabled;
    QString name;
    QString receipt;
    const char* error;
  };
  const Case cases[] = {
      {false, "Epson", "R", "Printer is disabled in hardware settings."},
      {true, " ", "R", "No printer selected."},
      {true, "Epson", " \n ", "Receipt payload is empty."},
      {false, " ", " ", "Printer is disabled in hardware settings."},
  };
  for (const Case& c : cases) {
    state.hardwareProfile.printerEnabled = c.enabled;
    state.hardwareProfile.printerName = c.name;
    // With the address blank, the name alone decides whether there is a printer target.
    state.hardwareProfile.printerAddress = " ";
    state.printJobs = {job("print-1", LocalSyncStatus::pending, c.receipt)};
    const PrintDispatchMutation m = runTask(useCase.execute(false, state));
    const LocalPrintJob& out = m.state.printJobs.at(0);
    EXPECT_EQ(out.status, LocalSyncStatus::failed);
    EXPECT_EQ(out.retryCount, 1);
    EXPECT_EQ(out.lastAttemptAt, now);
    EXPECT_EQ(out.completedAt, std::nullopt);
    EXPECT_EQ(out.errorMessage.value_or("").toStdString(), c.error);
    EXPECT_EQ(m.result.message, "1 print job needs printer attention.");
  }
  EXPECT_TRUE(gateway.sent.isEmpty());
}

// Without the retry flag only pending jobs are taken, in list order; synced and failed ones come
// back unchanged.
TEST_F(DispatchRules, SendsPendingJobsInOrderAndReportsOnlySentWhenAnyWas) {
  LocalPrintJob done = job("print-0", LocalSyncStatus::synced);
  state.printJobs = {done, job("print-1"), job("print-2"), job("print-3", LocalSyncStatus::failed)};
  // Answers are used up in order: print-1 gets the success and print-2 the failure. A failure
  // without a message is stored as "Printer failed."
  gateway.answerOk();
  gateway.answerFailure(std::nullopt);
  std::vector<QString> reported;
  // The callback runs for each attempted job, failures included, so print-2 is reported although
  // it did not print.
  const PrintDispatchMutation m =
      runTask(useCase.execute(false, state, [&](const LocalPrintJob& j) { reported.push_back(j.localId); }));

  EXPECT_EQ(m.result.message, "1 print job sent.");
  EXPECT_EQ(gateway.sent.size(), 2);
  EXPECT_EQ(m.state.printJobs.at(0), done);
  EXPECT_EQ(m.state.printJobs.at(1).status, LocalSyncStatus::synced);
  EXPECT_EQ(m.state.printJobs.at(1).completedAt, now);
  EXPECT_EQ(m.state.printJobs.at(2).status, LocalSyncStatus::failed);
  EXPECT_EQ(m.state.printJobs.at(2).errorMessage, "Printer failed.");
  EXPECT_EQ(m.state.printJobs.at(3), state.printJobs.at(3));  // failed jobs wait for a retry
  EXPECT_EQ(reported, (std::vector<QString>{"print-1", "print-2"}));
}

TEST_F(DispatchRules, RetryResendsFailedJobs) {
  LocalPrintJob failed = job("print-1", LocalSyncStatus::failed);
  failed.retryCount = 1;
  failed.errorMessage = "Paper out";
  // A failed job would not normally need a completion time; this one has it to show which outcome
  // overwrites it.
  failed.completedAt = DateTime::local(2025, 3, 2);
  state.printJobs = {failed};

  // With only a failed job in the list and no retry flag, there is nothing to do and the gateway
  // is not called.
  EXPECT_EQ(runTask(useCase.execute(false, state)).result.message, "No pending print job.");
  EXPECT_TRUE(gateway.sent.isEmpty());

  gateway.answerFailure("Cover open");
  PrintDispatchMutation m = runTask(useCase.execute(true, state));
  EXPECT_EQ(m.result.message, "1 print job needs printer attention.");
  EXPECT_EQ(m.state.printJobs.at(0).retryCount, 2);
  EXPECT_EQ(m.state.printJobs.at(0).errorMessage, "Cover open");
  EXPECT_EQ(m.state.printJobs.at(0).completedAt, failed.completedAt);  // kept on failure

  // The previous result is fed back in, so the count goes from 2 to 3. No answer is queued this
  // time, and the recording gateway then reports success, which clears the error and sets the
  // completion time.
  m = runTask(useCase.execute(true, m.state));
  const LocalPrintJob& printed = m.state.printJobs.at(0);
  EXPECT_EQ(m.result.message, "1 print job sent.");
  EXPECT_EQ(printed.status, LocalSyncStatus::synced);
  EXPECT_EQ(printed.retryCount, 3);
  EXPECT_EQ(printed.errorMessage, std::nullopt);
  EXPECT_EQ(printed.completedAt, now);
}

// Jobs become synced with nothing recorded as sent. The message keeps its singular noun for a
// count of two.
TEST_F(DispatchRules, SimulatorPrintsEveryPendingJobWithoutTheHost) {
  state.hardwareProfile.printerConnection = "simulator";
  state.printJobs = {job("print-1"), job("print-2")};
  const PrintDispatchMutation m = runTask(useCase.execute(false, state));
  EXPECT_EQ(m.result.message, "2 print job sent.");
  EXPECT_TRUE(gateway.sent.isEmpty());
  for (const LocalPrintJob& j : m.state.printJobs) EXPECT_EQ(j.status, LocalSyncStatus::synced);
}

// A job queued for an old printer follows a later change of settings, because name, address and
// connection are read from the profile at dispatch.
TEST_F(DispatchRules, PrintsWithTheCurrentProfileNotTheJobsPrinter) {
  state.printJobs = {job("print-1")};
  runTask(useCase.execute(false, state));
  ASSERT_EQ(gateway.sent.size(), 1);
  EXPECT_EQ(gateway.sent[0].value("printerName"), "Epson");
  EXPECT_EQ(gateway.sent[0].value("printerAddress"), "usb://1");
  EXPECT_EQ(gateway.sent[0].value("connection"), "windows");
}

TEST(PrintJobFromPreview, CopiesTheReceiptAndAimsAtTheProfile) {
  InvoicePreview preview;
  preview.invoiceLocalId = "inv-9";
  preview.invoiceNumber = "INV-25-A1-000009";
  preview.receiptText = "TEXT\n";
  LocalHardwareProfile profile = printer("network");
  profile.printerName = " ";
  profile.printerAddress = " 10.0.0.5 ";
  // The id is built from the passed time in microseconds. The blank name falls back to the trimmed
  // address, as in the label rule, while the address field keeps its spaces.
  const LocalPrintJob j = buildPrintJobFromPreview(profile, preview, now);
  EXPECT_EQ(j.localId, "print-" + QString::number(now.microsecondsSinceEpoch()));
  EXPECT_EQ(j.invoiceLocalId, "inv-9");
  EXPECT_EQ(j.invoiceNumber, "INV-25-A1-000009");
  EXPECT_EQ(j.printerType, "network");
  EXPECT_EQ(j.printerName, "10.0.0.5");
  EXPECT_EQ(j.printerAddress, " 10.0.0.5 ");
  EXPECT_EQ(j.receiptText, "TEXT\n");
  EXPECT_EQ(j.status, LocalSyncStatus::pending);
  EXPECT_EQ(j.retryCount, 0);
  EXPECT_EQ(j.createdAt, now);
  EXPECT_FALSE(j.lastAttemptAt || j.completedAt || j.errorMessage);
}

}  // namespace
