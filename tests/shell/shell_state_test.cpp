/*
 * Drives the shell's state object against a test world with its own cloud server, notifications
 * and scheduler. Creating the state starts loads at once, so makeState waits for them and each
 * test then begins with a quiet shell. From there the tests select modules, press back, change the
 * language or refresh, and check the resulting state, signals and cloud requests. What the first
 * load should find, such as a stored business, a waiting receipt or a server route, must be set up
 * before makeState.
 */
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/notifications/pos_notification_records.h"
#include "core/sync/auto_sync_service.h"
#include "shell_world.h"

namespace {

// Spins the event loop until the shell's loads have ended (their cloud calls included).
void waitForLoads(PosShellState& state) {
  QElapsedTimer waited;
  waited.start();
  // The ten second limit keeps a load that never ends from hanging the run; the test then goes on
  // to its own checks.
  while (state.runningLoads() > 0 && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ShellWorld::settle();
}

// Signal spies attached to the returned state do not see the signals of the first load.
std::unique_ptr<PosShellState> makeState(ShellWorld& world) {
  auto state = std::make_unique<PosShellState>(world.services(), world.profile, world.snapshot());
  waitForLoads(*state);
  return state;
}

// No business is set up here, so these are the values the shell falls back to.
TEST(PosShellStateTest, WithoutAStoredStateTheShellIsACashiersInEnglishOnTheDashboard) {
  ShellWorld world;
  auto state = makeState(world);
  EXPECT_FALSE(state->shownState().has_value());
  EXPECT_EQ(state->unreadNotificationCount(), 0);
  EXPECT_EQ(state->role(), ShellRole::cashier);
  EXPECT_EQ(state->languageCode(), QStringLiteral("en"));
  EXPECT_EQ(state->selectedModule(), PosModule::dashboard);
}

TEST(PosShellStateTest, HistoryAndBackWithTheDoubleBackExit) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto state = makeState(world);
  state->selectModule(PosModule::billing);
  state->selectModule(PosModule::catalog);
  state->selectModule(PosModule::billing);
  // A module stands in the history once at most. Going back to billing removes its earlier entry
  // and adds catalog, so dashboard, billing becomes dashboard, catalog.
  EXPECT_EQ(state->moduleHistory(), (QList<PosModule>{PosModule::dashboard, PosModule::catalog}));

  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::wentBack);
  EXPECT_EQ(state->selectedModule(), PosModule::catalog);
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::wentBack);
  EXPECT_EQ(state->selectedModule(), PosModule::dashboard);
  EXPECT_TRUE(state->moduleHistory().isEmpty());

  // On the dashboard: a first press arms, a second within 2 s exits, a later one arms again.
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::armedExit);
  // Time is moved by the scheduler, so the test does not really wait two seconds.
  world.scheduler.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::exit);
  world.scheduler.advance(std::chrono::milliseconds(2000));
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::armedExit);
  // Exactly 2000 ms after the arming press is already too late, so the press arms again; 1999 ms
  // above was still in time.
  world.scheduler.advance(std::chrono::milliseconds(2000));
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::armedExit);

  // Elsewhere with an empty history, back leads home.
  state->selectModule(PosModule::reports, false);
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::wentHome);
  EXPECT_EQ(state->selectedModule(), PosModule::dashboard);
}

TEST(PosShellStateTest, ABackHandlerThatTakesThePressForgetsAnArmedExit) {
  ShellWorld world;
  auto state = makeState(world);
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::armedExit);
  int asked = 0;
  // The handler reads this by reference, so the test can change its answer without installing it
  // again.
  std::optional<bool> answer = true;
  state->setActiveMobileBackHandler([&]() -> QCoro::Task<std::optional<bool>> {
    ++asked;
    co_return answer;
  });
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::consumed);
  EXPECT_EQ(asked, 1);
  // The armed press was forgotten: this is a first press again, not an exit.
  answer = false;
  // An answer of false leaves the press to the shell. No time has passed since the first press, so
  // an exit still armed would have ended in exit here.
  EXPECT_EQ(runTask(state->handleBack()), BackOutcome::armedExit);
  // A module change drops the handler.
  state->selectModule(PosModule::billing);
  EXPECT_FALSE(state->hasBackHandler());
}

TEST(PosShellStateTest, ModuleSelectionResetsBillingAndBringsTheBottomBarBack) {
  ShellWorld world;
  auto state = makeState(world);
  state->openInvoiceHistory(QStringLiteral("today"));
  EXPECT_EQ(state->selectedModule(), PosModule::billing);
  EXPECT_EQ(state->billingOpening(), (BillingOpening{true, QStringLiteral("today")}));
  state->setMobileBottomNavVisible(false);
  // Attached after the bar was hidden, so that change is not counted.
  QSignalSpy changes(state.get(), &PosShellState::changed);
  state->selectModule(PosModule::billing);  // the module shown: only the bar comes back
  EXPECT_FALSE(state->mobileBottomNavHidden());
  // Selecting the module already shown must not throw away how billing was opened.
  EXPECT_EQ(state->billingOpening(), (BillingOpening{true, QStringLiteral("today")}));
  EXPECT_EQ(changes.size(), 1);

  state->selectModule(PosModule::catalog);
  // Leaving billing clears the opening, so a later visit does not land in the old invoice list.
  EXPECT_EQ(state->billingOpening(), BillingOpening{});
  state->openInvoiceHistory();
  // Without an argument the history opens on the month.
  EXPECT_EQ(state->billingOpening(), (BillingOpening{true, QStringLiteral("month")}));
  state->openNewBill();
  // Billing is already shown, so a new bill has to clear the opening itself, without a module
  // change.
  EXPECT_EQ(state->billingOpening(), BillingOpening{});
  EXPECT_EQ(state->moduleHistory(), (QList<PosModule>{PosModule::dashboard, PosModule::catalog}));
}

