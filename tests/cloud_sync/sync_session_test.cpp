/*
 * Exercises the life of a cloud session through the repository: connecting by password, OTP or an
 * already verified login, syncing, health checks and disconnecting. Each test scripts the local
 * server's replies, runs the operation to its end, then checks the returned summary, the stored
 * session, the secure storage and the requests the server received. The cookie belongs in secure
 * storage alone, and a failed check must leave the session connected. The last test uses a world
 * without a cloud client to show which operations still work locally.
 */
#include <gtest/gtest.h>

#include "sync_world.h"

namespace {

// Builds a successful login reply whose cookie carries attributes. The tests expect only the name
// and value, "sid=secret-cookie-42", to be kept, without Path and HttpOnly.
devcloud::Reply sessionReply(const std::string& role = "owner") {
  devcloud::Reply reply = devcloud::dataReply(R"({"userId":"u1","tenantId":"t1","role":")" + role + R"("})");
  reply.setCookies = {"sid=secret-cookie-42; Path=/; HttpOnly"};
  return reply;
}

class SyncSession : public ::testing::Test {
 protected:
  // Returns nullopt when there is no entry at all, so a removed cookie can be told from an empty
  // one.
  std::optional<QString> secureCookie() {
    const auto found = world.secureStorage.entries().constFind(SyncWorld::cookieKey);
    return found == world.secureStorage.entries().constEnd() ? std::nullopt : std::optional<QString>(*found);
  }
  // Checks both sides of the rule: the cookie is in secure storage, and it is neither in the
  // loaded session nor in the raw bytes of the store and its journal files. The byte search also
  // catches a copy that the session loader would not show.
  void expectCookieOnlyInSecureStorage(const QString& cookie) {
    EXPECT_EQ(secureCookie(), cookie);
    EXPECT_TRUE(world.storedSession().authCookie.isEmpty());
    EXPECT_FALSE(world.legacyStoreBytes().contains(cookie.toUtf8()));
  }

  SyncWorld world;
};

TEST_F(SyncSession, ConnectingThreeWaysKeepsTheCookieOnlyInSecureStorage) {
  world.server.script("POST", "/api/auth/login", sessionReply("manager"));
  world.server.script("POST", "/api/auth/otp/verify", sessionReply());
  // Outer spaces and both trailing slashes must go, leaving exactly the server's base URL.
  const QString typedUrl = "  " + world.baseUrl() + "//  ";

  // The password is two spaces and still gets through, whereas an OTP of two spaces is refused in
  // the next test: a password is not judged by its trimmed text.
  const LocalSyncSummary byPassword = runTask(
      world.repository.connectCloudSync(typedUrl, QStringLiteral(" a@example.test "), QStringLiteral("  ")));
  EXPECT_TRUE(byPassword.isConnected);
  EXPECT_EQ(byPassword.baseUrl, world.baseUrl());
  EXPECT_EQ(byPassword.role, QStringLiteral("manager"));
  EXPECT_EQ(byPassword.tenantId, QStringLiteral("t1"));
  expectCookieOnlyInSecureStorage(QStringLiteral("sid=secret-cookie-42"));

  runTask(world.repository.disconnectCloudSync());
  EXPECT_EQ(secureCookie(), std::nullopt);
  const LocalSyncSummary byOtp = runTask(
      world.repository.connectCloudSyncWithOtp(typedUrl, QStringLiteral("98"), QStringLiteral("123456")));
  EXPECT_TRUE(byOtp.isConnected);
  // The verify call must be the latest request here, since back() looks at the last one received.
  EXPECT_EQ(Json::parse(world.server.requests().back().body)["purpose"], "login");
  expectCookieOnlyInSecureStorage(QStringLiteral("sid=secret-cookie-42"));

  // Counted beforehand because earlier steps already sent requests; a verified login must add
  // none. It also replaces the cookie of the session that is still open.
  const auto requests = world.server.requests().size();
  world.connect(QStringLiteral("owner"), QStringLiteral("sid=verified-7"));
  EXPECT_EQ(world.server.requests().size(), requests);
  expectCookieOnlyInSecureStorage(QStringLiteral("sid=verified-7"));
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);
}

