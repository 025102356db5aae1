/*
 * Drives a PosShell through its widgets and state, and reads the outcome back from the selected
 * module, the module host, named child widgets and the counters a ShellWorld keeps. Each test
 * prepares a business with a role before it builds the shell, then acts by click, key, resize or
 * direct state call. Work runs on the event loop, so an action is followed by a settle or a
 * bounded wait before anything is checked. Pauses are timed by the world's scheduler, which a test
 * moves forward by hand. The world is declared before the shell, so the shell is destroyed first.
 */
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <QCoroFuture>

#include "app/kit/elided_label.h"
#include "app/kit/sv_bottom_navigation.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_card.h"
#include "app/kit/sv_input.h"
#include "app/kit/sv_sidebar_item.h"
#include "app/kit/sv_top_bar.h"
#include "app/shell/more_menu.h"
#include "app/toolkit/bottom_sheet.h"
#include "app/toolkit/snack_bar_host.h"
#include "core/support/app_config.h"
#include "core/sync/auto_sync_service.h"
#include "features/billing/billing_panels.h"
#include "features/billing/billing_scan_field.h"
#include "features/billing/billing_workspace.h"
#include "features/customers/customers_workspace.h"
#include "features/notifications/notification_centre_sheet.h"
#include "shell_world.h"

namespace {

// Pumps events until the shell reports no running load, then settles, so callers need no settle of
// their own. After ten seconds it returns without failing; a stuck load then shows up in the
// caller's later expectations.
void waitForLoads(PosShell& shell) {
  QElapsedTimer waited;
  waited.start();
  // The limit is measured in real time, not on the world's scheduler. The 20 ms caps one pass of
  // event handling, so the load count and the deadline are looked at again between passes.
  while (shell.state().runningLoads() > 0 && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ShellWorld::settle();
}

// The default width of 1280 gives the desktop layout; tests of the narrow one pass 400. The caller
// owns the shell and must keep the world alive at least as long, because the shell runs on what
// the world supplies.
std::unique_ptr<PosShell> shownShell(ShellWorld& world, int width = 1280, int height = 720) {
  auto shell = world.makeShell(width, height);
  shell->show();
  waitForLoads(*shell);
  return shell;
}

bool restricted(PosShell& shell) { return shell.moduleHost().showsRestrictedPanel(); }

// The title may sit in a top bar or in a plain label, so both names are tried. With neither
// present the result is an empty string, which fails a text comparison instead of crashing.
QString title(PosShell& shell) {
  if (auto* top = shell.findChild<SVTopBar*>(QStringLiteral("shellTopBar"))) return top->titleLabel()->text();
  if (auto* label = shell.findChild<ElidedLabel*>(QStringLiteral("shellTitle"))) return label->text();
  return {};
}

// ASSERT macros need a function that returns void, so a miss is recorded with EXPECT_NE and the
// null pointer still goes back to the caller.
template <class W>
W* child(QWidget& root, const QString& name) {
  W* found = root.findChild<W*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// The assertion leaves this helper alone, not the calling test, so a null widget records a failure
// and the test goes on. The settle at the end lets the effects of the click land before the caller
// checks them.
void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  // A sidebar item is pressed at the centre of its tile, which need not be the centre of the whole
  // widget.
  if (auto* item = qobject_cast<SVSidebarItem*>(widget)) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, item->tileRect().center());
  } else {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  ShellWorld::settle();
}

// The dialog the shell opened, answered with its confirm or cancel button.
bool answer(const QString& dialogName, bool confirm) {
  ShellWorld::settle();
  // A dialog can turn up as a descendant of a window or as a top-level widget itself, so both are
  // tried for each window.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = widget->findChild<QDialog*>(dialogName);
    if (dialog == nullptr && widget->objectName() == dialogName) dialog = qobject_cast<QDialog*>(widget);
    // A dialog that was closed but not yet deleted may still carry the name. Skipping hidden ones
    // lets the search go on to the dialog that is on screen.
    if (dialog == nullptr || !dialog->isVisible()) continue;
    click(dialog->findChild<SVButton*>(confirm ? QStringLiteral("dialogConfirm")
                                               : QStringLiteral("dialogCancel")));
    // Leaves at once because the click has settled the event loop, and the list of windows taken
    // before it may now hold deleted widgets. The result tells whether a visible dialog was found,
    // so false also serves to show that none was opened.
    return true;
  }
  return false;
}