TEST(PosShellStateTest, ARefreshNudgesAutomaticSyncWhileALanguageChangeOnlyReloads) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto state = makeState(world);
  int uploads = 0;
  // Only upload attempts are counted; attempts in the other direction add zero.
  QObject::connect(&state->autoSync(), &AutoSyncService::attemptStarted,
                   [&](SyncDirection direction) { uploads += direction == SyncDirection::Upload; });
  QSignalSpy languages(state.get(), &PosShellState::languageChanged);

  state->applyShellLanguage(QStringLiteral(" HI "));
  waitForLoads(*state);
  EXPECT_EQ(state->languageCode(), QStringLiteral("hi"));
  // The reload that follows the change does not announce the language a second time.
  EXPECT_EQ(languages.size(), 1);
  EXPECT_EQ(uploads, 0);

  state->refreshShell();
  waitForLoads(*state);
  ShellWorld::settle();
  EXPECT_EQ(uploads, 1);
}

TEST(PosShellStateTest, ALoadCallsTheCloudOnlyForAConnectedSessionWithAStoredCookie) {
  struct Case {
    bool connected;
    bool cookie;
    bool calls;
  };
  // All four combinations of connection and cookie; only both together may reach the cloud.
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, true}}) {
    // A new world for each case, so the request counts start from zero.
    ShellWorld world;
    world.setUpBusiness(QStringLiteral("owner"), c.connected, c.cookie);
    const PosNotificationItem waiting =
        world.notifications.upsertNotification({.type = PosNotificationType::system,
                                                .title = QStringLiteral("From the cloud"),
                                                .source = QStringLiteral("cloud"),
                                                .dedupeKey = QStringLiteral("cloud:cn-1"),
                                                .metadata = Json{{"cloudNotificationId", "cn-1"}}});
    // Without a waiting receipt there would be nothing to send, and a count of zero would prove
    // nothing about the session.
    world.notifications.markCloudReceiptPending(waiting.localId, false);
    auto state = makeState(world);
    const std::size_t fetches = world.cloudRequests("POST", "/api/pos/notifications");
    const std::size_t receipts = world.cloudRequests("PATCH", "/api/pos/notifications");
    EXPECT_EQ(fetches, c.calls ? 1u : 0u) << "connected " << c.connected << " cookie " << c.cookie;
    EXPECT_EQ(receipts, c.calls ? 1u : 0u) << "connected " << c.connected << " cookie " << c.cookie;
    // A receipt that was not sent has to stay pending for a later load; one that was sent is
    // cleared.
    EXPECT_EQ(world.notifications.pendingCloudReceipts().isEmpty(), c.calls);
  }
}

TEST(PosShellStateTest, PendingReceiptsAreResentUntilTheFirstFailure) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"), true, true);
  int patches = 0;
  // Set up before makeState because the load started there sends the receipts. The second request
  // fails, the others would succeed.
  world.server.route("PATCH", "/api/pos/notifications", [&](const devcloud::RecordedRequest&) {
    ++patches;
    if (patches == 2) return devcloud::Reply{500, "application/json", R"({"message":"busy"})"};
    return devcloud::Reply{200, "application/json", R"({"data":{}})"};
  });
  QStringList ids;
  for (const char* id : {"cn-1", "cn-2", "cn-3"}) {
    const PosNotificationItem item = world.notifications.upsertNotification(
        {.type = PosNotificationType::system,
         .title = QStringLiteral("Cloud %1").arg(QLatin1String(id)),
         .source = QStringLiteral("cloud"),
         .dedupeKey = QStringLiteral("cloud:%1").arg(QLatin1String(id)),
         .metadata = Json{{"cloudNotificationId", id}}});
    world.notifications.markCloudReceiptPending(item.localId, false);
    ids << item.localId;
    // Moves the clock on so that the three items are not made at the same moment.
    world.offline.clock.advanceMicroseconds(1'000'000);
  }
  auto state = makeState(world);
  // The third receipt is not tried once the second has failed.
  EXPECT_EQ(patches, 2);
  QStringList pending;
  for (const PosNotificationItem& item : world.notifications.pendingCloudReceipts()) pending << item.localId;
  // Only the first was accepted. The failed one and the untried one both stay, in their order, for
  // a later load.
  EXPECT_EQ(pending, (QStringList{ids[1], ids[2]}));
}

}  // namespace
