/*
 * Checks which screen the root state chooses, without any widget: at start-up, after sign-in and
 * onboarding, on log-out, on reset and when a load fails. Each test has its own RootWorld, whose
 * temporary directory and secure storage hold what an earlier run would have left. Leaving the
 * loading screen takes two things, finished reads and a minimum time on a hand-driven scheduler,
 * so tests run the load and then advance the clock. Whatever a load should find must be arranged
 * before it runs.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/diagnostics/crash_log_service.h"
#include "core/storage/app_data_directory.h"
#include "core/support/user_message.h"
#include "root_world.h"

using namespace std::chrono_literals;

namespace {

// The stores must open lazily: building the services and the state may not create a file or a
// secure entry, since only the load decides what is needed.
TEST(RootStateTest, ConstructionTouchesNoFileAndShowsTheLoadingScreen) {
  RootWorld world;
  EXPECT_TRUE(QDir(world.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_TRUE(world.secureStorage.entries().isEmpty());
  EXPECT_EQ(world.state.screen(), RootScreen::loading);
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("splash"));
}

// One row of the start-up table. The arrange step fills the stores before the load, and hasProfile
// says whether a profile, and with it a snapshot, must be there afterwards.
struct FirstScreenCase {
  const char* name;
  std::function<void(RootWorld&)> arrange;
  RootScreen screen;
  const char* key;
  bool hasProfile;
};

// The shell needs both a connected session and a stored cookie. With either one missing the gate
// opens, although the profile is still loaded: setUpBusiness(true, false) ends at the gate with
// hasProfile true.
TEST(RootStateTest, ChoosesTheFirstScreenFromWhatTheCounterKeeps) {
  const FirstScreenCase cases[] = {
      {"first run", [](RootWorld&) {}, RootScreen::gate, "gate", false},
      {"connected session without a cookie", [](RootWorld& w) { w.setUpBusiness(true, false); },
       RootScreen::gate, "gate", true},
      {"connected session with its cookie", [](RootWorld& w) { w.setUpBusiness(true, true); },
       RootScreen::shell, "shell", true},
      {"signed out session with a cookie", [](RootWorld& w) { w.setUpBusiness(false, true); },
       RootScreen::gate, "gate", true},
      {"legacy store without onboarding file",
       [](RootWorld& w) {
         // The set-up writes the onboarding file as well as the offline store. With the file
         // removed, only the offline store can supply the profile, and the load must write the
         // file again.
         w.setUpBusiness(true, true);
         QFile::remove(w.onboardingFile());
       },
       RootScreen::shell, "shell", true},
  };
  for (const FirstScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so no file or cookie carries over from the row before.
    RootWorld world;
    c.arrange(world);
    world.loadToFirstScreen();
    EXPECT_EQ(world.state.screen(), c.screen);
    EXPECT_EQ(world.state.screenKey(), QString::fromLatin1(c.key));
    EXPECT_EQ(world.state.profile().has_value(), c.hasProfile);
    if (c.hasProfile) {
      EXPECT_EQ(world.state.profile()->businessName, world.profile.businessName);
      // The profile is (again) in the onboarding file, and the shell gets its snapshot.
      EXPECT_EQ(world.services.onboardingStore.load()->businessName, world.profile.businessName);
      ASSERT_TRUE(world.state.snapshot().has_value());
      EXPECT_EQ(world.state.snapshot()->businessProfile.businessName, world.profile.businessName);
    }
  }
}

// The load has to look for the profile file, the database and the device secret without creating
// them, so an abandoned first run stays a first run.
TEST(RootStateTest, FirstRunPreparesNothing) {
  RootWorld world;
  world.loadToFirstScreen();
  EXPECT_FALSE(QFile::exists(world.onboardingFile()));
  EXPECT_FALSE(QFile::exists(StorvellaDatabase::pathIn(world.dir.path())));
  EXPECT_FALSE(world.secureStorage.entries().contains(secure_entry::deviceSecret));
}

// A file an older program left (without the indexes and counts this one keeps) is
// brought up to date before the first read, away from the UI thread, and the loading
// screen is told how far it got, from the start to the end.
TEST(RootStateTest, AnOlderFileIsUpgradedBeforeTheFirstReadWithItsProgressShown) {
  RootWorld world;
  const QString path = StorvellaDatabase::pathIn(world.dir.path());
  // Any query makes StorvellaDatabase create the file with its present schema. The temporary
  // object is gone at the end of this statement, before the plain connection below opens the same
  // file.
  StorvellaDatabase(path).queryValue("SELECT 1");
  {
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
    // The rows go in while the counting trigger still exists. Its table is dropped afterwards, so
    // the upgrade cannot reuse old totals and has to count the 200 rows again.
    for (int i = 0; i < 200; ++i) {
      const std::string n = std::to_string(i);
      file.exec(
          "INSERT INTO pos_sync_queue (local_id, operation_type, idempotency_key, payload_json, status, "
          "created_at) VALUES ('q" +
          n + "', 'create_customer', 'k" + n + "', '{}', 'pending', " + n + ")");
    }
    file.exec("DROP INDEX idx_pos_invoices_series");
    file.exec("DROP TRIGGER pos_sync_queue_counts_insert");
    file.exec("DROP TABLE pos_sync_queue_counts");
  }
  // Optional values, because the progress is empty whenever no upgrade is running; that empty
  // value is recorded like the others.
  std::vector<std::optional<double>> shown;
  QObject::connect(&world.state, &RootState::upgradeProgressChanged,
                   [&] { shown.push_back(world.state.upgradeProgress()); });
  world.loadToFirstScreen();
  // The shortest valid run is 0.0, 1.0 and then empty. With a step between, such as 0.0, 0.5, 1.0,
  // empty, the last but one is still the finished share.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), 0.0);
  EXPECT_EQ(shown[shown.size() - 2], 1.0);
  EXPECT_EQ(shown.back(), std::nullopt) << "the line goes with the upgrade";
  // The last entry is left out because an empty optional compares less than any number and would
  // break the order.
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end() - 1));
  SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
  // The dropped table is back and its total covers rows that were queued before the upgrade.
  EXPECT_EQ(file.execAndGet("SELECT pending FROM pos_sync_queue_counts").getInt(), 200);
  EXPECT_EQ(
      file.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'idx_pos_invoices_series'").getInt(),
      1);

  // The next start has nothing to upgrade and shows no line.
  shown.clear();
  world.loadToFirstScreen();
  EXPECT_TRUE(shown.empty());
}

TEST(RootStateTest, SignInWithoutAProfileLeadsToOnboarding) {
  // Both kinds of account go to onboarding. A proposed profile changes only whether
  // pendingCloudProfile is set; the credentials are kept either way.
  for (const bool proposed : {false, true}) {
    SCOPED_TRACE(proposed ? "profile proposed" : "no profile proposed");
    RootWorld world;
    world.loadToFirstScreen();
    CloudAuthResult result;
    result.credentials.email = QStringLiteral("owner@storvella.local");
    if (proposed) result.profile = world.profile;
    world.state.handleCloudAuthenticated(result);
    EXPECT_EQ(world.state.screenKey(), QStringLiteral("onboarding"));
    EXPECT_TRUE(world.state.awaitingOnboarding());
    EXPECT_EQ(world.state.pendingCloudProfile().has_value(), proposed);
    ASSERT_TRUE(world.state.pendingCredentials().has_value());
    EXPECT_EQ(world.state.pendingCredentials()->email, QStringLiteral("owner@storvella.local"));
  }
}

TEST(RootStateTest, OnboardingWithoutCredentialsLeadsToTheGateWithTheNewProfile) {
  RootWorld world;
  world.loadToFirstScreen();
  // An empty result carries no profile, so the state waits for onboarding. The log-out ends that
  // wait, and a second sign-in has to start it again.
  world.state.handleCloudAuthenticated({});
  world.state.requireCloudLogin();  // clears awaiting onboarding: the gate again
  world.state.handleCloudAuthenticated({});
  ASSERT_EQ(world.state.screenKey(), QStringLiteral("onboarding"));
  // Without pending credentials (a sign-in that kept none), nothing connects.
  RootWorld fresh;
  fresh.loadToFirstScreen();
  // Saved with no sign-in before it: the profile reaches the file and the snapshot is filled, but
  // the gate follows because there are no credentials to connect with.
  runTask(fresh.state.saveProfile(fresh.profile));
  EXPECT_EQ(fresh.state.screenKey(), QStringLiteral("gate"));
  EXPECT_EQ(fresh.state.profile()->businessName, fresh.profile.businessName);
  EXPECT_TRUE(QFile::exists(fresh.onboardingFile()));
  ASSERT_TRUE(fresh.state.snapshot().has_value());
  EXPECT_FALSE(fresh.state.pendingCredentials().has_value());
}

TEST(RootStateTest, MinimumLoadingTimeHoldsTheLoadingScreen) {
  RootWorld world;
  world.setUpBusiness(true, true);
  // The reads are finished when this returns, so only the clock still holds the loading screen.
  // One millisecond short of the minimum it is still shown, and the last millisecond opens the
  // shell.
  runTask(world.state.loadProfile());
  EXPECT_EQ(world.state.screen(), RootScreen::loading);
  world.scheduler.advance(RootState::minimumLoadingTime - 1ms);
  EXPECT_EQ(world.state.screen(), RootScreen::loading);
  world.scheduler.advance(1ms);
  EXPECT_EQ(world.state.screen(), RootScreen::shell);
}

TEST(RootStateTest, ALoadLongerThanTheMinimumEndsWhenItsReadsDo) {
  InMemorySecureStorage inner;
  GatedSecureStorage gated(inner);
  RootWorld world(gated);
  // The cookie is not asked for here, because setUpBusiness would put it in the world's own
  // in-memory storage. This world reads through the gated storage, so the cookie goes into the
  // inner one by hand.
  world.setUpBusiness(true, false);
  inner.set(secure_entry::cloudAuthCookie, QStringLiteral("sid=abc"));
  // Closed after the set-up, so that it is the load whose reads wait.
  gated.close();
  // The task starts at once and stops at the first closed read. It is kept in a variable instead
  // of being run to its end, which could not come before the storage opens.
  QCoro::Task<> loading = world.state.loadProfile();
  world.scheduler.advance(RootState::minimumLoadingTime + 5s);
  EXPECT_EQ(world.state.screen(), RootScreen::loading);
  gated.open();
  // The minimum time has already passed, so the shell appears as soon as the load ends, with no
  // further advance of the clock.
  runTask(std::move(loading));
  EXPECT_EQ(world.state.screen(), RootScreen::shell);
}

TEST(RootStateTest, LogoutKeepsTheProfileAndShowsTheGate) {
  RootWorld world;
  world.setUpBusiness(true, true);
  world.loadToFirstScreen();
  ASSERT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  // A log-out drops the snapshot but not the profile, and the kept profile is what spares the next
  // sign-in the onboarding.
  world.state.requireCloudLogin();
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("gate"));
  EXPECT_TRUE(world.state.profile().has_value());
  EXPECT_FALSE(world.state.snapshot().has_value());
  // The next sign-in with the profile goes straight to the shell.
  world.state.handleCloudAuthenticated({});
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  // Signing in again does not load a snapshot, so the shell can be chosen while the state has
  // none.
  EXPECT_FALSE(world.state.snapshot().has_value());
}

TEST(RootStateTest, ResetDeletesTheLocalDataAndTheSessionCookieButKeepsTheKeys) {
  RootWorld world;
  world.setUpBusiness(true, true);
  world.secureStorage.set(secure_entry::backupKey, QStringLiteral("k").repeated(64));
  world.loadToFirstScreen();
  ASSERT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  // Remembered for the comparison after the reset: a different secret would give this counter a
  // different device id.
  const QString deviceSecret = world.secureStorage.entries().value(secure_entry::deviceSecret);
  ASSERT_FALSE(deviceSecret.isEmpty());

  QStringList shown;
  // Connected after the load, so the list holds the reset's own changes only: the loading key
  // while the data is deleted, then the gate.
  QObject::connect(&world.state, &RootState::changed, [&] { shown.append(world.state.screenKey()); });
  runTask(world.state.resetProfile());

  EXPECT_EQ(shown, (QStringList{QStringLiteral("splash"), QStringLiteral("gate")}));
  EXPECT_FALSE(world.state.profile().has_value());
  EXPECT_FALSE(QFile::exists(world.onboardingFile()));
  EXPECT_FALSE(world.services.repository.loadShellSnapshot().has_value());
  EXPECT_FALSE(world.secureStorage.entries().contains(secure_entry::cloudAuthCookie));
  EXPECT_EQ(world.secureStorage.entries().value(secure_entry::deviceSecret), deviceSecret);
  EXPECT_EQ(world.secureStorage.entries().value(secure_entry::backupKey), QStringLiteral("k").repeated(64));

  // The next start is a first run.
  RootState next(world.services, world.scheduler);
  runTask(next.loadProfile());
  world.scheduler.advance(RootState::minimumLoadingTime);
  EXPECT_EQ(next.screenKey(), QStringLiteral("gate"));
  EXPECT_FALSE(next.profile().has_value());
}

TEST(RootStateTest, AResetThatFailsBeforeDeletingBringsThePreviousScreenBackAndReportsTheFailure) {
  RootWorld world;
  world.setUpBusiness(true, true);
  world.loadToFirstScreen();
  // The profile file cannot be deleted: a folder with a file stands in its place.
  ASSERT_TRUE(QFile::remove(world.onboardingFile()));
  ASSERT_TRUE(QDir().mkpath(world.onboardingFile()));
  QFile blocker(world.onboardingFile() + QStringLiteral("/kept"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // This failure comes before any data is lost, so it is thrown to the caller and resetFailure
  // stays empty. The snapshot can still be loaded, which shows that the profile file is dealt with
  // before the database's data.
  EXPECT_THROW(runTask(world.state.resetProfile()), FileSystemError);
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  EXPECT_TRUE(world.state.profile().has_value());
  EXPECT_FALSE(world.state.resetFailure().has_value());
  EXPECT_TRUE(world.services.repository.loadShellSnapshot().has_value());
}

TEST(RootStateTest, AResetThatFailsAfterDeletingEndsAtTheGateWithTheFailure) {
  RootWorld world;
  world.setUpBusiness(true, true);
  world.loadToFirstScreen();
  ASSERT_EQ(world.state.screenKey(), QStringLiteral("shell"));
  // The data goes; the session cookie's removal fails.
  world.secureStorage.failAll = true;
  // The deleted data cannot come back, so there is no earlier screen to return to. The reset
  // therefore does not throw; it ends at the gate and keeps the failure's text in resetFailure.
  EXPECT_NO_THROW(runTask(world.state.resetProfile()));
  EXPECT_EQ(world.state.screenKey(), QStringLiteral("gate"));
  EXPECT_FALSE(world.state.profile().has_value());
  EXPECT_FALSE(world.state.cloudConnected());
  EXPECT_FALSE(world.services.repository.loadShellSnapshot().has_value());
  // Not a rule of ours: the failure shows its own description.
  EXPECT_EQ(world.state.resetFailure(), QStringLiteral("Secure storage is unavailable."));
  // The next sign-in forgets it.
  world.state.handleCloudAuthenticated({});
  EXPECT_FALSE(world.state.resetFailure().has_value());
}

TEST(RootStateTest, AFailedLoadIsLoggedAndEndsOnTheFailureScreenInsteadOfLoadingForEver) {
  // The two rows break the load at different places: one at the profile file, the other at secure
  // storage behind a complete and connected set-up.
  const std::pair<const char*, std::function<void(RootWorld&)>> failures[] = {
      {"unreadable onboarding file",
       [](RootWorld& w) {
         QFile file(w.onboardingFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("{ not json");
       }},
      {"failing secure storage",
       [](RootWorld& w) {
         w.setUpBusiness(true, true);
         w.secureStorage.failAll = true;
       }},
  };
  for (const auto& [name, arrange] : failures) {
    SCOPED_TRACE(name);
    RootWorld world;
    arrange(world);
    // The load handles its own error. If it threw, the exception would leave this helper before
    // the clock is advanced, and the loading screen would stay.
    world.loadToFirstScreen();
    EXPECT_EQ(world.state.screen(), RootScreen::loadFailed);
    ASSERT_TRUE(world.state.loadFailure().has_value());
    EXPECT_FALSE(world.state.loadFailure()->isEmpty());
    const QList<CrashLogRecord> logged = world.services.crashLog.recent();
    // Exactly one record: the failure must be neither lost nor logged a second time on its way to
    // the screen.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first().source, QStringLiteral("zone"));
  }
}

}  // namespace