TEST(PosShellWidgetTest, TheLayoutSwitchAt760KeepsTheModuleAndItsWorkspace) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world);
  EXPECT_TRUE(shell->isDesktopLayout());
  shell->state().selectModule(PosModule::catalog);
  ShellWorld::settle();
  // Kept as a bare pointer to compare identity: after the resize the host must return this same
  // object, not an equal one built anew.
  QWidget* workspace = shell->moduleHost().currentWorkspace();
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(title(*shell), QStringLiteral("Stock"));

  // 759 is the widest narrow layout and 760, used further down, the first desktop one, so the two
  // resizes pin the switch from both sides. The same module is titled Stock on the desktop and
  // Inventory here.
  shell->resize(759, 800);
  ShellWorld::settle();
  EXPECT_FALSE(shell->isDesktopLayout());
  EXPECT_EQ(shell->moduleHost().currentWorkspace(), workspace);
  EXPECT_EQ(title(*shell), QStringLiteral("Inventory"));
  EXPECT_NE(shell->findChild<SVBottomNavigation*>(QStringLiteral("bottomNav")), nullptr);

  // The narrow layout hands its hooks to a workspace that takes them.
  shell->state().selectModule(PosModule::billing);
  ShellWorld::settle();
  workspace = shell->moduleHost().currentWorkspace();
  auto* billing = qobject_cast<BillingWorkspace*>(workspace);
  ASSERT_NE(billing, nullptr);
  EXPECT_TRUE(static_cast<bool>(billing->shellInputs().setBackHandler));
  EXPECT_TRUE(static_cast<bool>(billing->shellInputs().setBottomBarVisible));

  // Registered by hand so that the return to the desktop has a handler to drop. The lambda
  // captures nothing, so its coroutine depends on no state that could go away with it.
  shell->state().setActiveMobileBackHandler([]() -> QCoro::Task<std::optional<bool>> { co_return true; });
  shell->resize(760, 800);
  ShellWorld::settle();
  EXPECT_TRUE(shell->isDesktopLayout());
  EXPECT_EQ(shell->moduleHost().currentWorkspace(), workspace);
  // Searched by type without a name, so a bottom bar left over under another name would be found
  // too.
  EXPECT_EQ(shell->findChild<SVBottomNavigation*>(), nullptr);
  // The desktop hands no narrow-layout hooks and forgets the registered handler.
  EXPECT_FALSE(static_cast<bool>(billing->shellInputs().setBackHandler));
  EXPECT_FALSE(shell->state().hasBackHandler());
}

TEST(PosShellWidgetTest, ASwitchBuildsTheNewWorkspaceWhileARefreshKeepsTheShownOne) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world);
  shell->state().openNewBill();
  ShellWorld::settle();
  // QPointer turns null when its widget is deleted, which is how the check after the module switch
  // can tell that the old workspace was destroyed and not just hidden.
  QPointer<QWidget> billing = shell->moduleHost().currentWorkspace();
  // Baseline for the counts below: the refresh and the new billing inputs must add nothing to it.
  const int builds = shell->moduleHost().builds();

  shell->state().refreshShell();
  waitForLoads(*shell);
  EXPECT_EQ(shell->moduleHost().currentWorkspace(), billing.data());
  EXPECT_EQ(shell->moduleHost().builds(), builds);
  // New inputs reach the same workspace.
  shell->state().openInvoiceHistory(QStringLiteral("week"));
  ShellWorld::settle();
  EXPECT_EQ(shell->moduleHost().currentWorkspace(), billing.data());
  EXPECT_EQ(qobject_cast<BillingWorkspace*>(billing.data())->shellInputs().billing,
            (BillingOpening{true, QStringLiteral("week")}));

  shell->state().selectModule(PosModule::catalog);
  ShellWorld::settle();
  EXPECT_TRUE(billing.isNull());
  shell->state().selectModule(PosModule::billing);
  ShellWorld::settle();
  EXPECT_NE(qobject_cast<BillingWorkspace*>(shell->moduleHost().currentWorkspace()), nullptr);
  // Two more than the baseline: one build for the catalog and one for billing, which had been
  // destroyed and could not be shown again.
  EXPECT_EQ(shell->moduleHost().builds(), builds + 2);
}

