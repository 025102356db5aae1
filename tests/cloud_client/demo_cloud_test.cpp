#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/values/state_error.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "support/run_task.h"

namespace {

// The demo account on a running local cloud, with a client and a session aimed at it.
class DemoCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    devcloud::installDemoAccount(server, options);
    ASSERT_GT(server.start(), 0);
    device.deviceId = QStringLiteral("device-1");
    session.baseUrl = QString::fromStdString(server.baseUrl());
    session.isConnected = true;
  }

  QString signIn() {
    return runTask(client.login(session.baseUrl, device, QString::fromStdString(options.email),
                                QString::fromStdString(options.password)))
        .authCookie;
  }

  devcloud::DevCloudServer server;
  devcloud::DemoAccountOptions options;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
  LocalDeviceProfile device;
  LocalCloudSession session;
};

// The stateful local cloud answers every session route for a signed-in demo owner.
TEST_F(DemoCloud, SignedInOwnerSyncsAndManagesTheBusiness) {
  session.authCookie = QStringLiteral("storvella_sid=forged");
  try {
    runTask(client.fetchStaffMembers(session));
    FAIL() << "a forged cookie was accepted";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Please sign in again."));
  }

  session.authCookie = signIn();

  CloudSyncPushItem item{QStringLiteral("inv-1"), QStringLiteral("create_invoice"), QStringLiteral("k1"),
                         Json::object(), DateTime::utc(2025, 1, 1)};
  const CloudSyncPushResult pushed = runTask(client.pushPending(device, {item}, session));
  EXPECT_EQ(pushed.synced, 1);
  ASSERT_EQ(pushed.results.size(), 1);
  EXPECT_EQ(pushed.results[0].idempotencyKey, QStringLiteral("k1"));

  const CloudPullResult first = runTask(client.pullLatest(device, 100, session, std::nullopt));
  EXPECT_EQ(first.products.size(), 3);
  EXPECT_EQ(first.customers.size(), 1);
  const CloudPullResult again = runTask(client.pullLatest(device, 100, session, first.serverTime));
  EXPECT_TRUE(again.products.isEmpty());
  EXPECT_FALSE(runTask(client.reconcile(device, session)).needsReview());

  const CloudStaffInviteResult invited =
      runTask(client.inviteStaffMember("Ravi", "9800000002", "", "cashier", "pass1234", session));
  runTask(client.updateStaffMember(invited.member.id, QStringLiteral("manager"), false, session));
  const QList<CloudStaffMember> staff = runTask(client.fetchStaffMembers(session));
  ASSERT_EQ(staff.size(), 2);
  EXPECT_EQ(staff[1].role, QStringLiteral("manager"));
  EXPECT_FALSE(staff[1].isActive);

  CloudNotificationPreferences preferences;
  preferences.quietHoursEnabled = true;
  preferences.quietHoursStart = QStringLiteral("22:00");
  EXPECT_EQ(runTask(client.saveNotificationPreferences(preferences, session)), preferences);
  EXPECT_EQ(runTask(client.fetchNotificationPreferences(session)), preferences);

  const CloudNotificationResult notifications = runTask(client.fetchNotifications(session));
  ASSERT_FALSE(notifications.notifications.isEmpty());
  runTask(client.markNotificationRead(true, notifications.notifications[0].id, session));
  EXPECT_TRUE(runTask(client.fetchNotifications(session)).notifications[0].dismissedAt.has_value());

  // Deletion is confirmed with the business name, exactly; only a scheduled one can be withdrawn.
  EXPECT_THROW(runTask(client.requestAccountDeletion("storvella demo store", std::nullopt, session)),
               StateError);
  EXPECT_THROW(runTask(client.cancelAccountDeletion(session)), StateError);
  EXPECT_EQ(runTask(client.requestAccountDeletion(" Storvella Demo Store ", std::nullopt, session)).status,
            "pending_deletion");
  EXPECT_EQ(runTask(client.cancelAccountDeletion(session)).status, "active");
  EXPECT_FALSE(runTask(client.fetchBusinessActivity(session)).isEmpty());
  const QList<CloudBusinessDevice> devices = runTask(client.fetchBusinessDevices(session));
  ASSERT_EQ(devices.size(), 1);
  runTask(client.revokeBusinessDevice(devices[0].id, session));
  EXPECT_TRUE(runTask(client.fetchBusinessDevices(session)).isEmpty());
  EXPECT_EQ(runTask(client.fetchReferralSummary(session)).referralCode, "DEMO100");
  EXPECT_EQ(runTask(client.fetchReferralHistory(session)).total, 2);
  EXPECT_TRUE(runTask(client.fetchWalletSummary(session)).isEnabled);
  EXPECT_EQ(runTask(client.fetchWalletTransactions(session)).items.size(), 1);
}

