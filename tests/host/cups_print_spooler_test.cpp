// Prints a receipt through a real CUPS scheduler: a private cupsd on 127.0.0.1 with
// its own configuration and spool in a temporary folder, and a raw queue whose
// device is a socket this test listens on as the printer.

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <memory>

#include "cups_print_spooler.h"
#include "host_channel_messenger.h"
#include "host_channels.h"
#include "private_cups.h"
#include "recording_beep_device.h"
#include "support/run_task.h"

namespace {

using namespace private_cups;

// Joins the real spooler to a private scheduler whose queue points at the test's own socket.
// Members are destroyed in reverse order, so the channels go first, then the server override, then
// the scheduler, and the listening printer last.
class CupsPrintSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, which matters because channels_ is still null at
    // this point.
    if (!QFile::exists(kCupsd)) GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon)";
    QString why;
    // The socket's port has to be known before the scheduler starts, as the queue's device is
    // built from it.
    ASSERT_TRUE(cupsd_.start(printer_.port(), why)) << why.toStdString();
    override_ = std::make_unique<CupsServerOverride>(cupsd_.server());
    channels_ = std::make_unique<HostChannels>(messenger_, std::make_unique<CupsPrintSpooler>(),
                                               std::make_unique<RecordingBeepDevice>());
  }

  // The connection is "windows" even though CUPS does the printing, and the address is empty, so
  // the queue name alone selects the printer.
  ChannelReply print(const QString& queue, const QString& text) {
    return runTask(messenger_.invokeMethod(QString::fromLatin1(kHardwarePrintChannel),
                                           {"printReceipt", StringMap{{"connection", "windows"},
                                                                      {"printerName", queue},
                                                                      {"printerAddress", ""},
                                                                      {"receiptText", text}}}));
  }

  SocketPrinter printer_;
  PrivateCupsd cupsd_;
  std::unique_ptr<CupsServerOverride> override_;
  HostChannelMessenger messenger_;
  std::unique_ptr<HostChannels> channels_;
};

TEST_F(CupsPrintSpoolerTest, PrinterReceivesExactlyTheReceiptAndTheTail) {
  const QString text = QStringLiteral("STORVELLA STORE\nChai x2      ₹20\nTotal        ₹20\n");
  ASSERT_EQ(print(kQueue, text), ChannelReply::success()) << cupsd_.errorLog().toStdString();
  // A success reply does not mean the bytes have arrived; the scheduler delivers the job on its
  // own, so the test waits before reading.
  ASSERT_TRUE(printer_.waitForJob()) << cupsd_.errorLog().toStdString();
  // The length is given explicitly because the tail ends in a zero byte, which would otherwise be
  // cut off as a string terminator.
  EXPECT_EQ(printer_.received(), text.toUtf8() + QByteArray("\x0A\x0A\x1D\x56\x42\x00", 6));
}

// The reply joins the general message for the failed step with the spooler's own reason, which
// names the queue.
TEST_F(CupsPrintSpoolerTest, UnknownQueueCannotBeOpened) {
  EXPECT_EQ(print(QStringLiteral("NoSuchQueue"), QStringLiteral("x")),
            ChannelReply::error(
                "PRINT_FAILED",
                "Windows printer could not be opened. Printer queue \"NoSuchQueue\" was not found."));
}

}  // namespace