// Tries several ways into a refused module: dashboard shortcut, notification action and a request
// from another screen. Refusal does not block the selection; the state names the module and the
// host shows the restricted panel in place of a workspace.
TEST(PosShellWidgetTest, ACashierIsRefusedExpensesReportsAndOwnerPagesByEveryRoad) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("cashier"));
  auto shell = shownShell(world);
  ASSERT_EQ(shell->state().role(), ShellRole::cashier);
  // The sidebar offers only the counter's modules.
  EXPECT_EQ(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_expenses")), nullptr);
  EXPECT_EQ(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_settings")), nullptr);

  // Dashboard shortcuts.
  for (const char* road : {"expenses", "reports"}) {
    // The previous round's click moved the selection away, so each round has to return to the
    // dashboard before it can look for its shortcut.
    shell->state().selectModule(PosModule::dashboard);
    ShellWorld::settle();
    // The home's quick actions appear once its figures are loaded.
    const QString name = QStringLiteral("dashboardShortcut_") + QLatin1String(road);
    QElapsedTimer waited;
    waited.start();
    while (shell->findChild<SVCard*>(name) == nullptr && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    click(shell->findChild<SVCard*>(name));
    EXPECT_EQ(shell->state().selectedModule(), *moduleFromKey(QLatin1String(road)));
    EXPECT_TRUE(restricted(*shell)) << road;
  }
  // Notification actions.
  runTask([&]() -> QCoro::Task<> {
    QCoro::Task<> opening = shell->openNotificationAction(QStringLiteral("settings"));
    // The task starts when it is called and is by now waiting for the pause. Time must be advanced
    // before the co_await, since nothing else here moves the scheduler and the wait would not end.
    world.scheduler.advance(PosShell::kNotificationActionPause);
    co_await opening;
  }());
  ShellWorld::settle();
  EXPECT_EQ(shell->state().selectedModule(), PosModule::settings);
  EXPECT_TRUE(restricted(*shell));
  // A screen's own request, and the owner-only pages.
  for (const char* key : {"staff", "wallet", "invoicePaymentSettings", "hardware", "more"}) {
    // The request is made through the context handed to the profile module, so it takes the path a
    // screen takes and not a direct call on the state.
    shell->contextFor(PosModule::profile).requestModule(QLatin1String(key));
    ShellWorld::settle();
    EXPECT_TRUE(restricted(*shell)) << key;
    auto* panel = shell->findChild<RoleRestrictedPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(child<QLabel>(*panel, QStringLiteral("restrictedSubtitle"))->text(),
              QStringLiteral("Owner-only module"));
    EXPECT_EQ(child<QLabel>(*panel, QStringLiteral("restrictedRole"))->text(),
              QStringLiteral("Current role: Cashier"));
  }
  // What the navigation offers is built.
  shell->state().selectModule(PosModule::credit);
  ShellWorld::settle();
  // The counterpart to the refusals: without it, a host that showed the panel for everything would
  // pass.
  EXPECT_FALSE(restricted(*shell));
  EXPECT_NE(qobject_cast<CustomersWorkspace*>(shell->moduleHost().currentWorkspace()), nullptr);
}

TEST(PosShellWidgetTest, AManagerIsRefusedOnlyTheOwnersPages) {
  ShellWorld world;
  // The role is written with a capital here and in lower case in other tests. The table shows that
  // it is read as a manager: hardware is refused to a cashier, and staff would be open to an
  // owner.
  world.setUpBusiness(QStringLiteral("Manager"));
  auto shell = shownShell(world);
  const QList<std::pair<PosModule, bool>> cases{{PosModule::expenses, false},
                                                {PosModule::reports, false},
                                                {PosModule::hardware, false},
                                                {PosModule::staff, true},
                                                {PosModule::wallet, true}};
  for (const auto& [module, refused] : cases) {
    shell->state().selectModule(module);
    ShellWorld::settle();
    EXPECT_EQ(restricted(*shell), refused) << moduleKey(module).toStdString();
  }
}

TEST(PosShellWidgetTest, NotificationActionsRouteByExactKey) {
  struct Case {
    QString key;
    PosModule module;
    bool syncSheet;
  };
  // Sync and backup leave the module alone and open the sheet. The last two rows fall back to the
  // dashboard: "Stock" differs from the known key by its capital letter, and the empty key matches
  // nothing.
  const QList<Case> cases{{"stock", PosModule::catalog, false},     {"billing", PosModule::billing, false},
                          {"settings", PosModule::settings, false}, {"update", PosModule::about, false},
                          {"sync", PosModule::reports, true},       {"backup", PosModule::reports, true},
                          {"Stock", PosModule::dashboard, false},   {"", PosModule::dashboard, false}};
  for (const Case& c : cases) {
    // A fresh world and shell for each key, so no selection or open sheet carries over into the
    // next case.
    ShellWorld world;
    world.setUpBusiness(QStringLiteral("owner"));
    auto shell = shownShell(world);
    // Reports is no key's own target, so it makes a good start: ending on the dashboard proves a
    // move, and still being on reports proves that sync and backup changed no module.
    shell->state().selectModule(PosModule::reports);
    ShellWorld::settle();
    QCoro::Task<> opening = shell->openNotificationAction(c.key);
    ShellWorld::settle();
    // Nothing moves before the pause has passed.
    EXPECT_EQ(shell->state().selectedModule(), PosModule::reports);
    world.scheduler.advance(PosShell::kNotificationActionPause);
    ShellWorld::settle();
    EXPECT_EQ(shell->state().selectedModule(), c.module) << c.key.toStdString();
    auto* sheet = shell->findChild<BottomSheet*>(QStringLiteral("syncStatusSheet"));
    EXPECT_EQ(sheet != nullptr && sheet->isVisible(), c.syncSheet) << c.key.toStdString();
    // Closed before the shell goes out of scope, and settled so that whatever closing sets off has
    // run by then.
    if (sheet != nullptr) sheet->reject();
    ShellWorld::settle();
  }
}

TEST(PosShellWidgetTest, ClosingASheetRefreshesTheShell) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world);
  int uploads = 0;
  // Connected after the shell has finished loading, so sync attempts made during start-up are not
  // counted. The comparison adds 1 for an upload and 0 for any other direction.
  QObject::connect(&shell->state().autoSync(), &AutoSyncService::attemptStarted,
                   [&](SyncDirection direction) { uploads += direction == SyncDirection::Upload; });
  click(shell->findChild<QWidget*>(QStringLiteral("syncStatusButton")));
  auto* sheet = shell->findChild<BottomSheet*>(QStringLiteral("syncStatusSheet"));
  ASSERT_NE(sheet, nullptr);
  // Opening the sheet must not sync. That makes the single upload counted at the end the result of
  // closing it.
  EXPECT_EQ(uploads, 0);
  sheet->reject();
  waitForLoads(*shell);
  EXPECT_EQ(uploads, 1);
}

