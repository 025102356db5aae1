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
