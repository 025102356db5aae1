/*
 * Drives the sync status panel with real clicks against a scripted server and a scripted network
 * probe, and reads the result back from labels and buttons found by object name. A test first puts
 * connection, queue rows and reachability into place, then opens the panel, scripts the reply and
 * presses an action. The reply travels through the repository to the panel's controller, whose
 * message ends up in the syncMessage label. The fixture's world, probe and network service outlive
 * the panel, which is local to each test.
 */
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kit/sv_button.h"
#include "cloud_sync/sync_world.h"
#include "features/sync/sync_status_panel.h"
#include "support/manual_scheduler.h"
#include "support/scripted_reachability.h"

namespace {

// The members are the long-lived surroundings of a panel. The panel itself is not a member,
// because what it shows on opening depends on the world and reachability that a test sets up
// first.
class SyncStatusPanelTest : public ::testing::Test {
 protected:
  // Shows the panel at a fixed size and runs the event loop once, so that work queued by
  // construction and showing is done before a test looks at the labels. The caller owns the panel,
  // and it refers to the fixture's network service, so it must not outlive the fixture.
  std::unique_ptr<SyncStatusPanel> open() {
    auto panel = std::make_unique<SyncStatusPanel>(world.repository, network);
    panel->resize(600, 700);
    panel->show();
    QTest::qWait(0);
    return panel;
  }
  static QString text(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    if (label == nullptr) return QStringLiteral("<none>");
    return label->text();
  }
  // Collects the text of all labels sharing one object name, as the chips and queue rows do.
  // Hidden labels are included, since the search does not look at visibility.
  static QStringList texts(QWidget* root, const QString& name) {
    QStringList all;
    for (QLabel* label : root->findChildren<QLabel*>(name)) all << label->text();
    return all;
  }
  // Presses an action and waits until its end has left a new message.
  static void press(SyncStatusPanel& panel, const QString& name) {
    // The ASSERT below leaves only this helper when the button is missing; the calling test goes
    // on with its own checks.
    auto* button = panel.findChild<SVButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    // The end of an action is recognised by a message that differs from this one. Two presses in a
    // row must therefore lead to different texts, or the second waits out its 5000 ms and fails.
    const std::optional<QString> before = panel.controller().message();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Both conditions are needed: the new message shows that the action has reported, and
          // the three busy flags show that it has let go of its button.
          const SyncStatusController& c = panel.controller();
          return c.message().has_value() && c.message() != before &&
                 !c.isBusy(SyncStatusController::Action::backUp) &&
                 !c.isBusy(SyncStatusController::Action::getLatest) &&
                 !c.isBusy(SyncStatusController::Action::healthCheck);
        },
        5000));
    // The wait above watches the controller; one more turn of the event loop lets the widgets
    // catch up before their labels are read.
    QTest::qWait(0);
  }

  SyncWorld world;
  ManualScheduler scheduler;
  ScriptedReachability reachability;
  // Must stay below scheduler and reachability: members are built in order of declaration, and
  // this initializer already uses both.
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               reachability.probe()};
};

TEST_F(SyncStatusPanelTest, NotConnected) {
  auto panel = open();
  EXPECT_EQ(text(panel.get(), "syncTitle"), QStringLiteral("Cloud Backup & Sync"));
  // Only the ending is compared, so the counter in front of it can vary.
  EXPECT_TRUE(text(panel.get(), "syncCounterLine").endsWith(QStringLiteral(" - Local data works offline")));
  EXPECT_EQ(text(panel.get(), "connectionTitle"), QStringLiteral("Connect Storvella Cloud"));
  EXPECT_EQ(panel->findChild<QWidget*>("connectedPill"), nullptr);
  // The action buttons are absent, not just disabled, while there is no connection; the sign-in
  // hint stands there instead.
  EXPECT_EQ(panel->findChild<SVButton*>("backUpNow"), nullptr);
  EXPECT_EQ(panel->findChild<SVButton*>("healthCheck"), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>("signInHint"), nullptr);
  EXPECT_EQ(text(panel.get(), "emptyQueueTitle"), QStringLiteral("Cloud backup not connected"));
  EXPECT_EQ(text(panel.get(), "syncFooter"),
            QStringLiteral("Sign in from the Storvella login screen to enable secure cloud backup."));
  // Four chips and no review chip, because an empty queue has no conflicts.
  EXPECT_EQ(texts(panel.get(), "syncChip"), (QStringList{"Pending 0", "Issues 0", "Backed up 0", "Total 0"}));
}