TEST(PosShellWidgetTest, SidebarGroupsOpenOneAtATimeAndFollowTheModule) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("manager"));
  auto shell = shownShell(world);
  click(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_settings")));
  // The first flag is the settings group and the second the about group, as the two clicks in this
  // test show.
  EXPECT_EQ(shell->sidebarGroups(), (SidebarGroups{true, false}));
  EXPECT_EQ(shell->state().selectedModule(), PosModule::dashboard);  // a group tile selects nothing
  // The pattern is anchored on the prefix with its underscore, so it counts the children of the
  // open group and leaves out the group tiles, whose names begin with "sidebar_". For a manager
  // there are eight, with staff missing.
  EXPECT_EQ(shell->findChildren<SVSidebarItem*>(QRegularExpression(QStringLiteral("^sidebarSub_"))).size(),
            8);
  EXPECT_EQ(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebarSub_staff")), nullptr);

  click(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_about")));
  EXPECT_EQ(shell->sidebarGroups(), (SidebarGroups{false, true}));
  // This entry is an action and not a page, so its effect is looked for in the snack bar.
  click(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebarShareApp")));
  EXPECT_EQ(SnackBarHost::find(shell.get())->lastMessage(), QStringLiteral("Share link copied."));

  click(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebarSub_terms")));
  EXPECT_EQ(shell->state().selectedModule(), PosModule::terms);
  EXPECT_EQ(shell->sidebarGroups(), (SidebarGroups{false, true}));
  // Arriving at a settings page by another road opens its group.
  shell->state().selectModule(PosModule::dataBackupSettings);
  ShellWorld::settle();
  EXPECT_EQ(shell->sidebarGroups(), (SidebarGroups{true, false}));
  // The group tile is marked as selected although the module is one of its children, so the user
  // still sees where they are.
  EXPECT_TRUE(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_settings"))->isSelected());
  // A top-level entry closes both.
  click(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_reports")));
  EXPECT_EQ(shell->state().selectedModule(), PosModule::reports);
  EXPECT_EQ(shell->sidebarGroups(), (SidebarGroups{false, false}));
}

TEST(PosShellWidgetTest, BackInTheNarrowLayoutWalksTheHistoryThenAsksForASecondPress) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world, 400, 800);
  // Gives the history one step, so the first Back has somewhere to return to and the next one
  // meets an empty history.
  shell->state().selectModule(PosModule::credit);
  ShellWorld::settle();
  QTest::keyClick(shell.get(), Qt::Key_Back);
  ShellWorld::settle();
  EXPECT_EQ(shell->state().selectedModule(), PosModule::dashboard);
  QTest::keyClick(shell.get(), Qt::Key_Back);
  ShellWorld::settle();
  EXPECT_EQ(SnackBarHost::find(shell.get())->lastMessage(), QStringLiteral("Press back again to exit"));
  EXPECT_EQ(world.closes, 0);
  // Half a second on the world's scheduler, not in real time, still counts as the second press.
  // The first press on the dashboard only showed the hint, so the close counter goes from 0 to 1
  // here.
  world.scheduler.advance(std::chrono::milliseconds(500));
  QTest::keyClick(shell.get(), Qt::Key_Back);
  ShellWorld::settle();
  EXPECT_EQ(world.closes, 1);
}

// Narrow: Escape typed in a text field belongs to the field; elsewhere it is back.
TEST(PosShellWidgetTest, EscapeInATextFieldOfTheNarrowLayoutIsNotBack) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world, 400, 800);
  // Qt gives keyboard focus within the active window, so without this setFocus would not make the
  // field the application's focus widget.
  QApplication::setActiveWindow(shell.get());
  shell->state().selectModule(PosModule::billing);
  waitForLoads(*shell);
  auto* billing = qobject_cast<BillingWorkspace*>(shell->moduleHost().currentWorkspace());
  ASSERT_NE(billing, nullptr);
  QLineEdit* scan = billing->scanField()->input()->lineEdit();
  scan->setFocus();
  QTest::keyClicks(scan, QStringLiteral("89"));
  // Sent to whichever widget holds the focus and not straight to the field, so the key takes the
  // route it would take from a keyboard.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ShellWorld::settle();
  EXPECT_EQ(shell->state().selectedModule(), PosModule::billing);
  EXPECT_EQ(shell->moduleHost().currentWorkspace(), billing);
  EXPECT_EQ(scan->text(), QStringLiteral("89"));

  auto* save = billing->findChild<SVButton*>(QStringLiteral("saveInvoiceButton"));
  // The control case: the same key from a button does go back, which shows that the field made the
  // difference above.
  save->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ShellWorld::settle();
  EXPECT_EQ(shell->state().selectedModule(), PosModule::dashboard);
}

// Automatic sync brings the shop's products and customers while billing is open: the
// counter shows them at once, keeps its cart, its selected customer and what was typed
// in its searches, and sells.
TEST(PosShellWidgetTest, BillingShowsWhatAPullMergedWhileItIsOpen) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"), /*connected=*/true, /*cookie=*/true);
  auto shell = shownShell(world);
  shell->state().selectModule(PosModule::billing);
  waitForLoads(*shell);
  auto* billing = qobject_cast<BillingWorkspace*>(shell->moduleHost().currentWorkspace());
  ASSERT_NE(billing, nullptr);
  // The catalog starts out empty, so every tile seen later came from a pull.
  ASSERT_NE(billing->findChild<QWidget*>(QStringLiteral("catalogEmpty")), nullptr);
  QLineEdit* search = billing->catalogPicker()->searchField()->lineEdit();
  // Typed before there is any product, so the filter has to be applied to rows that arrive
  // afterwards.
  QTest::keyClicks(search, QStringLiteral("D"));
  // Reads the names off the tiles on screen, in the order found, so it checks what is shown and
  // not what is stored.
  const auto tiles = [&] {
    QStringList names;
    for (QFrame* tile : billing->findChildren<QFrame*>(QStringLiteral("catalogTile")))
      names << tile->findChild<ElidedLabel*>(QStringLiteral("catalogTileName"))->text();
    return names;
  };
  // The reply has to be scripted before the pull runs, because the pull makes the request that
  // consumes it.
  const auto pull = [&](const std::string& data) {
    world.server.script("POST", "/api/pos/sync/pull", devcloud::dataReply(data));
    runTask(world.offline.repository.pullCloudChanges());
    ShellWorld::settle();
  };

  pull(R"({"serverTime":"2025-04-01T06:00:00.000Z","products":[)"
       R"({"id":"p1","name":"Dal","salePrice":90,"currentStock":7,"version":1},)"
       R"({"id":"p2","name":"Tea","salePrice":40,"currentStock":9,"version":1}],)"
       R"("customers":[{"id":"c1","name":"Ravi","phone":"9876500001","outstandingBalance":0,"version":1}]})");
  // Two products arrive, but with "D" in the search only Dal matches and Tea stays hidden.
  EXPECT_EQ(tiles(), QStringList{QStringLiteral("Dal")});
  // Nobody picked a customer; the first one to arrive is selected. Its local id is the server's id
  // with a prefix, so c1 becomes cloud-cust-c1.
  EXPECT_EQ(billing->state().selectedCustomerId(), QStringLiteral("cloud-cust-c1"));
  QTest::mouseClick(billing->findChild<SVButton*>(QStringLiteral("catalogAddButton")), Qt::LeftButton);
  ShellWorld::settle();
  ASSERT_EQ(billing->state().cart().size(), 1);

  // Meena comes first by name; the cashier's choice and the cart stay.
  pull(
      R"({"serverTime":"2025-04-01T06:05:00.000Z","products":[)"
      R"({"id":"p3","name":"Dosa mix","salePrice":60,"currentStock":3,"version":1}],)"
      R"("customers":[{"id":"c2","name":"Meena","phone":"9876500002","outstandingBalance":0,"version":1}]})");
  // The second reply carries only Dosa mix, yet Dal is still listed: a pull merges into what is
  // there and does not replace it. Both names match the "D" that is still in the search.
  EXPECT_EQ(tiles(), (QStringList{QStringLiteral("Dal"), QStringLiteral("Dosa mix")}));
  EXPECT_EQ(search->text(), QStringLiteral("D"));
  EXPECT_EQ(billing->state().selectedCustomerId(), QStringLiteral("cloud-cust-c1"));
  EXPECT_EQ(billing->state().cart().size(), 1);
  EXPECT_EQ(billing->findChildren<QPushButton*>(QStringLiteral("customerChip")).size(), 2);

  QTest::mouseClick(billing->findChild<SVButton*>(QStringLiteral("saveInvoiceButton")), Qt::LeftButton);
  ShellWorld::settle();
  // An empty cart alone could mean that it was lost, so the absence of an error is checked along
  // with it.
  EXPECT_FALSE(billing->state().errorText().has_value());
  EXPECT_TRUE(billing->state().cart().isEmpty());
}

TEST(PosShellWidgetTest, LogoutAsksThenDisconnectsAndHandsBackToTheGate) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world);
  // The call runs as far as its dialog and waits there. The task is kept in a variable instead of
  // being awaited, which leaves the test free to press the button itself.
  QCoro::Task<> first = shell->logoutDevice();
  ASSERT_TRUE(answer(QStringLiteral("logoutDialog"), false));
  EXPECT_EQ(world.loginsRequired, 0);

  QCoro::Task<> second = shell->logoutDevice();
  auto* body = shell->findChild<QLabel*>(QStringLiteral("dialogBody"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->text(),
            QStringLiteral("This POS is already in local/offline mode. Offline billing data stays on "
                           "this device."));
  ASSERT_TRUE(answer(QStringLiteral("logoutDialog"), true));
  waitForLoads(*shell);
  EXPECT_EQ(world.loginsRequired, 1);
  EXPECT_FALSE(world.snapshot()->cloudSession.isConnected);
}