// Each case leaves one input effectively empty. A URL of only slashes and spaces counts as
// missing, as "///" and " / " show, and the message depends on whether a password or an OTP was
// asked for.
TEST_F(SyncSession, ConnectRefusesIncompleteInputBeforeAnyRequest) {
  const QString url = world.baseUrl();
  struct Case {
    QString url, first, second, message;
    bool otp;
  } cases[] = {
      {"///", "a@example.test", "pw", "Enter cloud URL, email, and password.", false},
      {url, "   ", "pw", "Enter cloud URL, email, and password.", false},
      {url, "a@example.test", "", "Enter cloud URL, email, and password.", false},
      {url, " ", "1234", "Enter cloud URL, mobile number, and OTP.", true},
      {url, "98", "  ", "Enter cloud URL, mobile number, and OTP.", true},
      {" / ", "98", "1234", "Enter cloud URL, mobile number, and OTP.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString() + " " + c.first.toStdString());
    const QString error =
        c.otp ? stateErrorOf(world.repository.connectCloudSyncWithOtp(c.url, c.first, c.second))
              : stateErrorOf(world.repository.connectCloudSync(c.url, c.first, c.second));
    EXPECT_EQ(error, c.message);
  }
  // Complete except for the fourth field, the cookie, without which a verified login is refused.
  CloudLoginResult noCookie{
      QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("owner"), QString(), {}, {}};
  EXPECT_EQ(stateErrorOf(world.repository.connectCloudSyncWithVerifiedLogin(url, noCookie)),
            QStringLiteral("Verified cloud session is not available."));
  // Holds for all the attempts above together, so it has to come before the login below, which
  // does reach the server.
  EXPECT_TRUE(world.server.requests().empty());
  EXPECT_FALSE(world.storedSession().isConnected);

  // With complete input the refusal comes from the server, and its own message becomes the error
  // text.
  world.server.script("POST", "/api/auth/login", devcloud::messageReply(401, "Wrong password."));
  EXPECT_EQ(stateErrorOf(world.repository.connectCloudSync(url, "a@example.test", "pw")),
            QStringLiteral("Wrong password."));
  EXPECT_FALSE(world.storedSession().isConnected);
}

TEST_F(SyncSession, DisconnectCompletesWhileTheCloudIsUnreachable) {
  world.connect();
  world.server.script("POST", "/api/pos/sync/push", pushReply(1, 0, "[]"));
  world.queue("a");
  runTask(world.repository.runOnlineSync());
  // Taken after the push and before the server stops, so that it holds the values a disconnect has
  // to preserve.
  const LocalCloudSession before = world.storedSession();
  world.server.stop();

  // The base URL and last sync time survive the disconnect, while tenant, role and cookie are
  // cleared even though the cloud cannot be told.
  const LocalSyncSummary summary = runTask(world.repository.disconnectCloudSync());
  EXPECT_FALSE(summary.isConnected);
  EXPECT_EQ(summary.baseUrl, before.baseUrl);
  EXPECT_EQ(summary.lastSyncedAt, before.lastSyncedAt);
  EXPECT_TRUE(summary.tenantId.isEmpty());
  EXPECT_TRUE(summary.role.isEmpty());
  EXPECT_EQ(secureCookie(), std::nullopt);
}

// The logout request carries the stored cookie, so the cookie has to be read before it is removed
// from secure storage.
TEST_F(SyncSession, DisconnectTellsTheCloudWithTheStoredCookie) {
  world.connect(QStringLiteral("owner"), QStringLiteral("sid=s9"));
  world.server.script("POST", "/api/auth/logout", devcloud::dataReply("{}"));
  runTask(world.repository.disconnectCloudSync());
  ASSERT_EQ(world.requestCount("/api/auth/logout"), 1);
  EXPECT_EQ(world.server.requests().back().header("cookie"), "sid=s9");
}

TEST_F(SyncSession, HealthCheckCountsTheIssuesThatNeedReview) {
  world.connect();
  world.server.script("POST", "/api/pos/sync/reconcile",
                      devcloud::dataReply(R"({"conflictCount":1,"negativeStockCount":2,)"
                                          R"("outstandingMismatchCount":0,"stuckCount":5})"));
  const CloudReconciliationResult result = runTask(world.repository.runReconciliation());
  EXPECT_EQ(result.stuckCount, 5);
  // The sum is 1 conflict + 2 negative stocks + 0 mismatches = 3; the 5 stuck rows are returned in
  // the result but left out of the message.
  EXPECT_EQ(world.storedSession().lastErrorMessage, QStringLiteral("3 reconciliation issue needs review."));
  EXPECT_EQ(Json::parse(world.server.requests().back().body)["repairSafe"], true);

  // Absent counts are taken as zero, so stuck rows alone raise no issue and the earlier message is
  // cleared.
  world.server.script("POST", "/api/pos/sync/reconcile", devcloud::dataReply(R"({"stuckCount":2})"));
  runTask(world.repository.runReconciliation());
  EXPECT_EQ(world.storedSession().lastErrorMessage, std::nullopt);

  world.server.script("POST", "/api/pos/sync/reconcile", devcloud::messageReply(500, ""));
  EXPECT_EQ(stateErrorOf(world.repository.runReconciliation()), QStringLiteral("Cloud health check failed."));
  // The stored text has a "Bad state: " prefix that stateErrorOf does not return. The empty server
  // message is replaced by a general one.
  EXPECT_EQ(world.storedSession().lastErrorMessage, QStringLiteral("Bad state: Cloud health check failed."));
  EXPECT_TRUE(world.storedSession().isConnected);
  EXPECT_EQ(secureCookie(), QStringLiteral("sid=s1"));
}

// A hardware save made while a sync request is out must not be undone by its reply.
TEST_F(SyncSession, ProfilesSavedWhileARequestIsOutSurviveItsReply) {
  world.connect();
  world.queue("a");
  world.server.script("POST", "/api/pos/sync/push",
                      pushReply(1, 0, R"([{"idempotencyKey":"key-a","status":"ok"}])"));
  world.server.script("POST", "/api/pos/sync/pull", devcloud::dataReply("{}"));
  world.server.script("POST", "/api/pos/sync/reconcile", devcloud::dataReply("{}"));
  // Builds a hook that loads the whole stored state, changes one field in each of two profiles and
  // saves it. The name is captured by value because the hook runs long after this call has
  // returned.
  const auto saveMeanwhile = [&](const QString& printer) {
    return [this, printer] {
      OfflineDatabaseState stored = requireOfflineState(world.store);
      stored.hardwareProfile.printerName = printer;
      stored.businessProfile.ownerName = printer;
      world.store.saveMetadata(stored);
    };
  };

  // The hook clears itself when it runs, so it is set anew before each operation.
  world.cloud.whileRequestOut = saveMeanwhile(QStringLiteral("during push"));
  runTask(world.repository.runOnlineSync());
  EXPECT_EQ(requireOfflineState(world.store).hardwareProfile.printerName, QStringLiteral("during push"));
  EXPECT_EQ(requireOfflineState(world.store).businessProfile.ownerName, QStringLiteral("during push"));
  // The sync time proves that the reply was written too; the profiles did not survive merely
  // because nothing was saved after the hook.
  EXPECT_TRUE(world.storedSession().lastSyncedAt.has_value());

  world.cloud.whileRequestOut = saveMeanwhile(QStringLiteral("during pull"));
  runTask(world.repository.pullCloudChanges());
  EXPECT_EQ(requireOfflineState(world.store).hardwareProfile.printerName, QStringLiteral("during pull"));
  EXPECT_TRUE(world.storedSession().lastPulledAt.has_value());

  world.cloud.whileRequestOut = saveMeanwhile(QStringLiteral("during check"));
  runTask(world.repository.runReconciliation());
  EXPECT_EQ(requireOfflineState(world.store).hardwareProfile.printerName, QStringLiteral("during check"));
}

TEST_F(SyncSession, AutomaticSyncReadsTheQueueAndTheStoredInterval) {
  world.queue("a");
  world.queue("b", LocalSyncStatus::failed, 1, QStringLiteral("x"));
  // A synced row belongs to neither count, so pending and failed both stay at 1.
  world.queue("c", LocalSyncStatus::synced, 2);
  AutoSyncTarget& target = world.repository;
  AutoSyncSummary summary = target.loadAutoSyncSummary();
  EXPECT_FALSE(summary.isConnected);
  EXPECT_EQ(summary.pendingCount, 1);
  EXPECT_EQ(summary.failedCount, 1);
  world.connect();
  EXPECT_TRUE(target.loadAutoSyncSummary().isConnected);

  // The interval read before any save in this test is 60 seconds.
  EXPECT_EQ(target.loadSyncIntervalSeconds(), 60);
  world.repository.saveSyncIntervalSeconds(120);
  EXPECT_EQ(target.loadSyncIntervalSeconds(), 120);
  // Values outside 20 to 300 seconds are brought to the nearer bound: 5 reads back as 20, and 1000
  // as 300.
  world.repository.saveSyncIntervalSeconds(5);
  EXPECT_EQ(target.loadSyncIntervalSeconds(), 20);
  world.repository.saveSyncIntervalSeconds(1000);
  EXPECT_EQ(target.loadSyncIntervalSeconds(), 300);
}

TEST(SyncWithoutCloudClient, CloudOperationsRefuseClearlyAndDisconnectCompletesLocally) {
  OfflineWorld world;  // wired without a cloud client
  runTask(world.repository.ensureInitialized(onboardingOf(consistentBusiness()), QStringLiteral("device-1")));
  CloudLoginResult login{
      QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("owner"), QStringLiteral("sid=1"), {}, {}};
  // This works without a client because a verified login sends no request. It also gives the
  // operations below a connected session, so a missing connection is not what they refuse.
  runTask(world.repository.connectCloudSyncWithVerifiedLogin(QStringLiteral("http://127.0.0.1:9"), login));

  const QString refusal = QStringLiteral("Cloud sync is not available on this counter.");
  EXPECT_EQ(stateErrorOf(world.repository.runOnlineSync()), refusal);
  EXPECT_EQ(stateErrorOf(world.repository.pullCloudChanges()), refusal);
  EXPECT_EQ(stateErrorOf(world.repository.runReconciliation()), refusal);
  EXPECT_EQ(stateErrorOf(world.repository.connectCloudSync("http://127.0.0.1:9", "a@example.test", "pw")),
            refusal);
  EXPECT_FALSE(runTask(world.repository.disconnectCloudSync()).isConnected);
  // The disconnect must remove the cookie stored by the login above, leaving no entry behind.
  EXPECT_TRUE(world.secureStorage.entries().isEmpty());
}

}  // namespace
