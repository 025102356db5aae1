/*
 * Pins what the sync calls put on the wire and how they read replies, for push, pull and
 * reconcile. Each test scripts a reply on a local server, runs a client call to its end and
 * compares the recorded body or the parsed result. A fixed clock makes the time stamps
 * predictable, so whole bodies can be compared as text. Most body checks use the client without an
 * identity, whose requests carry no proof fields. Reply checks feed in wrong types and missing
 * fields, which must turn into defaults and not errors.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/device_identity_service.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/values/state_error.h"
#include "dev_cloud_server.h"
#include "support/fixed_random_source.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

// The clients refer to http, identity and clock, and identity refers to store and random, so these
// must stay declared ahead of their users. The session starts out connected and with a cookie; the
// refusal test takes these away one at a time.
class SyncWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server.start(), 0);
    // The two extra slashes are deliberate: the recorded path must still be "/api/pos/sync/push",
    // so the client has to remove trailing slashes before it appends a path.
    session.baseUrl = QString::fromStdString(server.baseUrl()) + QStringLiteral("//");
    session.isConnected = true;
    session.authCookie = QStringLiteral("sid=abc");
    device.deviceId = QStringLiteral("device-1");
    device.counterCode = QStringLiteral("B2");
  }

  // Needs at least one recorded request; calling back() on an empty list is undefined.
  Json lastBody() const { return Json::parse(server.requests().back().body); }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  InMemorySecureStorage storage;
  SecureSessionStore store{storage};
  FixedRandomSource random;
  DeviceIdentityService identity{store, random};
  // The expected UTC times hold only where local time is 5:30 ahead of UTC: 14:45:02 minus 5:30
  // gives 09:15:02. The last argument counts microseconds, so 123000 is written as .123.
  FixedClock clock{DateTime::local(2025, 3, 1, 14, 45, 2, 123000)};  // 09:15:02.123Z
  HttpCloudSyncClient client{*http, &identity, clock};
  HttpCloudSyncClient bareClient{*http, nullptr, clock};
  LocalCloudSession session;
  LocalDeviceProfile device;
};

TEST_F(SyncWire, PushBodyIsExact) {
  server.script("POST", "/api/pos/sync/push", devcloud::dataReply("{}"));
  // The 7 is in microseconds and must survive: 05:30 local becomes 00:00:00.000007Z with six
  // digits, while a time in whole milliseconds is written with three.
  CloudSyncPushItem item{QStringLiteral("inv-1"), QStringLiteral("create_invoice"), QStringLiteral("key-1"),
                         Json{{"total", 12.5}, {"lines", Json::array()}},
                         DateTime::local(2025, 3, 1, 5, 30, 0, 7)};
  runTask(bareClient.pushPending(device, {item}, session));
  const auto request = server.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/pos/sync/push");
  EXPECT_EQ(request.header("cookie"), "sid=abc");
  // Compared as text, so key order and number format count too. A change in either breaks this
  // test even if the JSON means the same.
  EXPECT_EQ(request.body,
            R"({"deviceId":"device-1","counterCode":"B2","clientSentAt":"2025-03-01T09:15:02.123Z","items":[)"
            R"({"localId":"inv-1","operationType":"create_invoice","idempotencyKey":"key-1",)"
            R"("payload":{"total":12.5,"lines":[]},"createdAt":"2025-03-01T00:00:00.000007Z"}]})");

  // An empty list is still sent, with "items" as an empty array. This client has an identity, so
  // three proof fields join the body.
  runTask(client.pushPending(device, {}, session));
  const Json body = lastBody();
  const DeviceIdentityProof proof = runTask(identity.buildProof(device.counterCode, device.deviceId));
  EXPECT_EQ(body, (Json{{"deviceId", "device-1"},
                        {"counterCode", "B2"},
                        {"fingerprintHash", proof.fingerprintHash.toStdString()},
                        {"fingerprintVersion", 1},
                        {"deviceKeyProof", proof.deviceKeyProof.toStdString()},
                        {"clientSentAt", "2025-03-01T09:15:02.123Z"},
                        {"items", Json::array()}}));
}

TEST_F(SyncWire, PushReplyIsReadLeniently) {
  // Counts may be whole numbers or digits in text, but not fractions in form: "2" reads as 2,
  // while 1.0 reads as 0. In the list, the bare 7 is not an object and is dropped, whereas
  // {"status":5} is kept with defaults, leaving two results.
  server.script("POST", "/api/pos/sync/push",
                devcloud::dataReply(R"({"synced":"2","failed":1.0,"extra":true,"results":[)"
                                    R"({"idempotencyKey":"k1","status":"conflict","message":"Stock low",)"
                                    R"("cloudResult":{"cloudId":"c1"}},7,{"status":5}]})"));
  const CloudSyncPushResult result = runTask(client.pushPending(device, {}, session));
  EXPECT_EQ(result.synced, 2);
  EXPECT_EQ(result.failed, 0);
  ASSERT_EQ(result.results.size(), 2);
  EXPECT_EQ(result.results[0].status, QStringLiteral("conflict"));
  EXPECT_EQ(result.results[0].message, QStringLiteral("Stock low"));
  EXPECT_EQ(result.results[0].cloudResult, (Json{{"cloudId", "c1"}}));
  // A missing key and a status of the wrong type both read as an empty string, so callers must be
  // ready for results that match no pushed item.
  EXPECT_EQ(result.results[1].idempotencyKey, QString());
  EXPECT_EQ(result.results[1].status, QString());
  EXPECT_EQ(result.results[1].cloudResult, Json::object());
}

TEST_F(SyncWire, PullBodyClampsTheLimitAndSendsSinceOnlyWhenKnown) {
  server.script("POST", "/api/pos/sync/pull", devcloud::dataReply("{}"));
  // The limit is forced into 1 to 200: -5 is sent as 1 and 500 as 200, while both bounds pass
  // unchanged.
  const struct {
    int limit;
    int sent;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {100, 100}, {200, 200}, {500, 200}};
  for (const auto& c : cases) {
    runTask(bareClient.pullLatest(device, c.limit, session, std::nullopt));
    // Without a start time the "since" key is absent, not null.
    EXPECT_EQ(server.requests().back().body,
              R"({"deviceId":"device-1","counterCode":"B2","limit":)" + std::to_string(c.sent) + "}")
        << c.limit;
  }
  // Once known, "since" goes before "limit" and is converted to UTC: 05:30 local is sent as
  // midnight.
  runTask(bareClient.pullLatest(device, 100, session, DateTime::local(2025, 3, 1, 5, 30)));
  EXPECT_EQ(server.requests().back().body,
            R"({"deviceId":"device-1","counterCode":"B2","since":"2025-03-01T00:00:00.000Z","limit":100})");
}

TEST_F(SyncWire, PullReplyIsReadLeniently) {
  // One good and one odd form of most fields. The text "skip" between the products must vanish
  // without moving or losing its neighbours, so p2 ends up at index 1. The unknown key "x" is
  // ignored.
  server.script(
      "POST", "/api/pos/sync/pull",
      devcloud::dataReply(R"({"serverTime":"2025-03-01T10:00:00.000Z","products":[)"
                          R"({"id":"p1","name":"Rice","salePrice":"12.50","purchasePrice":10,)"
                          R"("currentStock":null,"barcode":"","version":3.0,"updatedAt":"nope","x":1},)"
                          R"("skip",{"id":"p2","category":"Dal","unit":"kg","barcode":"890","version":"4",)"
                          R"("updatedAt":"2025-02-01T00:00:00Z"}],)"
                          R"("customers":[{"id":"c1","name":"Asha","phone":98,"outstandingBalance":"40.5",)"
                          R"("version":2,"updatedAt":"2025-02-01T00:00:00Z"}],)"
                          R"("mappings":[{"entityType":"product","localId":"l1","cloudId":"p1"},{}]})"));
  const CloudPullResult result = runTask(client.pullLatest(device, 100, session, std::nullopt));
  EXPECT_EQ(result.serverTime, DateTime::utc(2025, 3, 1, 10));
  ASSERT_EQ(result.products.size(), 2);
  const CloudPullProduct& rice = result.products[0];
  // Category and unit are absent from this product and take the defaults "General" and "piece";
  // the second product shows that given values are kept.
  EXPECT_EQ(rice.category, QStringLiteral("General"));
  EXPECT_EQ(rice.unit, QStringLiteral("piece"));
  // Amounts accept a number or numeric text, so "12.50" reads as 12.5, and null reads as 0.
  EXPECT_DOUBLE_EQ(rice.salePrice, 12.5);
  EXPECT_DOUBLE_EQ(rice.purchasePrice, 10);
  EXPECT_DOUBLE_EQ(rice.currentStock, 0);
  EXPECT_EQ(rice.barcode, std::nullopt);
  // Versions follow the same strict rule as the push counts: 3.0 gives 0, but the text "4" on the
  // next product gives 4.
  EXPECT_EQ(rice.version, 0);
  // An unreadable date becomes the epoch and does not reject the product.
  EXPECT_EQ(rice.updatedAt, DateTime::epoch());
  EXPECT_EQ(result.products[1].category, QStringLiteral("Dal"));
  EXPECT_EQ(result.products[1].barcode, QStringLiteral("890"));
  EXPECT_EQ(result.products[1].version, 4);
  EXPECT_EQ(result.products[1].updatedAt, DateTime::utc(2025, 2, 1));
  ASSERT_EQ(result.customers.size(), 1);
  // A phone sent as the number 98 is not turned into text; it reads as empty.
  EXPECT_EQ(result.customers[0].phone, QString());
  EXPECT_DOUBLE_EQ(result.customers[0].outstandingBalance, 40.5);
  EXPECT_EQ(result.customers[0].version, 2);
  // The empty object counts as a mapping with empty fields, so two remain.
  ASSERT_EQ(result.mappings.size(), 2);
  EXPECT_EQ(result.mappings[0].cloudId, QStringLiteral("p1"));
  EXPECT_EQ(result.mappings[1].entityType, QString());

  // Data of the wrong shape, an array where an object belongs, gives an empty result and no
  // exception.
  server.script("POST", "/api/pos/sync/pull", devcloud::dataReply("[]"));
  const CloudPullResult empty = runTask(client.pullLatest(device, 100, session, std::nullopt));
  EXPECT_EQ(empty.serverTime, DateTime::epoch());
  EXPECT_TRUE(empty.products.isEmpty() && empty.customers.isEmpty() && empty.mappings.isEmpty());
}

TEST_F(SyncWire, ReconcileBodyAndReply) {
  // The reply leaves out the status, which then reads as "completed", and 1.5 is no whole number,
  // so stuckCount becomes 0.
  server.script("POST", "/api/pos/sync/reconcile",
                devcloud::dataReply(R"({"conflictCount":"2","stuckCount":1.5})"));
  const CloudReconciliationResult plain = runTask(bareClient.reconcile(device, session));
  EXPECT_EQ(server.requests().back().body, R"({"deviceId":"device-1","counterCode":"B2","repairSafe":true})");
  EXPECT_EQ(plain.status, QStringLiteral("completed"));
  EXPECT_FALSE(plain.needsReview());
  EXPECT_EQ(plain.conflictCount, 2);
  EXPECT_EQ(plain.stuckCount, 0);

  // The status is matched with its exact case: only the lower-case form asks for a review.
  for (const auto& [status, needsReview] :
       {std::pair{"needs_review", true}, std::pair{"NEEDS_REVIEW", false}}) {
    server.script(
        "POST", "/api/pos/sync/reconcile",
        devcloud::dataReply(std::string(R"({"status":")") + status + R"(","negativeStockCount":3})"));
    const CloudReconciliationResult result = runTask(client.reconcile(device, session));
    EXPECT_EQ(result.needsReview(), needsReview) << status;
    EXPECT_EQ(result.negativeStockCount, 3);
  }
}

TEST_F(SyncWire, FailureTexts) {
  server.script("POST", "/api/pos/sync/push", devcloud::messageReply(500, ""));
  // A message that is not text is treated like an empty one, so the pull's own fallback text
  // appears.
  server.script("POST", "/api/pos/sync/pull",
                devcloud::Reply{502, "application/json", R"({"message":7})", {}});
  server.script("POST", "/api/pos/sync/reconcile", devcloud::messageReply(503, ""));
  EXPECT_EQ(stateErrorOf(client.pushPending(device, {}, session)), QStringLiteral("Cloud sync failed."));
  EXPECT_EQ(stateErrorOf(client.pullLatest(device, 10, session, std::nullopt)),
            QStringLiteral("Cloud pull failed."));
  EXPECT_EQ(stateErrorOf(client.reconcile(device, session)), QStringLiteral("Cloud health check failed."));
  // Scripting push again replaces the earlier 500 reply. This message has content, so it takes the
  // place of the fallback.
  server.script("POST", "/api/pos/sync/push", devcloud::messageReply(409, "Tenant is read-only."));
  EXPECT_EQ(stateErrorOf(client.pushPending(device, {}, session)), QStringLiteral("Tenant is read-only."));
}

TEST_F(SyncWire, RefusedWithoutACookieBeforeAProofIsBuilt) {
  // Connected but without a cookie is refused, and further down so is a cookie without the
  // connected flag: a sync call needs both.
  session.authCookie.clear();
  EXPECT_EQ(stateErrorOf(client.pushPending(device, {}, session)),
            QStringLiteral("Cloud sync is not connected."));
  EXPECT_EQ(stateErrorOf(client.pullLatest(device, 10, session, std::nullopt)),
            QStringLiteral("Cloud sync is not connected."));
  session.authCookie = QStringLiteral("sid=abc");
  session.isConnected = false;
  EXPECT_EQ(stateErrorOf(client.reconcile(device, session)), QStringLiteral("Cloud sync is not connected."));
  EXPECT_TRUE(server.requests().empty());
  // The fixture's storage starts empty and a proof would leave a secret in it, so this shows that
  // the session check runs before the proof is built.
  EXPECT_TRUE(storage.entries().isEmpty());  // no device secret was created for a proof
}

}  // namespace
