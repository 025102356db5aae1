// A settings save writes two files: the profile to the legacy store and its queue row
// to the database. A save cut short between the two must still reach the cloud.
#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/business_fixture.h"
#include "support/run_task.h"

namespace {

constexpr const char* kChildRound = "STORVELLA_SETTINGS_CRASH_ROUND";
constexpr int kRounds = 40;

// The record the legacy store keeps for rows not yet in the queue table.
constexpr const char* kUnqueuedRowsKey = "unqueuedSettingsRows";

const OnboardingProfile& onboarding() {
  static const OnboardingProfile profile = onboardingOf(consistentBusiness());
  return profile;
}

QString nameOfRound(int round) { return QStringLiteral("Sharma Store %1").arg(round); }
// Odd rounds change the language alone; each round's language differs from the last's.
QString languageOfRound(int round) {
  static const QString languages[] = {QStringLiteral("hi"), QStringLiteral("mr"), QStringLiteral("gu")};
  return languages[round % 3];
}

// Each round's save happens a second later than the last, so its row has its own id.
void startRound(OfflineWorld& world, int round) {
  world.clock.advanceMicroseconds(qint64(round + 1) * 1'000'000);
  runTask(world.repository.ensureInitialized(onboarding(), "device-7"));
}

qint64 saveRound(OfflineWorld& world, int round) {
  if (round % 2 == 1) return world.repository.updateLanguagePreference(languageOfRound(round));
  UpdateBusinessProfileInput input;
  input.businessName = nameOfRound(round);
  input.ownerName = QStringLiteral("Asha");
  input.enabledPaymentMethods = {LocalPaymentMethod::cash};
  input.preferredLanguage = languageOfRound(round);
  return world.repository.updateBusinessProfile(input);
}

bool isSettingsRow(const LocalSyncQueueItem& row) {
  return row.operationType == "update_business_profile" || row.operationType == "update_language_preference";
}

QList<LocalSyncQueueItem> settingsRows(OfflineWorld& world) {
  QList<LocalSyncQueueItem> rows;
  for (const LocalSyncQueueItem& row : world.stateExport.loadSyncQueue()) {
    if (isSettingsRow(row)) rows.append(row);
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
  return rows;
}

// After `saves` saves the stored profile is the last one's and every save has one
// pending row: what is wrong with that, or nothing.
std::string unqueuedSaves(OfflineWorld& world, int saves) {
  const LocalBusinessProfile stored = world.store.load()->businessProfile;
  const QList<LocalSyncQueueItem> rows = settingsRows(world);
  const int last = saves - 1;
  if (rows.size() != saves) {
    return "settings rows queued: " + std::to_string(rows.size()) + " of " + std::to_string(saves);
  }
  const Json& payload = rows.last().payload;
  if (stored.preferredLanguage != languageOfRound(last) ||
      payload["preferredLanguage"] != languageOfRound(last).toStdString()) {
    return "the language of the last save is not the stored and queued one";
  }
  if (last % 2 == 0 && (stored.businessName != nameOfRound(last) ||
                        payload["businessName"] != nameOfRound(last).toStdString())) {
    return "the name of the last save is not the stored and queued one";
  }
  if (rows.last().status != LocalSyncStatus::pending) return "the last row is not pending";
  return {};
}

// Waits until another connection holds the database's write lock: the child is inside
// its queue transaction.
bool waitForWriter(const QString& databasePath) {
  SQLite::Database probe(databasePath.toStdString(), SQLite::OPEN_READWRITE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      probe.exec("BEGIN IMMEDIATE");
      probe.exec("ROLLBACK");
    } catch (const SQLite::Exception& error) {
      if (error.getErrorCode() == SQLITE_BUSY) return true;
      throw;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Each round a child copy of this program starts the business and saves; it is killed
// with SIGKILL once the profile is committed and while its queue row is still being
// written. The next start (here) must find that save's row queued.
TEST(SettingsSaveCrashTest, EverySaveKilledBeforeItsQueueRowIsQueuedAtTheNextStart) {
  TempDataDir dir;
  {
    OfflineWorld world(dir.path());
    runTask(world.repository.ensureInitialized(onboarding(), "device-7"));
    world.writer.replaceCoreState(consistentBusiness());
  }
  int queuedAfterRestart = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildRound, QString::number(round));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SettingsSaveCrashChild.SavesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    while (!output.contains("saving\n") && child.waitForReadyRead(20000)) output += child.readAll();
    ASSERT_TRUE(output.contains("saving\n")) << output.toStdString();
    ASSERT_TRUE(waitForWriter(StorvellaDatabase::pathIn(dir.path()))) << "the child never wrote its row";
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(20000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << (output + child.readAll()).toStdString();

    OfflineWorld restarted(dir.path());
    startRound(restarted, round);
    const std::string problem = unqueuedSaves(restarted, round + 1);
    EXPECT_EQ(problem, "");
    if (problem.empty()) ++queuedAfterRestart;
  }
  std::printf("saves queued after a kill: %d of %d\n", queuedAfterRestart, kRounds);
  EXPECT_EQ(queuedAfterRestart, kRounds);
}

TEST(SettingsSaveCrashChild, SavesUntilKilled) {
  const QString round = qEnvironmentVariable(kChildRound);
  if (round.isEmpty()) GTEST_SKIP() << "runs as the child of SettingsSaveCrashTest";
  OfflineWorld world(qEnvironmentVariable("STORVELLA_POS_DATA_DIR"));
  startRound(world, round.toInt());
  // From here an insert into the queue table stalls inside its transaction (a join of
  // a billion rows), so the parent's kill lands there.
  world.database.execute("CREATE TEMP TABLE stall (x)");
  world.database.execute(
      "INSERT INTO stall WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
      "SELECT x FROM n");
  world.database.execute(
      "CREATE TEMP TRIGGER stall_queue BEFORE INSERT ON pos_sync_queue "
      "BEGIN SELECT count(*) FROM stall a, stall b, stall c; END");
  std::printf("saving\n");
  std::fflush(stdout);
  saveRound(world, round.toInt());
  ADD_FAILURE() << "the save ended before the kill";
}

class SettingsSaveRecoveryTest : public ::testing::Test {
 protected:
  OfflineWorld world;

  void SetUp() override {
    runTask(world.repository.ensureInitialized(onboarding(), "device-7"));
    world.writer.replaceCoreState(consistentBusiness());
  }
  void failQueueWrites() {
    world.database.execute(
        "CREATE TEMP TRIGGER refuse_queue BEFORE INSERT ON pos_sync_queue "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  }
  void allowQueueWrites() { world.database.execute("DROP TRIGGER temp.refuse_queue"); }
};

// A queue write that fails after the profile was kept leaves the row waiting: the next
// save queues it before its own, and so does the next start.
TEST_F(SettingsSaveRecoveryTest, ARowThatFailedToQueueGoesWithTheNextSaveOrStart) {
  failQueueWrites();
  EXPECT_ANY_THROW(saveRound(world, 0));
  EXPECT_EQ(world.store.load()->businessProfile.businessName, nameOfRound(0));
  EXPECT_TRUE(settingsRows(world).isEmpty());
  allowQueueWrites();
  world.clock.advanceMicroseconds(1'000'000);
  saveRound(world, 1);
  EXPECT_EQ(unqueuedSaves(world, 2), "");

  failQueueWrites();
  world.clock.advanceMicroseconds(1'000'000);
  EXPECT_ANY_THROW(saveRound(world, 2));
  allowQueueWrites();
  startRound(world, 2);
  EXPECT_EQ(unqueuedSaves(world, 3), "");
  EXPECT_FALSE(world.store.loadRecord(kUnqueuedRowsKey));
}

// A start after the row was queued (and sent) but before the store forgot it leaves the
// row as it is: no second row, no second send.
TEST_F(SettingsSaveRecoveryTest, ARowAlreadyQueuedIsNotQueuedAgain) {
  saveRound(world, 0);
  const LocalSyncQueueItem row = settingsRows(world).value(0);
  world.database.executeUpdate("UPDATE pos_sync_queue SET status = 'synced' WHERE local_id = ?",
                               {SqlValue(row.localId)});
  world.store.saveRecord(kUnqueuedRowsKey, Json{{"rows", Json::array({row.toJson()})}});

  startRound(world, 0);
  const QList<LocalSyncQueueItem> rows = settingsRows(world);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].status, LocalSyncStatus::synced);
  EXPECT_FALSE(world.store.loadRecord(kUnqueuedRowsKey));
}

}  // namespace