TEST_F(SyncStatusPanelTest, ConnectedWithEachActionsResult) {
  world.connect(QStringLiteral("owner"));
  // The id matters: the push reply further down names the same localId, which is how the result
  // finds its row.
  world.queue(QStringLiteral("q-1"));
  auto panel = open();
  EXPECT_EQ(text(panel.get(), "connectionTitle"), QStringLiteral("Cloud backup is active"));
  EXPECT_NE(panel->findChild<QWidget*>("connectedPill"), nullptr);
  EXPECT_EQ(text(panel.get(), "detail_Role"), QStringLiteral("Owner"));
  EXPECT_EQ(
      text(panel.get(), "syncFooter"),
      QStringLiteral("New bills, stock, and customer changes back up quietly when internet is available."));
  // The details widget is already built and merely hidden, so the lookup must find it.
  EXPECT_FALSE(panel->findChild<QWidget*>("advancedDetails")->isVisible());

  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 0, R"([{"localId":"q-1","status":"synced"}])"));
  press(*panel, "backUpNow");
  EXPECT_EQ(text(panel.get(), "syncMessage"), QStringLiteral("Backed up 1, needs attention 0."));
  EXPECT_FALSE(panel->controller().isBusy(SyncStatusController::Action::backUp));

  // One product and an empty customer list come back, which gives "Updated 1 records"; no local
  // change is in the way, hence "skipped 0".
  world.server.script("POST", "/api/pos/sync/pull",
                      devcloud::dataReply(R"({"products":[{"id":"p9","name":"Cloud tea"}],"customers":[]})"));
  press(*panel, "getLatest");
  EXPECT_EQ(text(panel.get(), "syncMessage"), QStringLiteral("Updated 1 records, skipped 0 local changes."));

  // Each count has its own place in the text: 3 repaired, 0 stuck, then conflicts 2, stock 1 and
  // balance 0. The last three appear because the status is needs_review.
  world.server.script(
      "POST", "/api/pos/sync/reconcile",
      devcloud::dataReply(R"({"status":"needs_review","conflictCount":2,"negativeStockCount":1,)"
                          R"("outstandingMismatchCount":0,"stuckCount":0,"repairedMappingCount":3})"));
  press(*panel, "healthCheck");
  EXPECT_EQ(
      text(panel.get(), "syncMessage"),
      QStringLiteral("Health checked. Repaired mappings: 3. Stuck: 0. Review needed: conflicts 2, stock 1, "
                     "balance 0."));

  // A failure shows its text and the summary's last error follows.
  world.server.script("POST", "/api/pos/sync/reconcile", devcloud::messageReply(500, ""));
  // The server's message is empty, so the text shown is the action's own fallback. It differs from
  // the previous health result, which press() relies on.
  press(*panel, "healthCheck");
  EXPECT_EQ(text(panel.get(), "syncMessage"), QStringLiteral("Bad state: Cloud health check failed."));
  EXPECT_EQ(text(panel.get(), "lastError"), QStringLiteral("Bad state: Cloud health check failed."));
}

// An action that leaves the queue as it was redraws the panel around the same queue
// list; one that changes a row draws the list anew, and only one list is ever shown.
TEST_F(SyncStatusPanelTest, TheQueueListIsRedrawnOnlyWhenItsRowsChange) {
  world.connect(QStringLiteral("owner"));
  world.queue(QStringLiteral("q-1"));
  auto panel = open();
  // Counts visible lists only, because a replaced list can still be a child of the panel until its
  // deletion is carried out.
  const auto shownLists = [&] {
    int shown = 0;
    for (QWidget* list : panel->findChildren<QWidget*>("syncQueue")) shown += list->isVisible() ? 1 : 0;
    return shown;
  };
  // The QPointer turns null when the widget is destroyed, which lets the test tell a kept list
  // from a replaced one.
  QPointer<QWidget> first = panel->findChild<QWidget*>("syncQueue");
  ASSERT_NE(first, nullptr);

  world.server.script("POST", "/api/pos/sync/pull", devcloud::dataReply(R"({"products":[],"customers":[]})"));
  press(*panel, "getLatest");
  // The same address means the very same widget was kept, not an equal one built again.
  EXPECT_EQ(panel->findChild<QWidget*>("syncQueue"), first.data());
  EXPECT_EQ(shownLists(), 1);
  EXPECT_EQ(texts(panel.get(), "queueStatus"), QStringList{QStringLiteral("Waiting for backup")});

  // This reply identifies the row by its idempotency key instead of its localId, and the row must
  // still become backed up.
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 0, R"([{"idempotencyKey":"key-q-1","status":"synced"}])"));
  press(*panel, "backUpNow");
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
  EXPECT_EQ(shownLists(), 1);
  EXPECT_EQ(texts(panel.get(), "queueStatus"), QStringList{QStringLiteral("Backed up")});
}