// A registered owner signs in to a business of its own, empty at first: what either
// owner changes (records, staff, notifications, devices, profile) stays in its own
// business, and the referral and wallet figures are its own.
TEST_F(DemoCloud, ARegisteredOwnerKeepsABusinessOfItsOwn) {
  LocalCloudSession demo = session;
  demo.authCookie = signIn();
  const CloudLoginResult registered = runTask(client.registerOwnerAccount(
      session.baseUrl, QStringLiteral("Kale Provisions"), QStringLiteral("Sunil Kale"),
      QStringLiteral("9822222222"), QStringLiteral("Nashik"), QStringLiteral("Maharashtra"),
      QStringLiteral("sunil@kale.example"), QStringLiteral("kale-secret-1")));
  EXPECT_NE(registered.tenantId.toStdString(), "tenant-1");
  LocalCloudSession kale = session;
  kale.authCookie = registered.authCookie;

  const CloudPullResult empty = runTask(client.pullLatest(device, 100, kale, std::nullopt));
  EXPECT_TRUE(empty.products.isEmpty());
  EXPECT_TRUE(empty.customers.isEmpty());

  // The new shop edits a record under the local id a counter gives the demo's first
  // product when it pulls it: that makes a record of the new shop, the demo's is untouched.
  Json payload = Json::object();
  payload["productLocalId"] = "cloud-prod-cp-1";
  payload["name"] = "Renamed by another shop";
  payload["salePrice"] = 1;
  CloudSyncPushItem edit{QStringLiteral("cloud-prod-cp-1"), QStringLiteral("update_product"),
                         QStringLiteral("kale-1"), payload, DateTime::utc(2025, 1, 1)};
  EXPECT_EQ(runTask(client.pushPending(device, {edit}, kale)).synced, 1);
  const CloudPullResult kalePull = runTask(client.pullLatest(device, 100, kale, std::nullopt));
  ASSERT_EQ(kalePull.products.size(), 1);
  EXPECT_NE(kalePull.products[0].id.toStdString(), "cp-1");
  const CloudPullResult demoPull = runTask(client.pullLatest(device, 100, demo, std::nullopt));
  ASSERT_EQ(demoPull.products.size(), 3);
  EXPECT_EQ(demoPull.products[0].name.toStdString(), "Basmati Rice 1kg");
  EXPECT_EQ(demoPull.products[0].version, 1);

  runTask(client.inviteStaffMember("Ravi", "9800000002", "", "cashier", "pass1234", kale));
  const QList<CloudStaffMember> kaleStaff = runTask(client.fetchStaffMembers(kale));
  ASSERT_EQ(kaleStaff.size(), 2);
  EXPECT_EQ(kaleStaff[0].fullName.toStdString(), "Sunil Kale");
  EXPECT_EQ(runTask(client.fetchStaffMembers(demo)).size(), 1);

  const QList<CloudNotificationItem> welcome = runTask(client.fetchNotifications(kale)).notifications;
  ASSERT_EQ(welcome.size(), 1);
  runTask(client.markNotificationRead(true, welcome[0].id, kale));
  EXPECT_FALSE(runTask(client.fetchNotifications(demo)).notifications[0].dismissedAt.has_value());

  EXPECT_TRUE(runTask(client.fetchBusinessDevices(kale)).isEmpty());
  EXPECT_EQ(runTask(client.fetchBusinessDevices(demo)).size(), 1);

  // Each owner confirms a deletion with its own business name and changes only itself.
  EXPECT_THROW(runTask(client.requestAccountDeletion("Storvella Demo Store", std::nullopt, kale)),
               StateError);
  EXPECT_EQ(runTask(client.requestAccountDeletion("Kale Provisions", std::nullopt, kale)).status,
            "pending_deletion");
  EXPECT_EQ(runTask(client.fetchAccountDeletionStatus(demo)).status, "active");
  runTask(client.updateAccountProfile(QStringLiteral("sunil@kale.example"), QStringLiteral("Sunil Kale"),
                                      QStringLiteral("kale-secret-2"), QStringLiteral("9822222222"), kale));
  EXPECT_FALSE(signIn().isEmpty());
  EXPECT_TRUE(runTask(client.fetchBusinessActivity(demo)).isEmpty());

  const CloudReferralSummary referral = runTask(client.fetchReferralSummary(kale));
  EXPECT_NE(referral.referralCode.toStdString(), "DEMO100");
  EXPECT_FALSE(referral.referralCode.isEmpty());
  EXPECT_EQ(referral.totalReferrals, 0);
  EXPECT_EQ(runTask(client.fetchReferralHistory(kale)).total, 0);
  EXPECT_EQ(runTask(client.fetchWalletSummary(kale)).availableBalance, 0);
  EXPECT_TRUE(runTask(client.fetchWalletTransactions(kale)).items.isEmpty());
  EXPECT_EQ(runTask(client.fetchReferralSummary(demo)).referralCode.toStdString(), "DEMO100");
  EXPECT_EQ(runTask(client.fetchWalletSummary(demo)).availableBalance, 250);
}

