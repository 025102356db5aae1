// Mutated replies through the cloud client's reply readers (sign-in, sync, account
// calls), the update manifest reader, and pull pages and push verdicts through the real
// merge into a fresh database. Replies come from a canned network, never a socket.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

#include "canned_network.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/drift/storvella_database.h"
#include "core/update/update_service.h"
#include "fuzz_harness.h"
#include "support/run_task.h"
#include "support/temp_data_dir.h"

namespace {

// Tests add offsets 0 to 4 to this seed, so no two share a starting point. Keep it a constant: a
// fixed seed lets a failing document be produced again.
constexpr std::uint64_t kSeed = 0xc10d5eed;
constexpr int kRounds = 4;
// Nothing has to listen here, because CannedNetwork builds its reply without looking at the host
// or port.
const QString kBaseUrl = QStringLiteral("http://127.0.0.1:9");

// Content types a reply may carry, so the charset decoding sees its cases too.
const QByteArray kContentTypes[] = {"application/json; charset=utf-8", "application/json", "text/plain",
                                    "application/json; charset=iso-8859-1",
                                    "application/json; charset=nonsense"};

// The time is fixed rather than read from the system clock, so the device data is the same in
// every run.
LocalDeviceProfile device() {
  return {QStringLiteral("dev-1"), QStringLiteral("B2"), DateTime::local(2024, 5, 1, 10, 20, 30)};
}

// The cookie matches the sid=s1 that CannedAnswer sets by default, so a reply's Set-Cookie header
// names the same session as the one the call was made with.
LocalCloudSession connectedSession() {
  LocalCloudSession session;
  session.baseUrl = kBaseUrl;
  session.tenantId = QStringLiteral("t1");
  session.userId = QStringLiteral("u1");
  session.role = QStringLiteral("owner");
  session.authCookie = QStringLiteral("sid=s1");
  session.isConnected = true;
  return session;
}

// The client over a canned network; each document becomes the next reply's body.
struct CannedCloud {
  CannedNetwork network;
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  // Must stay below network and clock. Members are built in declaration order and destroyed in
  // reverse, so both exist before the client takes them and are still there while it is destroyed.
  HttpCloudSyncClient client{network, nullptr, clock};