TEST_F(SyncStatusPanelTest, EachActionDisablesOnlyItsOwnButtonWhileItRuns) {
  world.connect(QStringLiteral("owner"));
  world.queue(QStringLiteral("q-1"));
  auto panel = open();
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 0, R"([{"localId":"q-1","status":"synced"}])"));
  // Proves that the hook below really ran; without it, expectations that were never reached would
  // count as passed.
  bool sawWhileRunning = false;
  // The push's reply is in, the data core has not seen it yet: the backup still runs.
  world.cloud.whileRequestOut = [&] {
    sawWhileRunning = true;
    auto* backUp = panel->findChild<SVButton*>("backUpNow");
    auto* latest = panel->findChild<SVButton*>("getLatest");
    auto* health = panel->findChild<SVButton*>("healthCheck");
    EXPECT_TRUE(panel->controller().isBusy(SyncStatusController::Action::backUp));
    EXPECT_FALSE(backUp->isEnabled());
    EXPECT_TRUE(latest->isEnabled());
    EXPECT_TRUE(health->isEnabled());
    // No message yet, so press() is still waiting at this point and cannot mistake the running
    // backup for a finished one.
    EXPECT_FALSE(panel->controller().message().has_value());
  };
  press(*panel, "backUpNow");
  EXPECT_TRUE(sawWhileRunning);
  EXPECT_EQ(text(panel.get(), "syncMessage"), QStringLiteral("Backed up 1, needs attention 0."));
  EXPECT_TRUE(panel->findChild<SVButton*>("backUpNow")->isEnabled());
}

TEST_F(SyncStatusPanelTest, OfflineGuardKeepsEveryActionFromTheCloud) {
  world.connect();
  world.queue(QStringLiteral("q-1"));
  // Set before open(), so the panel starts out offline.
  reachability.online = false;
  auto panel = open();
  // Drops whatever was recorded so far, so that the empty list at the end speaks for the three
  // presses alone.
  world.server.clearRequests();
  struct Case {
    const char* button;
    const char* feature;
  } cases[] = {
      {"backUpNow", "online backup"}, {"getLatest", "cloud updates"}, {"healthCheck", "cloud health check"}};
  for (const Case& c : cases) {
    // The feature name makes each offline text different from the one before, so press() sees a
    // new message every time.
    press(*panel, QString::fromLatin1(c.button));
    EXPECT_EQ(text(panel.get(), "syncMessage"),
              QStringLiteral("Internet connection not available. Connect internet to use ") +
                  QLatin1String(c.feature) + QLatin1Char('.'));
    EXPECT_FALSE(panel->controller().isBusy(SyncStatusController::Action::backUp));
  }
  EXPECT_TRUE(world.server.requests().empty());
  EXPECT_EQ(text(panel.get(), "internetPillText"), QStringLiteral("No internet"));
}

TEST_F(SyncStatusPanelTest, OnlyOwnersAndManagersResolveStockConflicts) {
  struct Case {
    const char* role;
    // The trailing space in "Manager " checks that the role is trimmed before it is compared.
    bool menu;
  } cases[] = {{"owner", true}, {"Manager ", true}, {"cashier", false}};
  for (const Case& c : cases) {
    world.connect(QString::fromUtf8(c.role));
    // The world is shared by the passes, so each role queues a row id of its own; trimming turns
    // "Manager " into conflict-Manager.
    world.queue(QStringLiteral("conflict-%1").arg(QLatin1String(c.role).trimmed()), LocalSyncStatus::failed,
                1, QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice"));
    auto panel = open();
    const auto menus = panel->findChildren<QToolButton*>("resolveConflict");
    // The menu and the time label take turns in a conflict row: who may resolve gets the menu and
    // no time, who may not gets the time and no menu.
    EXPECT_EQ(!menus.isEmpty(), c.menu) << c.role;
    EXPECT_EQ(panel->findChildren<QLabel*>("queueTime").isEmpty(), c.menu) << c.role;
    EXPECT_TRUE(
        texts(panel.get(), "queueStatus").contains(QStringLiteral("Stock conflict - owner review required")));
  }
}

TEST_F(SyncStatusPanelTest, AResolutionShowsItsMessageOrItsRefusal) {
  world.connect(QStringLiteral("owner"));
  world.queue(QStringLiteral("conflict-1"), LocalSyncStatus::failed, 1,
              QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice"));
  auto panel = open();
  auto* button = panel->findChild<QToolButton*>("resolveConflict");
  ASSERT_NE(button, nullptr);
  // The size is asserted before indexing, and the order counts: the first action restocks, the
  // second voids.
  QList<QAction*> actions = button->menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Restock and retry"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Void and reverse"));
  // Triggering the action runs its handler without popping up the menu.
  actions[0]->trigger();
  QTest::qWait(0);
  EXPECT_EQ(text(panel.get(), "syncMessage"),
            QStringLiteral("Stock conflict released. Sync after restock is saved."));

  // The row is no longer a conflict: the facade refuses, and the panel says why.
  panel->controller().resolveStockConflict(QStringLiteral("conflict-1"), kVoidedLocalOnly);
  QTest::qWait(0);
  EXPECT_TRUE(text(panel.get(), "syncMessage").startsWith(QStringLiteral("Bad state: ")))
      << text(panel.get(), "syncMessage").toStdString();
  // A resolution the controller does not know leaves the last message standing, so the text is
  // kept here for comparison.
  const QString before = text(panel.get(), "syncMessage");
  panel->controller().resolveStockConflict(QStringLiteral("conflict-1"), QStringLiteral("something_else"));
  EXPECT_EQ(text(panel.get(), "syncMessage"), before);
}

}  // namespace
