/*
 * Runs HttpCloudSyncClient against a scripted local server and checks both directions of the
 * account endpoints: the exact request that goes out and the values read back from the reply. The
 * table built by endpointCases() feeds three tests, which cover the request, the error texts and
 * the refusal when the cookie is missing. The other tests script single replies with absent, null
 * or wrongly typed fields and check what the client makes of them. A route has to be scripted
 * before runTask turns the event loop, because that is when the request leaves.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <functional>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/values/state_error.h"
#include "dev_cloud_server.h"
#include "support/run_task.h"

namespace {

// googletest builds a new fixture object for each test, so scripted routes and recorded requests
// never pass from one test to the next. Inside a test that loops over the table they do pile up.
class AccountEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // server that did not start. The base URL is read after this check.
    ASSERT_GT(server.start(), 0);
    session.baseUrl = QString::fromStdString(server.baseUrl());
    // Both the flag and the cookie are set because the client refuses a session that lacks either
    // one before it sends a request.
    session.isConnected = true;
    session.authCookie = QStringLiteral("sid=abc");
  }

  // Runs a call, swallowing its state error; the error text, or empty on success.
  QString errorOf(const std::function<void()>& call) {
    // StateError alone is turned into text. An exception of an unrelated type passes through and
    // fails the test instead of looking like an expected message.
    try {
      call();
    } catch (const StateError& error) {
      return error.message();
    }
    return QString();
  }

  // The task is made before the route is scripted; that is fine because nothing goes
  // on the wire until runTask turns the event loop.
  template <class T>
  T answered(const char* method, const char* path, const std::string& dataJson, QCoro::Task<T> task) {
    // dataJson is just the data part of the reply, which is the payload the client ends up
    // reading. The path is given without a query: a script for /api/wallet/transactions also
    // answers the request for /api/wallet/transactions?page=1.
    server.script(method, path, devcloud::dataReply(dataJson));
    // A QCoro task can be moved but not copied, so it has to be handed on with std::move. T
    // follows from the task, which saves callers from naming the result type.
    return runTask(std::move(task));
  }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  // The client is built from *http, so the manager must be declared above it. Members are
  // destroyed in reverse order, which also means the client goes before the manager and the server
  // goes last.
  HttpCloudSyncClient client{*http, nullptr};
  LocalCloudSession session;
};

// One row of the request table. The method and path serve twice: to script the route that answers
// the call, and as the expected values for the recorded request.
struct EndpointCase {
  const char* name;
  // Runs the task to its end and drops the result, since the table tests look at the recorded
  // request and at the StateError the call may throw.
  std::function<void(HttpCloudSyncClient&, const LocalCloudSession&)> call;
  std::string method;
  std::string path;  // as sent, with the query
  std::string body;  // empty: no body at all
  // Expected when a failing reply brings an empty message; a message with text takes its place.
  QString defaultError;
};

// Builds the table anew for each test. Bodies are compared as text, so the order of the keys and
// the absence of spaces are part of what is expected. Two rows may share a route, such as the bare
// and the full staff update, because a test scripts the route again before it runs the next row.
std::vector<EndpointCase> endpointCases() {
  using C = HttpCloudSyncClient;
  using S = LocalCloudSession;
  // Three fields are set away from their defaults and the rest are left alone, so the expected
  // body also pins down the defaults, for example the timezone. The unset quietHoursEnd is written
  // as null and not left out. The row's lambda captures this object by value because it runs after
  // this function has returned.
  CloudNotificationPreferences preferences;
  preferences.quietHoursEnabled = true;
  preferences.quietHoursStart = QStringLiteral("22:00");
  preferences.systemEnabled = false;
  // Absent optional arguments are left out of the body: updateStaffMember with two std::nullopt
  // sends just the userId, while passing false for the active flag does send "isActive":false.
  // Some paths carry two operations told apart by the method, POST to load and PATCH to change.
  return {
      {"fetchNotifications", [](C& c, const S& s) { runTask(c.fetchNotifications(s)); }, "POST",
       "/api/pos/notifications", R"({"limit":50})", "Unable to load notifications."},
      {"markNotificationRead", [](C& c, const S& s) { runTask(c.markNotificationRead(true, "n1", s)); },
       "PATCH", "/api/pos/notifications", R"({"notificationId":"n1","dismissed":true})",
       "Unable to update notification receipt."},
      {"fetchNotificationPreferences", [](C& c, const S& s) { runTask(c.fetchNotificationPreferences(s)); },
       "POST", "/api/pos/notification-preferences", "{}", "Unable to load notification preferences."},
      {"saveNotificationPreferences",
       [preferences](C& c, const S& s) { runTask(c.saveNotificationPreferences(preferences, s)); }, "PATCH",
       "/api/pos/notification-preferences",
       R"({"lowStockEnabled":true,"syncFailedEnabled":true,"backupFailedEnabled":true,"announcementEnabled":true,)"
       R"("updateAvailableEnabled":true,"systemEnabled":false,"quietHoursEnabled":true,"quietHoursStart":"22:00",)"
       R"("quietHoursEnd":null,"timezone":"Asia/Kolkata","criticalBypassQuietHours":true})",
       "Unable to save notification preferences."},
      {"fetchStaffMembers", [](C& c, const S& s) { runTask(c.fetchStaffMembers(s)); }, "POST",
       "/api/staff/list", "{}", "Unable to load staff members."},
      {"updateStaffMemberBare",
       [](C& c, const S& s) { runTask(c.updateStaffMember("u1", std::nullopt, std::nullopt, s)); }, "PATCH",
       "/api/staff/update", R"({"userId":"u1"})", "Unable to update staff member."},
      {"updateStaffMemberFull",
       [](C& c, const S& s) { runTask(c.updateStaffMember("u1", "manager", false, s)); }, "PATCH",
       "/api/staff/update", R"({"userId":"u1","role":"manager","isActive":false})",
       "Unable to update staff member."},
      {"inviteStaffMember",
       [](C& c, const S& s) {
         // Name, phone and email are trimmed, so " Asha " goes out as "Asha", but the password
         // keeps its spaces: " pw " arrives as " pw ". Trimming it as well would change the secret
         // the person typed.
         runTask(c.inviteStaffMember(" Asha ", " 98 ", " a@b.in ", "cashier", " pw ", s));
       },
       "POST", "/api/staff/invite",
       R"({"full_name":"Asha","phone":"98","email":"a@b.in","role":"cashier","password":" pw "})",
       "Unable to invite staff member."},
      {"fetchBusinessDevices", [](C& c, const S& s) { runTask(c.fetchBusinessDevices(s)); }, "POST",
       "/api/settings/devices", "{}", "Unable to load active devices."},
      {"revokeBusinessDevice", [](C& c, const S& s) { runTask(c.revokeBusinessDevice("d1", s)); }, "PATCH",
       "/api/settings/devices", R"({"deviceRecordId":"d1"})", "Unable to remove device access."},
      {"startBusinessDeviceTransfer",
       [](C& c, const S& s) { runTask(c.startBusinessDeviceTransfer("d1", s)); }, "PATCH",
       "/api/settings/devices", R"({"deviceRecordId":"d1","action":"start_transfer"})",
       "Unable to start device transfer."},
      {"updateAccountProfileFull",
       [](C& c, const S& s) {
         // The arguments come as email, name, password, phone, while the body is ordered name,
         // phone, email, password. The two rows after this one show that a field which is blank
         // after trimming is dropped: " ", "" and a tab leave nothing but the password, and with
         // an empty password too the body is "{}".
         runTask(c.updateAccountProfile(" e@x.in ", " Ravi ", QString(" secret "), " 99 ", s));
       },
       "PATCH", "/api/settings/profile",
       R"({"full_name":"Ravi","phone":"99","email":"e@x.in","password":" secret "})",
       "Unable to save account security settings."},
      {"updateAccountProfilePasswordOnly",
       [](C& c, const S& s) { runTask(c.updateAccountProfile(" ", "", QString("pw"), "\t", s)); }, "PATCH",
       "/api/settings/profile", R"({"password":"pw"})", "Unable to save account security settings."},
      {"updateAccountProfileBlank",
       [](C& c, const S& s) { runTask(c.updateAccountProfile("", " ", QString(), "", s)); }, "PATCH",
       "/api/settings/profile", "{}", "Unable to save account security settings."},
      {"fetchBusinessActivity", [](C& c, const S& s) { runTask(c.fetchBusinessActivity(s)); }, "POST",
       "/api/settings/activity", R"({"limit":8})", "Unable to load recent activity."},
      {"fetchAccountDeletionStatus", [](C& c, const S& s) { runTask(c.fetchAccountDeletionStatus(s)); },
       "POST", "/api/account/deletion-status", "{}", "Unable to load account deletion status."},
      {"requestAccountDeletion",
       [](C& c, const S& s) { runTask(c.requestAccountDeletion(" DELETE ", QString(" closing "), s)); },
       "POST", "/api/account/delete-request", R"({"confirmationText":"DELETE","reason":"closing"})",
       "Unable to request account deletion."},
      {"requestAccountDeletionBlankReason",
       [](C& c, const S& s) { runTask(c.requestAccountDeletion("DELETE", QString("  "), s)); }, "POST",
       "/api/account/delete-request", R"({"confirmationText":"DELETE"})",
       "Unable to request account deletion."},
      {"cancelAccountDeletion", [](C& c, const S& s) { runTask(c.cancelAccountDeletion(s)); }, "POST",
       "/api/account/cancel-delete-request", "{}", "Unable to cancel account deletion."},
      {"fetchReferralSummary", [](C& c, const S& s) { runTask(c.fetchReferralSummary(s)); }, "GET",
       "/api/referrals/summary", "", "Unable to load referral summary."},
      {"fetchReferralHistory", [](C& c, const S& s) { runTask(c.fetchReferralHistory(s)); }, "GET",
       "/api/referrals/history?page=1", "", "Unable to load referral history."},
      {"fetchWalletSummary", [](C& c, const S& s) { runTask(c.fetchWalletSummary(s)); }, "GET",
       "/api/wallet/summary", "", "Unable to load wallet summary."},
      {"fetchWalletTransactions", [](C& c, const S& s) { runTask(c.fetchWalletTransactions(s)); }, "GET",
       "/api/wallet/transactions?page=1", "", "Unable to load wallet transactions."},
  };
}

// Scripts are registered without the query, while the recorded path keeps it.
// "/api/referrals/history?page=1" gives "/api/referrals/history"; with no question mark find
// returns npos and substr yields the whole path.
std::string routeOf(const std::string& path) { return path.substr(0, path.find('?')); }

TEST_F(AccountEndpoints, EveryCallSendsItsExactRequest) {
  for (const EndpointCase& c : endpointCases()) {
    // Adds the row's name to any failure message below, as all rows share the same source lines.
    SCOPED_TRACE(c.name);
    // The rows share one server. Without this the count below would include the requests of
    // earlier rows, and requests[0] would still be the first row's.
    server.clearRequests();
    server.script(c.method, routeOf(c.path), devcloud::dataReply("{}"));
    // An empty object is enough of a reply for every row: missing fields must be read as defaults
    // and must not raise an error.
    EXPECT_EQ(errorOf([&] { c.call(client, session); }), QString());
    const auto requests = server.requests();
    // Exactly one request per call, so a hidden retry would show up here. It is an ASSERT because
    // the next lines index requests[0]; a failure ends the whole test, not just this row.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].path, c.path);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(requests[0].header("cookie"), "sid=abc");
    // The content type goes with the presence of a body. "{}" counts as a body and needs the
    // header, while the GET rows send neither.
    EXPECT_EQ(requests[0].hasHeader("content-type"), !c.body.empty());
  }
}

TEST_F(AccountEndpoints, FailureStatusGivesTheMessageOrTheDefaultText) {
  for (const EndpointCase& c : endpointCases()) {
    SCOPED_TRACE(c.name);
    // The empty message forces the fallback text of the operation. Scripting the same route again
    // a few lines on has to replace this reply, or the second call would see the 500 once more.
    server.script(c.method, routeOf(c.path), devcloud::messageReply(500, ""));
    EXPECT_EQ(errorOf([&] { c.call(client, session); }), c.defaultError);
    // With a message in the reply the server's own words must reach the caller unchanged,
    // whichever operation was called.
    server.script(c.method, routeOf(c.path), devcloud::messageReply(403, "Only owners can do this."));
    EXPECT_EQ(errorOf([&] { c.call(client, session); }), QStringLiteral("Only owners can do this."));
  }
}

TEST_F(AccountEndpoints, EveryCallNeedsAConnectedSessionWithACookie) {
  // isConnected stays true in this copy, so the missing cookie alone must cause the refusal.
  LocalCloudSession blank = session;
  blank.authCookie.clear();
  for (const EndpointCase& c : endpointCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { c.call(client, blank); }), QStringLiteral("Cloud sync is not connected."));
  }
  // Checked once after the loop: a single request from any row would leave an entry here, so an
  // empty list shows that the refusal comes before anything is sent.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountEndpoints, EmptyRepliesGiveTheDefaults) {
  // The data is a list where an object is expected. It is treated as an empty object, so the
  // result must equal default preferences.
  server.script("POST", "/api/pos/notification-preferences", devcloud::dataReply("[]"));
  const CloudNotificationPreferences preferences = runTask(client.fetchNotificationPreferences(session));
  EXPECT_EQ(preferences, CloudNotificationPreferences());
  // The comparison above would still hold if a default changed on both sides, so the important
  // defaults are also spelled out by value.
  EXPECT_TRUE(preferences.lowStockEnabled && preferences.criticalBypassQuietHours);
  EXPECT_FALSE(preferences.quietHoursEnabled);
  EXPECT_EQ(preferences.timezone, QStringLiteral("Asia/Kolkata"));

  const CloudAccountDeletionState deletion =
      answered("POST", "/api/account/deletion-status", "{}", client.fetchAccountDeletionStatus(session));
  // A reply that says nothing about deletion is read as an active account with no date.
  EXPECT_EQ(deletion.status, QStringLiteral("active"));
  EXPECT_EQ(deletion.scheduledAt, std::nullopt);

  const CloudWalletSummary wallet =
      answered("GET", "/api/wallet/summary", "{}", client.fetchWalletSummary(session));
  EXPECT_FALSE(wallet.isEnabled);
  EXPECT_EQ(wallet.availableBalance, 0);
  EXPECT_EQ(wallet.payoutLockReason, std::nullopt);
  // "staff" holds an object instead of a list, which gives an empty list and no error.
  EXPECT_TRUE(
      answered("POST", "/api/staff/list", R"({"staff":{}})", client.fetchStaffMembers(session)).isEmpty());
}

TEST_F(AccountEndpoints, NotificationsAndPreferencesReadLeniently) {
  const CloudNotificationResult result = answered(
      "POST", "/api/pos/notifications",
      R"({"notifications":[{"id":"n1","title":"Low stock","actionHref":"","dedupeKey":"d",)"
      R"("metadata":[1],"createdAt":"2025-01-01T00:00:00Z","dismissedAt":"yesterday","extra":1},3]})",
      client.fetchNotifications(session));
  // The reply lists two elements, but the bare 3 is not an object and is skipped, leaving one.
  ASSERT_EQ(result.notifications.size(), 1);
  const CloudNotificationItem& item = result.notifications[0];
  // Type and severity are missing from the reply and get their defaults.
  EXPECT_EQ(item.type, QStringLiteral("system"));
  EXPECT_EQ(item.severity, QStringLiteral("info"));
  // An empty string in an optional text field counts as absent, so callers need not test for both.
  EXPECT_EQ(item.actionHref, std::nullopt);
  EXPECT_EQ(item.dedupeKey, QStringLiteral("d"));
  // A list is not valid metadata and is replaced by an empty object, so readers of the field can
  // rely on its shape.
  EXPECT_EQ(item.metadata, Json::object());
  EXPECT_EQ(item.createdAt, DateTime::utc(2025, 1, 1));
  // Text that is no date leaves an optional date unset, so this item does not count as dismissed.
  EXPECT_EQ(item.dismissedAt, std::nullopt);

  // The result comes from the reply and not from the preferences that were sent: defaults go out
  // here, yet several flags come back changed.
  const CloudNotificationPreferences saved = answered(
      "PATCH", "/api/pos/notification-preferences",
      R"({"lowStockEnabled":null,"syncFailedEnabled":"TRUE","backupFailedEnabled":1,"quietHoursEnabled":"true",)"
      R"("quietHoursStart":"","quietHoursEnd":"07:00","timezone":5})",
      client.saveNotificationPreferences(CloudNotificationPreferences(), session));
  // These flags default to on only if the key is missing. A null is present and reads as off,
  // "TRUE" reads as on, the number 1 reads as off, and the absent announcementEnabled stays on.
  EXPECT_FALSE(saved.lowStockEnabled);
  EXPECT_TRUE(saved.syncFailedEnabled);
  EXPECT_FALSE(saved.backupFailedEnabled);
  EXPECT_TRUE(saved.announcementEnabled);
  EXPECT_TRUE(saved.quietHoursEnabled);
  EXPECT_EQ(saved.quietHoursStart, std::nullopt);
  EXPECT_EQ(saved.quietHoursEnd, QStringLiteral("07:00"));
  // A number is not usable as a timezone, so the default is kept.
  EXPECT_EQ(saved.timezone, QStringLiteral("Asia/Kolkata"));
}

TEST_F(AccountEndpoints, StaffDevicesAndActivityReadLeniently) {
  // Names and active flags may arrive in two spellings. The underscore form wins if it is usable:
  // the first member is Asha and inactive although fullName and isActive say otherwise. A null
  // is_active or a numeric full_name falls through to the other spelling, which gives an active
  // Ravi and the name Meena.
  const QList<CloudStaffMember> staff = answered(
      "POST", "/api/staff/list",
      R"({"staff":[{"id":"u1","full_name":"Asha","fullName":"Other","is_active":false,"isActive":true,"email":""},)"
      R"({"fullName":"Ravi","is_active":null,"isActive":"true","role":"manager"},{"full_name":7,"fullName":"Meena"}]})",
      client.fetchStaffMembers(session));
  ASSERT_EQ(staff.size(), 3);
  EXPECT_EQ(staff[0].fullName, QStringLiteral("Asha"));
  EXPECT_FALSE(staff[0].isActive);
  EXPECT_EQ(staff[0].email, std::nullopt);
  EXPECT_EQ(staff[0].role, QStringLiteral("cashier"));
  EXPECT_EQ(staff[1].fullName, QStringLiteral("Ravi"));
  EXPECT_TRUE(staff[1].isActive);
  EXPECT_EQ(staff[1].role, QStringLiteral("manager"));
  EXPECT_EQ(staff[2].fullName, QStringLiteral("Meena"));
  // Neither spelling of the flag is present here, and the member counts as inactive, unlike the
  // notification flags that default to on.
  EXPECT_FALSE(staff[2].isActive);

  const CloudStaffInviteResult invite =
      answered("POST", "/api/staff/invite", R"({"user":[],"inviteDelivery":{"mode":"sms"}})",
               client.inviteStaffMember("A", "9", "", "cashier", "pw", session));
  // "user" is a list, so the member is read as if from an empty object: default role, empty name.
  // The delivery mode is read separately and survives.
  EXPECT_EQ(invite.member.role, QStringLiteral("cashier"));
  EXPECT_EQ(invite.member.fullName, QString());
  EXPECT_EQ(invite.deliveryMode, QStringLiteral("sms"));

  const QList<CloudBusinessDevice> devices = answered(
      "POST", "/api/settings/devices", R"({"devices":[{"id":"d1","canRemove":"True","title":null}]})",
      client.fetchBusinessDevices(session));
  ASSERT_EQ(devices.size(), 1);
  const CloudBusinessDevice& d = devices[0];
  // Comparing all the texts as one list shows every wrong default in a single failure. The null
  // title is treated like the missing labels.
  EXPECT_EQ(QStringList({d.title, d.counterLabel, d.signedInAs, d.roleLabel, d.platformLabel, d.state,
                         d.stateLabel, d.lastActiveLabel}),
            QStringList({"Shop device", "Counter", "Staff member", "Staff", "Shop device", "away", "Away",
                         "Not used yet"}));
  EXPECT_TRUE(d.canRemove);
  // A permission the reply does not mention is not granted.
  EXPECT_FALSE(d.canTransfer);

  const QList<CloudBusinessActivityItem> activity =
      answered("POST", "/api/settings/activity", R"({"activities":[{"title":"Sale"}]})",
               client.fetchBusinessActivity(session));
  ASSERT_EQ(activity.size(), 1);
  EXPECT_EQ(activity[0].actorName, QStringLiteral("Storvella"));

  const CloudAccountProfileUpdateResult update =
      answered("PATCH", "/api/settings/profile", R"({"emailVerificationSent":true,"passwordUpdated":"yes"})",
               client.updateAccountProfile("", "", QString("pw"), "", session));
  EXPECT_TRUE(update.emailVerificationSent);
  // "yes" is not accepted as true; of the texts tried in these tests, just the word true counts,
  // in any letter case.
  EXPECT_FALSE(update.passwordUpdated);

  const CloudAccountDeletionState deletion =
      answered("POST", "/api/account/delete-request",
               R"({"accountDeletion":{"status":"scheduled","scheduledAt":"2025-04-01T00:00:00Z"}})",
               client.requestAccountDeletion("DELETE", std::nullopt, session));
  EXPECT_EQ(deletion.status, QStringLiteral("scheduled"));
  EXPECT_EQ(deletion.scheduledAt, DateTime::utc(2025, 4, 1));
}

TEST_F(AccountEndpoints, ReferralAndWalletReadLeniently) {
  // Three shapes that all mean no campaign: an empty object, a text and null. The fragment is
  // spliced in as the last value of the summary, and the "}}" after it closes both objects.
  for (const char* campaign : {R"({})", R"("none")", R"(null)"}) {
    const CloudReferralSummary summary =
        answered("GET", "/api/referrals/summary",
                 std::string(R"({"summary":{"referralCode":"R1","isEnabled":true,"totalReferrals":"3",)"
                             R"("totalPotentialReward":"150.5","activeCampaign":)") +
                     campaign + "}}",
                 client.fetchReferralSummary(session));
    EXPECT_EQ(summary.activeCampaign.has_value(), false) << campaign;
    // Numbers sent as text are still read: "3" gives 3 and "150.5" gives 150.5.
    EXPECT_EQ(summary.totalReferrals, 3);
    EXPECT_DOUBLE_EQ(summary.totalPotentialReward, 150.5);
  }
  const CloudReferralSummary withCampaign = answered(
      "GET", "/api/referrals/summary", R"({"summary":{"activeCampaign":{"name":"Diwali","description":""}}})",
      client.fetchReferralSummary(session));
  ASSERT_TRUE(withCampaign.activeCampaign);
  EXPECT_EQ(withCampaign.activeCampaign->name, QStringLiteral("Diwali"));
  EXPECT_EQ(withCampaign.activeCampaign->description, std::nullopt);

  const CloudReferralHistoryResult history = answered(
      "GET", "/api/referrals/history",
      R"({"history":{"total":"2","items":[{"businessName":"B","city":"","state":"MH","rewardAmount":"50",)"
      R"("reviewNotes":null,"createdAt":"bad"},1]}})",
      client.fetchReferralHistory(session));
  // The total is taken from the reply and not counted from the items: it is 2 here although a
  // single item remains once the bare 1 has been skipped.
  EXPECT_EQ(history.total, 2);
  ASSERT_EQ(history.items.size(), 1);
  EXPECT_EQ(history.items[0].city, std::nullopt);
  EXPECT_EQ(history.items[0].state, QStringLiteral("MH"));
  EXPECT_DOUBLE_EQ(history.items[0].rewardAmount, 50);
  // This date is not optional, so an unreadable one becomes the epoch, whereas optional dates are
  // left unset.
  EXPECT_EQ(history.items[0].createdAt, DateTime::epoch());

  const CloudWalletSummary wallet = answered(
      "GET", "/api/wallet/summary",
      R"({"summary":{"isEnabled":true,"availableBalance":"120.75","transactionCount":4.0,"payoutAvailableAt":"x",)"
      R"("isPayoutLocked":"TRUE","payoutLockReason":"KYC pending","payoutDailyCap":500}})",
      client.fetchWalletSummary(session));
  EXPECT_TRUE(wallet.isEnabled);
  EXPECT_DOUBLE_EQ(wallet.availableBalance, 120.75);
  // 4.0 is a floating-point value in JSON, and the integer reader gives 0 for it instead of
  // rounding or converting.
  EXPECT_EQ(wallet.transactionCount, 0);
  EXPECT_EQ(wallet.payoutAvailableAt, std::nullopt);
  EXPECT_TRUE(wallet.isPayoutLocked);
  EXPECT_EQ(wallet.payoutLockReason, QStringLiteral("KYC pending"));
  // The reader for amounts is wider: it takes a whole number such as 500 as well as the text
  // "120.75".
  EXPECT_DOUBLE_EQ(wallet.payoutDailyCap, 500);

  const CloudWalletTransactionsResult transactions = answered(
      "GET", "/api/wallet/transactions",
      R"({"transactions":{"items":[{"transactionType":"referral_bonus","direction":"credit","amount":"25"}]}})",
      client.fetchWalletTransactions(session));
  // No total in the reply means 0, even with one item in the list.
  EXPECT_EQ(transactions.total, 0);
  ASSERT_EQ(transactions.items.size(), 1);
  EXPECT_EQ(transactions.items[0].direction, QStringLiteral("credit"));
  EXPECT_DOUBLE_EQ(transactions.items[0].amount, 25);
}

}  // namespace
