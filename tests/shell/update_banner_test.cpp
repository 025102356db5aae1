/*
 * Tests the update flow from the size texts through the banner to the download dialogs. The
 * fixture publishes a release on the world's local server and lets a real UpdateService read its
 * manifest; the test stores the result in world.update for the shell to offer. From there clicks
 * lead from the banner to the details and on to the progress dialog, while a recording launcher
 * takes the place of starting an installer.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/sv_button.h"
#include "features/update/update_dialogs.h"
#include "shell_world.h"
#include "update_release.h"

namespace {

// Reports success for every start, so the length of started tells how many downloads got as far as
// opening.
class RecordingLauncher final : public InstallerLauncher {
 public:
  QStringList started;
  bool start(const QString& installerPath) override {
    started.append(installerPath);
    return true;
  }
};

TEST(UpdateSizeText, OneDecimalWithHalvesAwayFromZero) {
  // The unit is picked before rounding: 1048575 bytes are still below 1 MB and give 1024.0 KB.
  // 1075 / 1024 is about 1.0498 and shows 1.0, while 1127 / 1024 is about 1.1006 and shows 1.1.
  struct Case {
    qint64 bytes;
    const char* text;
  } cases[] = {{0, "0 B"},          {1023, "1023 B"},   {1024, "1.0 KB"},       {1536, "1.5 KB"},
               {1075, "1.0 KB"},    {1127, "1.1 KB"},   {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
               {5242880, "5.0 MB"}, {1572864, "1.5 MB"}};
  for (const Case& c : cases) EXPECT_EQ(fileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(UpdateSizeText, ProgressRatio) {
  // A total of 0 has no ratio, and 500 of 200 is capped at 1.0 instead of giving 2.5.
  EXPECT_EQ((UpdateDownloadProgress{10, 0}.ratio()), std::nullopt);
  EXPECT_EQ((UpdateDownloadProgress{50, 200}.ratio()), 0.25);
  EXPECT_EQ((UpdateDownloadProgress{500, 200}.ratio()), 1.0);
}

class UpdateBannerTest : public ::testing::Test {
 protected:
  void SetUp() override { world.setUpBusiness(QStringLiteral("owner")); }

  UpdateCheckResult publish(const devcloud::UpdateRelease& release) {
    devcloud::installUpdateRoutes(world.server, release);
    // A local service is enough because runTask() finishes the check before it goes out of scope.
    UpdateService service(*world.http, manifestUrl(), launcher);
    return runTask(service.checkForUpdate());
  }
  QUrl manifestUrl() const {
    return QUrl(QString::fromStdString(world.server.baseUrl()) + "/updates/manifest.json");
  }
  void useRealDownload() {
    // Has to be set before makeShell(), since services() reads the function at that moment.
    world.downloadUpdate = [this](UpdateCheckResult result,
                                  UpdateService::Progress progress) -> QCoro::Task<UpdateInstallResult> {
      // The service lives in the coroutine's frame, so it lasts until the awaited download has
      // ended.
      UpdateService service(*world.http, manifestUrl(), launcher);
      co_return co_await service.downloadVerifyAndOpen(std::move(result), std::move(progress));
    };
  }
  static void click(QWidget* widget) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    ShellWorld::settle();
  }
  static UpdateProgressDialog* finishedProgress(PosShell& shell) {
    UpdateProgressDialog* dialog = nullptr;
    // The dialog is looked up anew on each poll because it may not exist yet. On a timeout the
    // result can be null or still running, which is why the tests check both pointer and phase.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          dialog = shell.findChild<UpdateProgressDialog*>("updateProgressDialog");
          return dialog != nullptr && dialog->phase() != UpdateProgressDialog::Phase::running;
        },
        10000));
    ShellWorld::settle();
    return dialog;
  }

  ShellWorld world;
  RecordingLauncher launcher;
};

TEST_F(UpdateBannerTest, ShownOnlyForAnOfferedUpdateUntilDismissed) {
  {
    // world.update still holds its default, which offers nothing.
    auto shell = world.makeShell();
    ShellWorld::settle();
    EXPECT_EQ(shell->findChild<QWidget*>("updateBanner"), nullptr);
  }
  world.update = publish({});
  ASSERT_TRUE(world.update.isUpdateAvailable());
  auto shell = world.makeShell();
  shell->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell->findChild<QWidget*>("updateBanner") != nullptr; }, 5000));
  EXPECT_EQ(shell->findChild<QLabel*>("updateBannerMessage")->text(),
            QStringLiteral("Storvella 1.0.15 is ready. Update when your counter is free."));
  click(shell->findChild<QWidget*>("updateBannerDismiss"));
  EXPECT_TRUE(shell->state().updateBannerDismissed());
  EXPECT_EQ(shell->findChild<QWidget*>("updateBanner"), nullptr);
  // Switching modules must not bring the dismissed banner back.
  shell->state().selectModule(PosModule::catalog);
  ShellWorld::settle();
  EXPECT_EQ(shell->findChild<QWidget*>("updateBanner"), nullptr);
}

TEST_F(UpdateBannerTest, DetailsThenAnInstallerThatOpensThenOneThatFails) {
  world.update = publish({});
  const QString link = world.update.downloadUrl;
  ASSERT_TRUE(link.startsWith(QStringLiteral("http://127.0.0.1:")));
  useRealDownload();
  auto shell = world.makeShell();
  shell->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell->findChild<QWidget*>("updateBanner") != nullptr; }, 5000));
  click(shell->findChild<QWidget*>("updateBannerUpdate"));
  auto* details = shell->findChild<UpdateDetailsDialog*>("updateDetailsDialog");
  ASSERT_NE(details, nullptr);
  EXPECT_FALSE(details->findChild<QWidget*>("updateTechnicalDetails")->isVisible());
  EXPECT_EQ(details->findChild<QLabel*>("updateFileLine")->text(),
            QStringLiteral("File: storvella-pos-setup-1.0.15.exe"));
  EXPECT_NE(details->findChild<QLabel*>("updateShaLine"), nullptr);

  click(details->findChild<SVButton*>("updateDownload"));
  UpdateProgressDialog* progress = finishedProgress(*shell);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->phase(), UpdateProgressDialog::Phase::installed);
  EXPECT_EQ(progress->findChild<QLabel*>("updateDialogTitle")->text(), QStringLiteral("Installer opened"));
  EXPECT_EQ(progress->findChild<SVButton*>("updateCopyLink"), nullptr);
  EXPECT_EQ(launcher.started.size(), 1);
  // The details stay open behind the progress dialog, so the second download can start from them.
  click(progress->findChild<SVButton*>("updateClose"));
  EXPECT_TRUE(details->isVisible());

  // The same release now served with another installer: size and checksum do not match.
  devcloud::UpdateRelease changed;
  changed.installer = "Something else entirely, and longer than the release that was offered\n";
  // Only the server changes; the offer is not fetched again and keeps the size and checksum of the
  // first release.
  devcloud::installUpdateRoutes(world.server, changed);
  click(details->findChild<SVButton*>("updateDownload"));
  progress = finishedProgress(*shell);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->phase(), UpdateProgressDialog::Phase::failed);
  EXPECT_EQ(progress->findChild<QLabel*>("updateDialogTitle")->text(), QStringLiteral("Update failed"));
  EXPECT_FALSE(progress->findChild<QLabel*>("updateFailure")->text().isEmpty());
  click(progress->findChild<SVButton*>("updateCopyLink"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
  // Still one: the mismatching file never reached the launcher.
  EXPECT_EQ(launcher.started.size(), 1);
}

TEST_F(UpdateBannerTest, AnUnknownSizeGivesABarWithoutEndAndARunningDownloadStays) {
  UpdateCheckResult result = UpdateCheckResult::unavailable(QString());
  result.sizeBytes = 0;
  UpdateProgressDialog dialog(result, nullptr);
  dialog.setProgress(300, std::nullopt);
  auto* bar = dialog.findChild<QProgressBar*>("updateProgressBar");
  // A maximum of 0 makes QProgressBar show a busy indicator.
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_EQ(dialog.findChild<QLabel*>("updateProgressSizes")->text(), QStringLiteral("300 B of 0 B"));
  // More bytes than the total fill the bar and go no further.
  dialog.setProgress(4096, 2048);
  EXPECT_EQ(bar->value(), bar->maximum());
  // While it runs neither Escape nor a close takes it away.
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  // Leaving the running phase is what lets the next close() through.
  dialog.finishFailed(QStringLiteral("Bad state: Update download failed."));
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