  void answerWith(int status, const QByteArray& body) {
    network.answer.status = status;
    network.answer.body = body;
    // The type depends on the body alone, so within a run the same document comes with the same
    // charset. The remainder runs from 0 to 4, one for each entry in kContentTypes. The cookie is
    // not touched here and keeps its default.
    network.answer.contentType = kContentTypes[qHash(body) % std::size(kContentTypes)];
  }
  // Finished replies are deleted later; let them go between documents.
  static void dropFinishedReplies() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// One reply seed and the call that reads it.
struct ReplyCase {
  const char* name;
  int status;
  // Becomes a QByteArray through the constructor that stops at the first NUL, so a seed must not
  // contain a raw zero byte.
  const char* body;
  // Has to run the client call to its end, because the replies are dropped as soon as it returns.
  std::function<void(HttpCloudSyncClient&)> call;
};

// Turns each case into a target that loads the canned answer, runs the call and then clears the
// replies. Only the body is mutated. The status stays as the case gives it, so "logout refused"
// answers 500 however its JSON is damaged.
QList<FuzzTarget> replyTargets(CannedCloud& cloud, const QList<ReplyCase>& cases) {
  QList<FuzzTarget> targets;
  for (const ReplyCase& c : cases) {
    // The case is captured by value, so the target does not depend on the list it came from. The
    // cloud is captured by reference and must outlive the returned targets; the tests declare it
    // first for that reason.
    targets.append({QString::fromLatin1(c.name), QByteArray(c.body), [&cloud, c](const QByteArray& document) {
                      cloud.answerWith(c.status, document);
                      c.call(cloud.client);
                      // No event loop runs between documents to carry out deferred deletions, so
                      // without this step finished replies would pile up over hundreds of calls.
                      CannedCloud::dropFinishedReplies();
                    }});
  }
  return targets;
}

// Shared by the login, OTP verify and registration cases. The device, its expiry time and the
// business profile are nested inside data, so a mutation can hit a single field or replace a whole
// object.
constexpr const char* kSessionReply =
    R"({"success":true,"data":{"userId":"u1","tenantId":"t1","role":"owner",)"
    R"("posDevice":{"offlineAuthExpiresAt":"2025-05-01T00:00:00.000Z"},)"
    R"("businessProfile":{"businessName":"Sharma Stores","ownerName":"Ravi Sharma","email":"ravi@example.in",)"
    R"("phone":"9876543210","city":"Pune","state":"Maharashtra"}}})";

// Covers calls made before a session exists, plus logout. The seeds include two refusals, 403 and
// 500, so the error paths receive damaged bodies as well as the success paths.
TEST(CloudRepliesFuzz, SignInRepliesSurviveMutation) {
  CannedCloud cloud;
  const QList<ReplyCase> cases{
      {"login", 200, kSessionReply,
       [](HttpCloudSyncClient& c) { runTask(c.login(kBaseUrl, device(), "ravi@example.in", "pw")); }},
      {"login refused for recovery", 403,
       R"({"success":false,"error":"DEVICE_RECOVERY_REQUIRED","message":"Recover this counter.",)"
       R"("details":{"recoveryId":"rec-1","maskedOwnerMobile":"******3210"}})",
       [](HttpCloudSyncClient& c) { runTask(c.login(kBaseUrl, std::nullopt, "ravi@example.in", "pw")); }},
      {"otp start", 200,
       R"({"success":true,"data":{"maskedMobile":"******3210","resendAvailableAt":"2025-04-01T06:00:30.000Z"}})",
       [](HttpCloudSyncClient& c) { runTask(c.startOtpLogin(kBaseUrl, device(), "9876543210")); }},
      {"otp verify", 200, kSessionReply,
       [](HttpCloudSyncClient& c) {
         runTask(c.verifyOtpLogin(kBaseUrl, device(), "9876543210", "123456", "login"));
       }},
      {"registration", 201, kSessionReply,
       [](HttpCloudSyncClient& c) {
         runTask(
             c.registerOwnerAccount(kBaseUrl, "Sharma Stores", "Ravi", "98", "Pune", "MH", "r@x.in", "pw"));
       }},
      {"device recovery start", 200,
       R"({"success":true,"data":{"maskedOwnerMobile":"******3210","resendAvailableAt":"2025-04-01T06:00:30Z"}})",
       [](HttpCloudSyncClient& c) { runTask(c.startDeviceRecovery(kBaseUrl, "rec-1")); }},
      {"logout refused", 500, R"({"success":false,"message":"Session store is down."})",
       [](HttpCloudSyncClient& c) { runTask(c.logout(device(), connectedSession())); }},
  };
  // If each seed yields four documents for each of the nine mutation kinds, seven seeds give 7 * 9
  // * 4 = 252. The bound sits a little below that, so a run that quietly tried far fewer documents
  // fails. Revisit it when cases or kRounds change.
  EXPECT_GT(fuzzTargets(replyTargets(cloud, cases), kRounds, kSeed), 200);
}

// Covers the calls that take a connected session. Several seeds write numbers and flags as text,
// such as salePrice "90" or isPayoutLocked "TRUE", next to plain JSON numbers and booleans, so
// both forms reach the readers even when the mutation lands elsewhere.
TEST(CloudRepliesFuzz, SyncAndAccountRepliesSurviveMutation) {
  CannedCloud cloud;
  // The lambdas capture this by value, so each case works on its own copy and no call can change
  // the session another one sees.
  const LocalCloudSession s = connectedSession();
  const QList<ReplyCase> cases{
      {"push", 200,
       R"({"success":true,"data":{"synced":1,"failed":1,"results":[{"idempotencyKey":"key-1","status":"synced",)"
       R"("message":"","cloudResult":{"cloudId":"c1"}},{"idempotencyKey":"key-2","status":"conflict","message":"Stock"}]}})",
       [s](HttpCloudSyncClient& c) {
         // Only key-1 is sent while the seed also holds a verdict for key-2, so the reader meets a
         // result for an item that was not in the request.
         runTask(
             c.pushPending(device(), {{"q1", "create_customer", "key-1", Json{{"n", 1}}, DateTime()}}, s));
       }},
      {"pull", 200,
       R"({"success":true,"data":{"serverTime":"2025-04-01T06:00:00.000Z","products":[{"id":"p1","name":"Dal",)"
       R"("category":"Grocery","unit":"kg","salePrice":"90","purchasePrice":70.5,"currentStock":7,"minimumStock":1,)"
       R"("barcode":"890","updatedAt":"2025-03-31T10:00:00Z","version":2}],"customers":[{"id":"c1","name":"Ravi",)"
       R"("phone":"98","outstandingBalance":40,"version":1}],"mappings":[{"entityType":"product","localId":"prod-1",)"
       R"("cloudId":"p1"}]}})",
       [s](HttpCloudSyncClient& c) {
         // The time passed is in November 2023, earlier than the seed product's updatedAt of March
         // 2025.
         runTask(c.pullLatest(device(), 100, s, DateTime::fromSeconds(1'700'000'000)));
       }},
      {"reconcile", 200,
       R"({"success":true,"data":{"status":"needs_review","conflictCount":2,"stuckCount":"1",)"
       R"("repairedMappingCount":0,"negativeStockCount":3.0,"outstandingMismatchCount":1}})",
       [s](HttpCloudSyncClient& c) { runTask(c.reconcile(device(), s)); }},
      {"notifications", 200,
       R"({"success":true,"data":{"notifications":[{"id":"n1","type":"low_stock","severity":"warning",)"
       R"("title":"Low stock","message":"Rice","actionHref":"/stock","dedupeKey":"d1","metadata":{"productId":"p1"},)"
       R"("createdAt":"2025-01-01T00:00:00Z","dismissedAt":null}]}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchNotifications(s)); }},
      {"notification preferences", 200,
       R"({"success":true,"data":{"lowStockEnabled":true,"syncFailedEnabled":false,"backupFailedEnabled":true,)"
       R"("announcementEnabled":true,"updateAvailableEnabled":true,"systemEnabled":false,"quietHoursEnabled":true,)"
       R"("quietHoursStart":"22:00","quietHoursEnd":"07:00","timezone":"Asia/Kolkata","criticalBypassQuietHours":true}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchNotificationPreferences(s)); }},
      {"staff", 200,
       R"({"success":true,"data":{"staff":[{"id":"u1","full_name":"Asha","phone":"98","email":"a@b.in",)"
       R"("role":"cashier","is_active":true}]}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchStaffMembers(s)); }},
      {"staff invite", 200,
       R"({"success":true,"data":{"user":{"id":"u2","fullName":"Meena","role":"manager","isActive":"true"},)"
       R"("inviteDelivery":{"mode":"sms"}}})",
       [s](HttpCloudSyncClient& c) {
         runTask(c.inviteStaffMember("Meena", "97", "m@b.in", "manager", "pw", s));
       }},
      {"devices", 200,
       R"({"success":true,"data":{"devices":[{"id":"d1","title":"Counter 1","counterLabel":"B2","signedInAs":"Ravi",)"
       R"("roleLabel":"Owner","platformLabel":"Linux","appVersionLabel":"1.0.14","state":"active",)"
       R"("stateLabel":"Active","lastActiveLabel":"now","dataSafetyLabel":"Backed up","canRemove":true,)"
       R"("canTransfer":"false","transferExpiresAtLabel":null}]}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchBusinessDevices(s)); }},
      {"profile update", 200,
       R"({"success":true,"data":{"emailVerificationSent":true,"passwordUpdated":"yes"}})",
       [s](HttpCloudSyncClient& c) {
         runTask(c.updateAccountProfile("r@x.in", "Ravi", std::nullopt, "98", s));
       }},
      {"activity", 200,
       R"({"success":true,"data":{"activities":[{"title":"Sale","description":"INV-1","actorName":"Ravi",)"
       R"("actorRoleLabel":"Owner","activityLabel":"Billing","occurredAtLabel":"5 min ago"}]}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchBusinessActivity(s)); }},
      {"account deletion", 200,
       R"({"success":true,"data":{"accountDeletion":{"status":"scheduled","scheduledAt":"2025-04-01T00:00:00Z"}}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchAccountDeletionStatus(s)); }},
      {"referral summary", 200,
       R"({"success":true,"data":{"summary":{"referralCode":"R1","referralUrl":"https://example.invalid/r/R1",)"
       R"("isEnabled":true,"totalReferrals":"3","qualifiedReferrals":1,"totalPotentialReward":"150.5",)"
       R"("activeCampaign":{"name":"Diwali","description":"Bonus","bonusAmount":50}}}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchReferralSummary(s)); }},
      {"referral history", 200,
       R"({"success":true,"data":{"history":{"total":"2","items":[{"businessName":"B","ownerName":"O","city":"",)"
       R"("state":"MH","rewardAmount":"50","status":"qualified","reviewNotes":null,"createdAt":"2025-01-02T00:00:00Z"}]}}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchReferralHistory(s)); }},
      {"wallet summary", 200,
       R"({"success":true,"data":{"summary":{"isEnabled":true,"availableBalance":"120.75","totalCredits":200,)"
       R"("transactionCount":4,"payoutEnabled":false,"minPayoutAmount":100,"pendingPayoutAmount":0,)"
       R"("payoutAvailableAt":"2025-05-01T00:00:00Z","isPayoutLocked":"TRUE","payoutLockReason":"KYC pending",)"
       R"("payoutDailyCap":500,"payoutMonthlyCap":5000,"dailyPayoutUsed":0,"monthlyPayoutUsed":100}}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchWalletSummary(s)); }},
      {"wallet transactions", 200,
       R"({"success":true,"data":{"transactions":{"total":1,"items":[{"transactionType":"referral_bonus",)"
       R"("direction":"credit","amount":"25","description":"Bonus","createdAt":"2025-01-03T00:00:00Z"}]}}})",
       [s](HttpCloudSyncClient& c) { runTask(c.fetchWalletTransactions(s)); }},
      {"account call refused", 409,
       R"({"success":false,"message":"Owner cannot be changed.","error":"CONFLICT"})",
       [s](HttpCloudSyncClient& c) {
         // The 409 status holds for all mutations of this seed, so the refusal has to be handled
         // even when its message or error code is missing, mistyped or cut off.
         runTask(c.updateStaffMember("u1", QStringLiteral("owner"), false, s));
       }},
  };
  // Sixteen seeds under the same reckoning give 16 * 9 * 4 = 576, which leaves some room above the
  // bound of 500.
  EXPECT_GT(fuzzTargets(replyTargets(cloud, cases), kRounds, kSeed + 1), 500);
}

TEST(CloudRepliesFuzz, UpdateManifestSurvivesMutation) {
  // Declared before the service, so the directory is created first and removed only after the
  // service is gone.
  TempDataDir dir;
  CannedNetwork network;
  UpdateService updates(network, QUrl(kBaseUrl + QStringLiteral("/storvella-pos/manifest.json")));
  const QList<FuzzTarget> targets{
      {QStringLiteral("update manifest"),
       QByteArray(
           R"({"version":"1.0.15+16","channel":"stable","artifacts":{"windowsSetup":{)"
           R"("path":"downloads/StorvellaSetup-1.0.15.exe","fileName":"StorvellaSetup-1.0.15.exe",)"
           R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","sizeBytes":73400320}}})"),
       [&](const QByteArray& document) {
         // Only the body changes. Status 200 and the default JSON content type stay in place, so
         // this target does not vary the charset as answerWith does.
         network.answer.body = document;
         const UpdateCheckResult result = runTask(updates.checkForUpdate());
         // The results of this and the next two calls are dropped on purpose: the point is that
         // they return at all for whatever the manifest reader let through.
         result.isUpdateAvailable();
         // The second argument is the whole mutated document, which gives the version comparison
         // text far from any version number. fromUtf8 replaces invalid sequences, so broken bytes
         // arrive as replacement characters.
         UpdateService::compareVersions(result.latestVersion, QString::fromUtf8(document));
         UpdateService::isBareFileName(result.fileName);
         CannedCloud::dropFinishedReplies();
       }},
  };
  // There is a single seed here, so the rounds are raised to 32. Nine mutation kinds would then
  // give 288 documents.
  EXPECT_GT(fuzzTargets(targets, kRounds * 8, kSeed + 2), 200);
}

// The pull page and the push verdicts go through the real merge into a fresh database:
// whatever the readers let through must store and read back.
class SyncMergeFuzz : public ::testing::Test {
 protected:
  // A fresh database per mutation kind keeps the merge seeing new and known rows alike.
  void freshDatabase() {
    // The repository is built on *database, so it goes first, then the database, and only then is
    // the old directory replaced. In another order the repository would refer to a destroyed
    // database, or files would be removed under an open one.
    syncWrite.reset();
    database.reset();
    dir = std::make_unique<TempDataDir>();
    database = std::make_unique<StorvellaDatabase>(StorvellaDatabase::pathIn(dir->path()));
    // The cloud client is reused across databases. Only the storage side starts over.
    syncWrite = std::make_unique<DriftSyncWriteRepository>(*database, &cloud.client, cloud.clock);
  }

  // Built anew for each sync, so what carries over from one document to the next is the database
  // content and not this state.
  OfflineDatabaseState state() {
    OfflineDatabaseState state;
    state.deviceProfile = device();
    state.cloudSession = connectedSession();
    return state;
  }

  // The outcome keeps what failed; only the program's own errors may be there.
  template <class Outcome>
  static void rethrowError(const Outcome& outcome) {
    // A stored error is thrown again so that it reaches the harness like one thrown directly. A
    // null error means success and the caller goes on to read the tables.
    if (outcome.error) std::rethrow_exception(outcome.error);
  }

  // The member order matters at teardown too: the repository is destroyed first, then the
  // database, its directory and finally the cloud.
  CannedCloud cloud;
  std::unique_ptr<TempDataDir> dir;
  std::unique_ptr<StorvellaDatabase> database;
  std::unique_ptr<DriftSyncWriteRepository> syncWrite;
  // Starts at 0 for each test, because the test framework builds a new fixture object every time.
  int documents = 0;
};

TEST_F(SyncMergeFuzz, MutatedPullPagesMergeOrFailCleanly) {
  // The rows differ on purpose: p2 has no category, unit or barcode and a negative stock, and two
  // numbers are text. Only p1 and c2 have a mapping to a local id, so mapped and unmapped rows are
  // merged from the same page.
  const QByteArray page =
      R"({"success":true,"data":{"serverTime":"2025-04-01T06:00:00.000Z","products":[)"
      R"({"id":"p1","name":"Dal","category":"Grocery","unit":"kg","salePrice":"90","purchasePrice":70.5,)"
      R"("currentStock":7,"minimumStock":1,"barcode":"890","updatedAt":"2025-03-31T10:00:00Z","version":2},)"
      R"({"id":"p2","name":"Rice","salePrice":120,"currentStock":-3.5,"version":"5"}],)"
      R"("customers":[{"id":"c1","name":"Ravi","phone":"98","outstandingBalance":40,"version":1},)"
      R"({"id":"c2","name":"Asha","phone":"97","outstandingBalance":"12.25","version":3}],)"
      R"("mappings":[{"entityType":"product","localId":"prod-1","cloudId":"p1"},)"
      R"({"entityType":"customer","localId":"cust-2","cloudId":"c2"}]}})";
  int databases = 0;
  FuzzTarget target{QStringLiteral("pull merge"), page,
                    [&](const QByteArray& document) {
                      // Documents 0, 8, 16 and so on open a new database. The first one always
                      // does, which is what makes syncWrite valid below. The divisor must equal
                      // the round count given to fuzzTargets, or the databases no longer line up
                      // with the mutation kinds.
                      if (documents++ % (kRounds * 2) == 0) {
                        freshDatabase();
                        ++databases;
                      }
                      cloud.answerWith(200, document);
                      const DriftSyncPullMutation outcome = runTask(syncWrite->pullCloudChanges(state()));
                      CannedCloud::dropFinishedReplies();
                      // Comes after the replies are dropped, so a failed merge does not leave them
                      // behind, and before the reads, which therefore run only when no error was
                      // stored.
                      rethrowError(outcome);
                      database->posProducts().select();
                      database->posCustomers().select();
                    },
                    /*skipsNonFinite=*/true};
  EXPECT_GT(fuzzTargets({target}, kRounds * 2, kSeed + 3), 40);
  // More than one database shows that the run went past the first eight documents and that the
  // reset took place.
  EXPECT_GT(databases, 1);
}

TEST_F(SyncMergeFuzz, MutatedPushVerdictsMarkTheQueueOrFailCleanly) {
  // One database serves the whole test, so the queue table keeps its history from document to
  // document.
  freshDatabase();
  const QByteArray verdicts =
      R"({"success":true,"data":{"synced":1,"failed":1,"results":[)"
      R"({"idempotencyKey":"key-q1","status":"synced","message":"","cloudResult":{"cloudId":"c1","version":2}},)"
      R"({"idempotencyKey":"key-q2","status":"conflict","message":"Stock changed","cloudResult":{}}]}})";
  FuzzTarget target{QStringLiteral("push marking"), verdicts, [&](const QByteArray& document) {
                      for (const char* id : {"q1", "q2"}) {
                        // The key is built from the id, so q1 gets key-q1 and matches the first
                        // verdict of the seed. A mutation that damages a key leaves a verdict that
                        // matches no queued item.
                        syncWrite->insertSyncQueueItems(
                            {{id, "create_customer", QStringLiteral("key-") + id, Json{{"name", "Asha"}},
                              LocalSyncStatus::pending, DateTime::fromSeconds(1'700'000'000), std::nullopt}});
                      }
                      cloud.answerWith(200, document);
                      const DriftSyncPushMutation outcome = runTask(syncWrite->runOnlineSync(state()));
                      CannedCloud::dropFinishedReplies();
                      rethrowError(outcome);
                      // Reads the queue back, so a status or message that was stored but cannot be
                      // decoded again shows up here.
                      database->posSyncQueue().select();
                    }};
  EXPECT_GT(fuzzTargets({target}, kRounds * 2, kSeed + 4), 50);
}

}  // namespace
