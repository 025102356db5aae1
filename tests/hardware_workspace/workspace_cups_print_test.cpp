// "Send pending" on the hardware screen, all the way to a printer: the facade's
// dispatch, the print gateway over the host's channels, the CUPS spooler, a private
// cupsd on 127.0.0.1 and a socket printer this test listens on.

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/sv_button.h"
#include "cups_print_spooler.h"
#include "features/hardware/hardware_workspace.h"
#include "host/private_cups.h"
#include "host_channel_messenger.h"
#include "host_channels.h"
#include "recording_beep_device.h"
#include "support/workspace_world.h"

namespace {

using namespace private_cups;

// Needs a real cupsd, so the test is skipped where the program is not installed. The setup order
// matters: the printer must be listening before cupsd starts, because its port is passed in, and
// the server override needs the address of the running cupsd. The locals are destroyed in reverse,
// so the override goes before the server and the server before the printer.
TEST(HardwareWorkspaceCupsTest, SendPendingPrintsTheReceiptOnTheNamedQueue) {
  if (!QFile::exists(kCupsd)) GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon)";
  SocketPrinter printer;
  PrivateCupsd cupsd;
  QString why;
  ASSERT_TRUE(cupsd.start(printer.port(), why)) << why.toStdString();
  CupsServerOverride server(cupsd.server());
  HostChannelMessenger messenger;
  HostChannels channels(messenger, std::make_unique<CupsPrintSpooler>(),
                        std::make_unique<RecordingBeepDevice>());

  WorkspaceWorld world;
  // The same stores, but printing through the host as the program does.
  OfflineDataCore core({world.offline.store, world.offline.database, world.offline.backups,
                        world.offline.sessionManager, nullptr, world.offline.clock, &messenger, nullptr});
  OfflineDatabaseState business = consistentBusiness();
  business.printJobs.clear();
  business.hardwareProfile.printerEnabled = true;
  business.hardwareProfile.printerConnection = QStringLiteral("windows");
  // The stored printer name is what leads the job to the private server's queue, so it must be
  // exactly the queue's name.
  business.hardwareProfile.printerName = kQueue;
  world.offline.store.save(business);
  world.offline.writer.replaceCoreState(business);
  core.repository.queuePrintJob(QStringLiteral("inv-1"));
  // The job was queued through core but is read through the world's own access, which works
  // because both share one database. The text is kept to compare with the bytes that arrive.
  const QString receipt = world.offline.printJobs.loadPrintJobs().value(0).receiptText;
  ASSERT_FALSE(receipt.isEmpty());

  const WorkspaceContext shared = world.context();
  // Repository and changes come from core, so the screen dispatches through the host; dataChanged
  // stays the world's own, so its counter still marks the end.
  const WorkspaceContext context{.repository = core.repository,
                                 .changes = core.repository.changes(),
                                 .cloudClient = nullptr,
                                 .sessionManager = shared.sessionManager,
                                 .network = shared.network,
                                 .crashLog = shared.crashLog,
                                 .fileDialogs = shared.fileDialogs,
                                 .profile = shared.profile,
                                 .role = shared.role,
                                 .languageCode = shared.languageCode,
                                 .dataChanged = shared.dataChanged};
  HardwareWorkspace screen(context);
  auto* send = screen.findChild<SVButton*>(QStringLiteral("sendPending"));
  ASSERT_NE(send, nullptr);
  QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());

  ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 1; }, 20000))
      << cupsd.errorLog().toStdString();
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("hardwareStatus"))->text(), "1 print job sent.");
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("sentCount"))->text(), "Sent 1");
  // "Sent" means that the spooler took the job. The bytes reach the socket on cupsd's own time,
  // hence a separate wait.
  ASSERT_TRUE(printer.waitForJob()) << cupsd.errorLog().toStdString();
  // The length is given because the trailer ends in a zero byte; without it QByteArray would stop
  // there and hold five bytes, not six.
  EXPECT_EQ(printer.received(), receipt.toUtf8() + QByteArray("\x0A\x0A\x1D\x56\x42\x00", 6));
}

}  // namespace