TEST(PosShellWidgetTest, ResetRunsOnceAtATimeAndShowsItsFailure) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  // Set before the shell is used, so the confirmed reset below fails while the cancelled one never
  // gets that far.
  world.resetFails = true;
  auto shell = shownShell(world);
  QCoro::Task<> cancelled = shell->resetDeviceData();
  ASSERT_TRUE(answer(QStringLiteral("resetDialog"), false));
  EXPECT_EQ(world.resets, 0);

  QCoro::Task<> failing = shell->resetDeviceData();
  ASSERT_TRUE(answer(QStringLiteral("resetDialog"), true));
  // The failed attempt is counted too, so this shows that the reset was really started. The
  // progress flag must be down again afterwards, or the next request would be ignored.
  EXPECT_EQ(world.resets, 1);
  EXPECT_FALSE(shell->state().resetInProgress());
  EXPECT_EQ(SnackBarHost::find(shell.get())->lastMessage(),
            QStringLiteral("Bad state: The data folder is locked."));

  // While a reset runs, another request is ignored.
  shell->state().setResetInProgress(true);
  QCoro::Task<> ignored = shell->resetDeviceData();
  // False is the wanted answer here: no dialog was on screen, so the request stopped before
  // asking, and the count stays at 1.
  EXPECT_FALSE(answer(QStringLiteral("resetDialog"), true));
  EXPECT_EQ(world.resets, 1);
}

