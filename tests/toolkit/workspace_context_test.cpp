/*
 * Checks how a role text becomes a shell role, and what a WorkspaceContext gives a screen: values,
 * the repository, the change signals and the shell's callbacks. WorkspaceWorld plays the shell. A
 * test sets the world up, takes a context from it, acts through the context and then reads the
 * world's counters and lists to see what arrived.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/workspace_context.h"
#include "core/offline/shell_snapshot.h"
#include "support/workspace_world.h"

namespace {

TEST(ShellRole, ComesFromTheSessionRoleTrimmedAndLowerCased) {
  // The text is trimmed and lower-cased, then matched whole: "  OWNER " becomes "owner" and
  // matches, while "owners" matches no role and falls back to cashier, as does a null text.
  const struct {
    QString text;
    ShellRole role;
  } cases[] = {
      {QStringLiteral("owner"), ShellRole::owner},
      {QStringLiteral("  OWNER "), ShellRole::owner},
      {QStringLiteral("Manager"), ShellRole::manager},
      {QStringLiteral("cashier"), ShellRole::cashier},
      {QStringLiteral("staff"), ShellRole::cashier},
      {QStringLiteral("owners"), ShellRole::cashier},
      {QString(), ShellRole::cashier},
  };
  for (const auto& c : cases) EXPECT_EQ(shellRoleFrom(c.text), c.role) << c.text.toStdString();

  EXPECT_EQ(roleFromState(std::nullopt), ShellRole::cashier) << "nothing stored";
  ShellSnapshot snapshot;
  snapshot.role = QStringLiteral("manager");
  EXPECT_EQ(roleFromState(snapshot), ShellRole::manager);
}

TEST(WorkspaceContext, HandsAScreenTheFacadeTheHubAndTheShellsCallbacks) {
  WorkspaceWorld world;
  world.initializeBusiness();
  // Role and language are set before context() is called, and the context is expected to carry
  // them.
  world.role = ShellRole::manager;
  world.languageCode = QStringLiteral("hi");
  const WorkspaceContext context = world.context();

  EXPECT_EQ(context.role, ShellRole::manager);
  EXPECT_TRUE(context.isOwnerOrManager());
  EXPECT_EQ(context.languageCode, QStringLiteral("hi"));
  EXPECT_EQ(context.profile.businessName, QStringLiteral("Sharma Kirana"));

  // The facade is the world's, over its data directory, and its writes reach the hub.
  const std::optional<ShellSnapshot> shown = context.repository.loadShellSnapshot();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->businessProfile.businessName, QStringLiteral("Sharma Kirana"));
  // The spy has to be connected before the write, or it would miss the signal.
  QSignalSpy expenses(&context.changes, &DataChanges::expensesChanged);
  context.repository.addExpense(
      {.category = QStringLiteral("Rent"), .amount = 500, .expenseDate = world.offline.clock.now()});
  EXPECT_EQ(expenses.count(), 1);

  context.notifyDataChanged();
  context.requestSyncStatus();
  context.requestLanguage(QStringLiteral("gu"));
  context.requestModule(QStringLiteral("catalog"));
  context.requestLogOut();
  context.requestDeviceReset();
  EXPECT_EQ(world.dataChangedCalls, 1);
  EXPECT_EQ(world.syncStatusCalls, 1);
  EXPECT_EQ(world.appliedLanguages, QStringList{QStringLiteral("gu")});
  EXPECT_EQ(world.openedModules, QStringList{QStringLiteral("catalog")});
  EXPECT_EQ(world.logOutCalls, 1);
  EXPECT_EQ(world.resetCalls, 1);
}

TEST(WorkspaceContext, ACallbackTheShellLeftOutDoesNothing) {
  WorkspaceWorld world;
  WorkspaceContext context = world.context();
  // Two callbacks are emptied on this context; the world's counters would show it if either call
  // still got through.
  context.dataChanged = nullptr;
  context.openModule = nullptr;
  context.role = ShellRole::cashier;
  context.notifyDataChanged();
  context.requestModule(QStringLiteral("reports"));
  EXPECT_FALSE(context.isOwnerOrManager());
  EXPECT_EQ(world.dataChangedCalls, 0);
  EXPECT_TRUE(world.openedModules.isEmpty());
}

TEST(WorkspaceContext, TheWorldsMonitorAndCrashLogAreScripted) {
  WorkspaceWorld world;
  const WorkspaceContext context = world.context();
  // Changed after the context was made: its network service still asks the world's probe.
  world.reachability.online = false;
  EXPECT_FALSE(runTask(context.network.checkNow(true)));
  EXPECT_EQ(world.reachability.runs, 1);
  context.crashLog.record(QStringLiteral("boom"), QStringLiteral("test"), QString());
  // The log lies inside the world's temporary directory, so the test's record stays out of a real
  // log.
  EXPECT_TRUE(CrashLogService::logFilePath().startsWith(world.offline.dir.path()));
  // Recorded through the context and read through the world, which shows that both use one log.
  EXPECT_EQ(world.crashLog.recent().size(), 1);
}

}  // namespace
