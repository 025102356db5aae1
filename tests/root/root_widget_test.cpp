/*
 * Checks that the root widget shows the screen its state chooses, and that errors from detached
 * tasks and from the host's events reach the crash log. A change of the state's key swaps the
 * current screen, and the old one is deleted later through the event loop; settling delivers those
 * deletes before screens are counted. The loading screen stays until a test advances the scheduler
 * past the minimum time. At the end the loading screen is tested by itself, for the upgrade's
 * percentage.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/kit/sv_button.h"
#include "app/root/app_loading_screen.h"
#include "app/root/load_failed_screen.h"
#include "app/root/root_widget.h"
#include "app/root/uncaught_errors.h"
#include "app/shell/pos_shell.h"
#include "core/support/user_message.h"
#include "features/gate/cloud_account_gate_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "root_world.h"

namespace {

// Gives an empty name when there is no screen, so a comparison fails with a message instead of
// reading through null.
QString shownName(const RootWidget& root) {
  return root.currentScreen() != nullptr ? root.currentScreen()->objectName() : QString();
}

TEST(RootWidgetTest, ShowsTheLoadingScreenThenTheChosenScreen) {
  RootWorld world;
  world.setUpBusiness(true, true);
  // Built before the load, so the widget has to follow the state from the loading screen on.
  RootWidget root(world.state, world.services);
  root.resize(1280, 720);
  root.show();
  EXPECT_NE(qobject_cast<AppLoadingScreen*>(root.currentScreen()), nullptr);

  world.loadToFirstScreen();
  world.settle();
  EXPECT_EQ(shownName(root), QStringLiteral("posShell"));
  EXPECT_EQ(root.currentScreen()->geometry(), root.rect());
  // The old screen's picture fades over the new one.
  EXPECT_NE(root.findChild<QLabel*>(QStringLiteral("rootCrossFade")), nullptr);

  world.state.requireCloudLogin();
  world.settle();
  auto* gate = qobject_cast<CloudAccountGateScreen*>(root.currentScreen());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->profile()->businessName, world.profile.businessName);
  // The shell must be deleted, not merely hidden. Settling has delivered its deferred delete, so
  // one gate and no shell are left under the root.
  EXPECT_EQ(root.findChildren<CloudAccountGateScreen*>().size(), 1);
  EXPECT_EQ(root.findChildren<PosShell*>().size(), 0);

  world.state.requireCloudLogin();  // the same key keeps the same screen
  EXPECT_EQ(root.currentScreen(), gate);
}

TEST(RootWidgetTest, OnboardingLocksTheShopDetailsOfAProposedProfile) {
  RootWorld world;
  RootWidget root(world.state, world.services);
  world.loadToFirstScreen();
  CloudAuthResult result;
  result.profile = world.profile;
  world.state.handleCloudAuthenticated(result);
  // No settling before this line: the widget swaps its screen within the state's own call, even
  // while the root is not shown.
  auto* onboarding = qobject_cast<OnboardingScreen*>(root.currentScreen());
  ASSERT_NE(onboarding, nullptr);
  EXPECT_TRUE(onboarding->shopDetailsLocked());
}

TEST(RootWidgetTest, RetryOnTheFailureScreenRunsTheLoadAgain) {
  RootWorld world;
  {
    // The enclosing block closes the file, so the broken text is on disk before the load reads it.
    QFile file(world.onboardingFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[broken");
  }
  RootWidget root(world.state, world.services);
  root.resize(800, 600);
  root.show();
  // Unlike loadProfile, start gives the test no task to run to its end. The rest of the load gets
  // its turn while the events are processed.
  world.state.start();
  world.scheduler.advance(RootState::minimumLoadingTime);
  world.settle();
  ASSERT_NE(qobject_cast<LoadFailedScreen*>(root.currentScreen()), nullptr);
  auto* message = root.currentScreen()->findChild<QLabel*>(QStringLiteral("loadFailedMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), world.state.loadFailure().value());

  // The cause goes away (the file is repaired) and the user tries again.
  world.services.onboardingStore.save(world.profile);
  auto* retry = root.currentScreen()->findChild<SVButton*>(QStringLiteral("loadFailedRetry"));
  ASSERT_NE(retry, nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  world.settle();
  // A retry goes through the whole load again, including the minimum time, so the loading screen
  // returns until the clock is advanced.
  EXPECT_NE(qobject_cast<AppLoadingScreen*>(root.currentScreen()), nullptr);
  world.scheduler.advance(RootState::minimumLoadingTime);
  world.settle();
  // Only the profile was saved, with no connected session and no cookie, so the successful load
  // ends at the gate and not in the shell.
  EXPECT_EQ(shownName(root), QStringLiteral("cloudAccountGate"));
  EXPECT_FALSE(world.state.loadFailure().has_value());
}

// Parameters, not lambda captures: the frame outlives the call that started it.
QCoro::Task<> throwAfterATimer(bool* finished) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(1);
  // The task is suspended here, so runDetached returns first. The exception is thrown later from
  // the event loop, where no caller is left to catch it.
  co_await timer;
  *finished = true;
  throw std::runtime_error("printer thread vanished");
}

TEST(UncaughtErrorsTest, ADetachedTaskThatThrowsIsRecordedAsZone) {
  TempDataDir dir;
  CrashLogService crashLog;
  bool finished = false;
  uncaught_errors::runDetached(throwAfterATimer(&finished), crashLog);
  EXPECT_TRUE(crashLog.recent().isEmpty());  // nothing yet: the task waits
  // The flag is set right before the throw with no suspension between them, so the error is
  // already recorded when the wait sees it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 2000));
  const QList<CrashLogRecord> logged = crashLog.recent();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.first().source, QStringLiteral("zone"));
  EXPECT_EQ(logged.first().error, QStringLiteral("printer thread vanished"));
}

TEST(UncaughtErrorsTest, TheHostsEventErrorsAreRecordedWithTheirSource) {
  TempDataDir dir;
  CrashLogService crashLog;
  // The given source is stored with the text, which keeps errors from the host's events apart from
  // those of detached tasks, recorded as "zone".
  uncaught_errors::recordText(crashLog, QStringLiteral("bad_alloc"), uncaught_errors::eventSource);
  const QList<CrashLogRecord> logged = crashLog.recent();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.first().source, QStringLiteral("qt-event"));
  EXPECT_EQ(logged.first().error, QStringLiteral("bad_alloc"));
}

TEST(RootWidgetTest, AResetThatFailsAfterDeletingTheDataShowsItsFailureOnTheGate) {
  RootWorld world;
  world.setUpBusiness(true, true);
  RootWidget root(world.state, world.services);
  root.resize(1280, 720);
  root.show();
  world.loadToFirstScreen();
  world.settle();
  auto* shell = qobject_cast<PosShell*>(root.currentScreen());
  ASSERT_NE(shell, nullptr);
  // Switched on after the shell is up, because a load over failing storage would end on the
  // failure screen.
  world.secureStorage.failAll = true;

  // The owner confirms the reset in the shell's dialog.
  QCoro::Task<> resetting = shell->resetDeviceData();
  QDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The dialog may be a window of its own or a child of one, so both are tried. It counts
        // only once it is visible, since a click needs it on the screen.
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* found = top->objectName() == QStringLiteral("resetDialog")
                            ? qobject_cast<QDialog*>(top)
                            : top->findChild<QDialog*>("resetDialog");
          if (found != nullptr && found->isVisible()) dialog = found;
        }
        return dialog != nullptr;
      },
      3000));
  auto* confirm = dialog->findChild<SVButton*>(QStringLiteral("dialogConfirm"));
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.state.screenKey() == QStringLiteral("gate"); }, 5000));
  world.settle();

  auto* gate = qobject_cast<CloudAccountGateScreen*>(root.currentScreen());
  ASSERT_NE(gate, nullptr);
  // The profile was deleted before the cookie's removal failed, so the gate has no business to
  // show, only the failure.
  EXPECT_FALSE(gate->profile().has_value());
  auto* error = gate->findChild<QLabel*>(QStringLiteral("gateError"));
  ASSERT_NE(error, nullptr);
  // Asks about the label relative to the gate, so the answer does not depend on whether the window
  // itself is on the screen.
  EXPECT_TRUE(error->isVisibleTo(gate));
  EXPECT_EQ(error->text(), QStringLiteral("Secure storage is unavailable."));
}

}  // namespace

namespace {

// While an older file is upgraded the bar shows the share done and a line says why the
// start waits; without an upgrade the screen is as it always was.
TEST(AppLoadingScreenTest, AnUpgradeShowsItsShareUnderTheBar) {
  AppLoadingScreen screen;
  screen.resize(800, 600);
  EXPECT_EQ(screen.upgradeText(), QString());
  struct Case {
    qreal share;
    const char* text;
  };
  // The share is cut down to a whole percent, not rounded: 0.999 gives 99, so 100 appears only
  // once the share reaches 1.0. A larger share is held at the end, so 1.5 also reads 100.
  for (const Case& c : {Case{0.0, "Updating your data for this version: 0 %"},
                        Case{0.425, "Updating your data for this version: 42 %"},
                        Case{0.999, "Updating your data for this version: 99 %"},
                        Case{1.0, "Updating your data for this version: 100 %"},
                        Case{1.5, "Updating your data for this version: 100 %"}}) {
    screen.setUpgradeProgress(c.share);
    EXPECT_EQ(screen.upgradeText(), QString::fromLatin1(c.text)) << c.share;
    // Grabbing paints the screen, so the drawing code runs for each share, including the one
    // beyond the end.
    EXPECT_FALSE(screen.grab().isNull());
  }
  screen.setUpgradeProgress(std::nullopt);
  EXPECT_EQ(screen.upgradeText(), QString());
}

}  // namespace