TEST(PosShellWidgetTest, ALanguageChangeRelabelsTheChromeAtOnce) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  auto shell = shownShell(world);
  EXPECT_EQ(title(*shell), QStringLiteral("Dashboard"));
  // Asked for through the language page's context while the dashboard is showing, so the visible
  // title has to change without a module switch.
  shell->contextFor(PosModule::languageSettings).requestLanguage(QStringLiteral("hi"));
  ShellWorld::settle();
  EXPECT_EQ(title(*shell), QStringLiteral("डैशबोर्ड"));
  // A page without its own entry keeps its English title; its group's children stay English.
  shell->state().selectModule(PosModule::languageSettings);
  ShellWorld::settle();
  EXPECT_EQ(title(*shell), QStringLiteral("Language"));
  EXPECT_TRUE(shell->findChild<SVSidebarItem*>(QStringLiteral("sidebar_settings"))->isSelected());
}

TEST(PosShellWidgetTest, TheMoreMenuShowsTheOwnersRowsToTheOwnerOnly) {
  // Only the first entry spells out std::pair; the element type is deduced from it and the second
  // entry converts to it.
  for (const auto& [role, ownerRows] :
       {std::pair{QStringLiteral("owner"), true}, {QStringLiteral("manager"), false}}) {
    ShellWorld world;
    world.setUpBusiness(role);
    auto shell = shownShell(world, 400, 800);
    shell->state().selectModule(PosModule::more);
    ShellWorld::settle();
    QStringList labels;
    // All rows share one object name, so they are told apart by the label stored in a property.
    for (QWidget* row : shell->findChildren<QWidget*>(QStringLiteral("moreRow"))) {
      labels << row->property("rowLabel").toString();
    }
    EXPECT_EQ(labels.contains(QStringLiteral("Staff")), ownerRows);
    EXPECT_EQ(labels.contains(QStringLiteral("Rewards & Payouts")), ownerRows);
    EXPECT_EQ(child<QLabel>(*shell, QStringLiteral("moreVersion"))->text(),
              QStringLiteral("Storvella v1.0.14+15"));
    // A row leads to its module through the shell.
    for (QWidget* row : shell->findChildren<QWidget*>(QStringLiteral("moreRow"))) {
      if (row->property("rowLabel").toString() == QLatin1String("Reports")) {
        click(row);
        // The click may rebuild the menu, and the remaining pointers in this list could then be
        // stale, so the loop must not go on.
        break;
      }
    }
    EXPECT_EQ(shell->state().selectedModule(), PosModule::reports);
  }
}