// A pull cut short by its limit serves the rest to the next pull: the server time it
// hands back is that of the last record served, not the present.
TEST_F(DemoCloud, PullsCutShortByTheLimitContinueWhereTheyStopped) {
  session.authCookie = signIn();

  QStringList productIds;
  std::optional<DateTime> since;
  for (int pull = 0; pull < 5; ++pull) {
    const CloudPullResult page = runTask(client.pullLatest(device, 1, session, since));
    EXPECT_LE(page.products.size(), 1);
    for (const CloudPullProduct& product : page.products) productIds.append(product.id);
    if (page.products.isEmpty() && page.customers.isEmpty()) break;
    since = page.serverTime;
  }
  EXPECT_EQ(productIds,
            (QStringList{QStringLiteral("cp-1"), QStringLiteral("cp-2"), QStringLiteral("cp-3")}));
}

// Demo requests carry passwords and one-time codes: the demo cloud keeps none of them,
// while a scripted server keeps the newest requests up to its limit for tests to read.
TEST_F(DemoCloud, KeepsNoRequestsWhileAScriptedServerKeepsTheNewest) {
  signIn();
  runTask(client.verifyOtpLogin(session.baseUrl, device, QString::fromStdString(options.mobile),
                                QString::fromStdString(options.otp), QStringLiteral("login")));
  EXPECT_TRUE(server.requests().empty());

  devcloud::DevCloudServer scripted;
  ASSERT_GT(scripted.start(), 0);
  scripted.keepRequests(2);
  scripted.script("POST", "/api/auth/logout", devcloud::dataReply("{}"));
  session.baseUrl = QString::fromStdString(scripted.baseUrl());
  for (const char* cookie : {"sid=1", "sid=2", "sid=3"}) {
    session.authCookie = QString::fromLatin1(cookie);
    runTask(client.logout(device, session));
  }
  const std::vector<devcloud::RecordedRequest> kept = scripted.requests();
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0].header("cookie"), "sid=2");
  EXPECT_EQ(kept[1].header("cookie"), "sid=3");
}

}  // namespace