TEST(PosShellWidgetTest, AfterALogoutTheOwnersNavigationShowsAtOnceWhileTheUpdateCheckRuns) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  // An update check that answers only when the test says so.
  QPromise<void> answered;
  answered.start();
  // This local future hides the dialog helper of the same name for the rest of the test.
  QFuture<void> answer = answered.future();
  PosShellServices services = world.services();
  services.checkForUpdate = [answer]() -> QCoro::Task<UpdateCheckResult> {
    // The coroutine awaits its own copy, kept in its frame. The capture belongs to the lambda
    // object and is read here, before the first suspension, so the wait does not depend on that
    // object.
    QFuture<void> waiting = answer;
    co_await waiting;
    // Starts from an unavailable result, then clears the error and sets a high version, which
    // turns it into a successful answer that announces an update.
    UpdateCheckResult newer = UpdateCheckResult::unavailable({});
    newer.errorMessage.reset();
    newer.latestVersion = QStringLiteral("99.0.0");
    co_return newer;
  };
  // As the root builds it after a logout: no state read beforehand.
  auto shell = std::make_unique<PosShell>(services, world.profile, std::nullopt, world.callbacks());
  shell->resize(1280, 720);
  shell->show();
  ShellWorld::settle();
  // Checked after a settle alone, with the update check still pending, so the role cannot have
  // waited for it.
  EXPECT_EQ(shell->state().role(), ShellRole::owner);
  click(child<SVSidebarItem>(*shell, QStringLiteral("sidebar_expenses")));
  EXPECT_EQ(shell->state().selectedModule(), PosModule::expenses);
  EXPECT_FALSE(restricted(*shell));
  // The load is not held back by the check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell->state().runningLoads() == 0; }, 3000));
  EXPECT_FALSE(world.notifications.hasDedupeKey(QStringLiteral("update_available:99.0.0")));

  // Once the check answers, its rule runs and the bell counts it.
  const qint64 before = shell->state().unreadNotificationCount();
  answered.finish();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return world.notifications.hasDedupeKey(QStringLiteral("update_available:99.0.0")); }, 3000));
  waitForLoads(*shell);
  EXPECT_EQ(shell->state().unreadNotificationCount(), before + 1);
}

}  // namespace

// The bell opens the notification centre; opening a row with a target closes it, marks
// the row read and, after the pause, the shell shows the target's module.
TEST(PosShellWidgetTest, TheBellOpensTheNotificationCentreWhoseRowsRouteThroughTheShell) {
  ShellWorld world;
  world.setUpBusiness(QStringLiteral("owner"));
  // Added before the shell is built, so it is there from the first load. The returned item is kept
  // because the sheet is later asked to open exactly this row.
  const PosNotificationItem item =
      world.notifications.upsertNotification({.type = PosNotificationType::lowStock,
                                              .severity = PosNotificationSeverity::warning,
                                              .title = QStringLiteral("Low stock"),
                                              .message = QStringLiteral("Toor dal is running low."),
                                              .actionTarget = QStringLiteral("stock"),
                                              .source = QStringLiteral("local"),
                                              .dedupeKey = QStringLiteral("low-stock:toor")});
  auto shell = shownShell(world);
  auto* bell = shell->findChild<QPushButton*>(QStringLiteral("notificationBell"));
  ASSERT_NE(bell, nullptr);
  QTest::mouseClick(bell, Qt::LeftButton);
  ShellWorld::settle();
  auto* sheet = shell->findChild<NotificationCentreSheet*>(QStringLiteral("notificationCenterSheet"));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());

  sheet->openNotification(item);
  ShellWorld::settle();
  // The row is marked as read straight away; only the change of module waits for the pause
  // advanced below.
  EXPECT_EQ(world.notifications.unreadCount(), 0);
  world.scheduler.advance(PosShell::kNotificationActionPause);
  ShellWorld::settle();
  EXPECT_EQ(shell->state().selectedModule(), PosModule::catalog);
  // Finding no sheet at all means that it was deleted and not merely hidden.
  EXPECT_EQ(shell->findChild<NotificationCentreSheet*>(), nullptr);
}
