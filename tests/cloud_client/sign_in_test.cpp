/*
 * Runs the client's login, registration, OTP, device-recovery and logout calls against a local
 * HTTP server, then checks the request as it was sent and the result or error text the caller
 * gets. A test first scripts a reply for a method and path, then runs the client's task to its
 * end, then reads the recorded requests. A scripted reply serves repeated calls until the same
 * path is scripted again, so the order of script and call matters. The fixture holds two clients
 * on one network manager, one with a device identity and one without, to show what depends on the
 * proof.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/security/device_identity_service.h"
#include "core/security/in_memory_secure_storage.h"
#include "core/values/state_error.h"
#include "demo_account.h"
#include "dev_cloud_server.h"
#include "support/fixed_random_source.h"
#include "support/run_task.h"
#include "support/state_error_of.h"

namespace {

using devcloud::Reply;

// A successful reply that also sets cookies. The default holds one because sign-in fails without a
// session cookie, whatever the data says. Its attributes are there to be dropped: "sid=s1; Path=/;
// HttpOnly" must reach the caller as "sid=s1".
Reply sessionReply(const std::string& dataJson,
                   std::vector<std::string> cookies = {"sid=s1; Path=/; HttpOnly"}) {
  Reply reply = devcloud::dataReply(dataJson);
  reply.setCookies = std::move(cookies);
  return reply;
}

Json bodyOf(const devcloud::RecordedRequest& request) { return Json::parse(request.body); }

// Keys in the order the object holds them. The expected lists are not alphabetical (deviceId comes
// before counterCode), so these checks also pin the order in which the client writes its fields.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
  return keys;
}

// Members are built in the order declared and destroyed in reverse, and later ones refer to
// earlier ones: store uses storage, identity uses store and random, and both clients use http.
// Keep that order when adding a member.
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start. The base address is read only after the start.
    ASSERT_GT(server.start(), 0);
    base = QString::fromStdString(server.baseUrl());
    device.deviceId = QStringLiteral("device-0123456789abcdef0123456789abcdef");
    device.counterCode = QStringLiteral("A1");
  }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  InMemorySecureStorage storage;
  SecureSessionStore store{storage};
  FixedRandomSource random;
  DeviceIdentityService identity{store, random};
  HttpCloudSyncClient client{*http, &identity};
  // The null identity is a supported setup: login then goes out without proof fields, while device
  // recovery refuses to run.
  HttpCloudSyncClient clientWithoutIdentity{*http, nullptr};
  QString base;
  LocalDeviceProfile device;
};

TEST_F(SignIn, LoginBodyWithAndWithoutADevice) {
  // The reply names no role on purpose, so that the login fallback shows below. The same scripted
  // reply answers both calls.
  server.script("POST", "/api/auth/login", sessionReply(R"({"userId":"u1","tenantId":"t1"})"));
  runTask(
      client.login(base, std::nullopt, QStringLiteral("  owner@shop.in "), QStringLiteral(" pass word ")));
  const CloudLoginResult result =
      runTask(client.login(base, device, QStringLiteral("owner@shop.in"), QStringLiteral("pw")));
  // Login falls back to the lesser role "cashier"; registration, tested further down, falls back
  // to "owner".
  EXPECT_EQ(result.role, QStringLiteral("cashier"));
  EXPECT_EQ(result.authCookie, QStringLiteral("sid=s1"));
  EXPECT_EQ(result.userId, QStringLiteral("u1"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The whole body is compared, which proves three things: the email is trimmed, the password
  // keeps its outer spaces, and without a device there is no posDevice key at all.
  EXPECT_EQ(requests[0].body, R"({"email":"owner@shop.in","password":" pass word "})");
  EXPECT_FALSE(requests[0].hasHeader("cookie"));
  const Json block = bodyOf(requests[1])["posDevice"];
  EXPECT_EQ(keysOf(block), QStringList({"deviceId", "counterCode", "deviceName", "platform", "appVersion",
                                        "fingerprintHash", "fingerprintVersion", "deviceKeyProof"}));
  EXPECT_EQ(block["deviceName"], "Counter A1");
  EXPECT_EQ(block["platform"], "windows-desktop");
  EXPECT_EQ(block["appVersion"], "1.0.14+15");
  EXPECT_EQ(block["fingerprintVersion"], 1);
  // The proof is built a second time and must equal the one already sent, so it has to be
  // repeatable for the same stored secret, counter code and device id.
  const DeviceIdentityProof proof = runTask(identity.buildProof(device.counterCode, device.deviceId));
  EXPECT_EQ(block["fingerprintHash"], proof.fingerprintHash.toStdString());
  EXPECT_EQ(block["deviceKeyProof"], proof.deviceKeyProof.toStdString());
}

// Five of the eight device fields remain. The three proof fields are left out altogether, not sent
// as null or empty, and the login still succeeds.
TEST_F(SignIn, LoginWithoutAnIdentityServiceLeavesTheProofOut) {
  server.script("POST", "/api/auth/login", sessionReply("{}"));
  runTask(clientWithoutIdentity.login(base, device, QStringLiteral("a@b.in"), QStringLiteral("pw")));
  EXPECT_EQ(keysOf(bodyOf(server.requests()[0])["posDevice"]),
            QStringList({"deviceId", "counterCode", "deviceName", "platform", "appVersion"}));
}

TEST_F(SignIn, SessionReplyFields) {
  // Two traps in one reply. The expiry appears twice, and the one inside posDevice (2026) must win
  // over the top-level one (2030). The second cookie's Expires date contains a comma, so cookies
  // split at commas would come out broken; the expected header is "sid=s1; csrf=c2".
  server.script("POST", "/api/auth/login",
                sessionReply(R"({"role":"manager","offlineAuthExpiresAt":"2030-01-01T00:00:00Z",
                                 "posDevice":{"offlineAuthExpiresAt":"2026-12-31T18:30:00.000Z"},
                                 "businessProfile":{"businessName":"Shop","ownerName":"","email":"a@b.in"}})",
                             {"sid=s1; Path=/", "csrf=c2; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/"}));
  const CloudLoginResult result =
      runTask(client.login(base, device, QStringLiteral("a@b.in"), QStringLiteral("pw")));
  EXPECT_EQ(result.role, QStringLiteral("manager"));
  EXPECT_EQ(result.authCookie, QStringLiteral("sid=s1; csrf=c2"));
  EXPECT_EQ(result.offlineAuthExpiresAt, DateTime::utc(2026, 12, 31, 18, 30));
  EXPECT_FALSE(result.businessProfile.has_value());  // no owner name

  server.script("POST", "/api/auth/register",
                sessionReply(R"({"businessProfile":{"businessName":"Shop","ownerName":"Ravi","email":"a@b.in",
                                 "phone":7,"city":"","state":"MH"}})"));
  // The padded shop name is trimmed but the padded password is not, and the client itself repeats
  // the password as confirm_password.
  const CloudLoginResult registered = runTask(client.registerOwnerAccount(
      base, QStringLiteral(" Shop "), QStringLiteral("Ravi"), QStringLiteral("98"), QStringLiteral("Pune"),
      QStringLiteral("MH"), QStringLiteral("a@b.in"), QStringLiteral(" secret ")));
  EXPECT_EQ(registered.role, QStringLiteral("owner"));
  ASSERT_TRUE(registered.businessProfile.has_value());
  // Optional profile fields differ in how they read as absent: a phone that is a number becomes an
  // empty string, while an empty city becomes no value.
  EXPECT_EQ(registered.businessProfile->phone, QString());
  EXPECT_EQ(registered.businessProfile->city, std::nullopt);
  EXPECT_EQ(registered.businessProfile->state, QStringLiteral("MH"));
  EXPECT_EQ(server.requests().back().body,
            R"({"business_name":"Shop","owner_name":"Ravi","phone":"98","city":"Pune","state":"MH",)"
            R"("email":"a@b.in","password":" secret ","confirm_password":" secret "})");
}

TEST_F(SignIn, MissingCookieAndFailureTexts) {
  // A complete, successful reply still fails when no cookie comes with it, since later calls could
  // not be authenticated.
  server.script("POST", "/api/auth/login",
                devcloud::dataReply(R"({"userId":"u1","tenantId":"t1","role":"owner"})"));
  EXPECT_EQ(stateErrorOf(client.login(base, device, QStringLiteral("a"), QStringLiteral("b"))),
            QStringLiteral("Cloud session cookie was not returned."));
  // Registration has its own text for the missing cookie: the account already exists by then, so
  // the user is told to sign in and not to register again.
  server.script("POST", "/api/auth/register", devcloud::dataReply("{}"));
  EXPECT_EQ(stateErrorOf(client.registerOwnerAccount(base, "S", "O", "P", "C", "St", "e", "p")),
            QStringLiteral(
                "Account was created, but the secure login session was not returned. Please sign in once."));
  // An empty server message gives way to the fallback text of the call that failed; a message with
  // content, as in the 429 reply below, is shown unchanged.
  server.script("POST", "/api/auth/otp/verify", devcloud::messageReply(400, ""));
  EXPECT_EQ(stateErrorOf(client.verifyOtpLogin(base, device, "98", "1", "login")),
            QStringLiteral("OTP verification failed."));
  server.script("POST", "/api/auth/otp/start", devcloud::messageReply(429, "Too many OTP requests."));
  EXPECT_EQ(stateErrorOf(client.startOtpLogin(base, device, "98")), QStringLiteral("Too many OTP requests."));
  server.script("POST", "/api/auth/device-recovery", devcloud::messageReply(500, ""));
  EXPECT_EQ(stateErrorOf(client.startDeviceRecovery(base, "r1")),
            QStringLiteral("Unable to send owner OTP."));
}

TEST_F(SignIn, RecoveryRequiredOnlyWithARecoveryId) {
  const std::string body =
      R"({"message":"Verify","error":"DEVICE_RECOVERY_REQUIRED","details":{"recoveryId":"rec-9","maskedOwnerMobile":"******3210"}})";
  // The error code together with a non-empty recoveryId raises a separate exception type, which
  // carries what the recovery step needs.
  server.script("POST", "/api/auth/login", Reply{403, "application/json", body, {}});
  try {
    runTask(client.login(base, device, QStringLiteral("a"), QStringLiteral("b")));
    FAIL() << "expected recovery";
  } catch (const CloudDeviceRecoveryRequired& required) {
    EXPECT_EQ(required.recoveryId(), QStringLiteral("rec-9"));
    EXPECT_EQ(required.maskedOwnerMobile(), QStringLiteral("******3210"));
    EXPECT_EQ(required.toString(), QStringLiteral("Device Verification Required"));
  }
  // With an empty recoveryId there is nothing to recover with, so the same code ends as a plain
  // login failure. The reply has no message, hence the fallback text.
  server.script("POST", "/api/auth/login",
                Reply{403,
                      "application/json",
                      R"({"error":"DEVICE_RECOVERY_REQUIRED","details":{"recoveryId":""}})",
                      {}});
  EXPECT_EQ(stateErrorOf(client.login(base, device, "a", "b")), QStringLiteral("Cloud login failed."));
  // Other calls treat the signal as an ordinary failure.
  server.script("POST", "/api/auth/device-recovery", Reply{403, "application/json", body, {}});
  EXPECT_EQ(stateErrorOf(client.recoverLostDevice(base, device, "123456", "owner_mobile_recovery", "rec-9")),
            QStringLiteral("Verify"));
}

TEST_F(SignIn, OtpAndRecoveryBodies) {
  server.script("POST", "/api/auth/otp/start", devcloud::dataReply(R"({"maskedMobile":"******3210"})"));
  const CloudOtpStartResult started =
      runTask(client.startOtpLogin(base, device, QStringLiteral(" 9876543210 ")));
  EXPECT_EQ(started.maskedMobile, QStringLiteral("******3210"));
  // The reply gives no resend time, which reads as the epoch and not as an error.
  EXPECT_EQ(started.resendAvailableAt, DateTime::epoch());
  const Json startBody = bodyOf(server.requests().back());
  // Starting an OTP login sends only the fingerprint hash, not the whole posDevice block.
  EXPECT_EQ(keysOf(startBody), QStringList({"mobile", "purpose", "deviceFingerprintHash"}));
  EXPECT_EQ(startBody["mobile"], "9876543210");

  server.script("POST", "/api/auth/device-recovery", sessionReply("{}"));
  // The OTP is trimmed, and the blank fourth argument leaves no key of its own in the body.
  runTask(client.recoverLostDevice(base, device, QStringLiteral(" 123456 "), QStringLiteral("  "),
                                   QStringLiteral("rec-9")));
  const Json recoverBody = bodyOf(server.requests().back());
  EXPECT_EQ(keysOf(recoverBody), QStringList({"action", "recoveryId", "otp", "posDevice"}));
  EXPECT_EQ(recoverBody["otp"], "123456");
  // Eight fields means the proof is included, as in a login with an identity.
  EXPECT_EQ(recoverBody["posDevice"].size(), 8u);

  // Emptying the record first lets the check below speak for the refused call alone. Unlike login,
  // recovery cannot do without a proof, so it must fail before anything is sent.
  server.clearRequests();
  EXPECT_EQ(stateErrorOf(clientWithoutIdentity.recoverLostDevice(base, device, "1", "r", "rec")),
            QStringLiteral("Secure device identity is not available."));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignIn, LogoutRules) {
  LocalCloudSession session;
  session.baseUrl = base;
  runTask(client.logout(device, session));  // not connected: nothing sent
  EXPECT_TRUE(server.requests().empty());

  session.isConnected = true;
  session.authCookie = QStringLiteral("sid=s1");
  // A 405 counts as a finished logout: the call must return without throwing.
  server.script("POST", "/api/auth/logout", devcloud::messageReply(405, "Method not allowed"));
  runTask(client.logout(device, session));
  EXPECT_EQ(server.requests().back().body, R"({"deviceId":"device-0123456789abcdef0123456789abcdef"})");
  EXPECT_EQ(server.requests().back().header("cookie"), "sid=s1");

  // An HTML error page is reported as a connection problem, while the message reply with the same
  // status 500 below gives the logout's own fallback text.
  server.script("POST", "/api/auth/logout", Reply{500, "text/html", "<html>down</html>", {}});
  EXPECT_EQ(stateErrorOf(client.logout(device, session)), cloud::kUnableToConnect);
  server.script("POST", "/api/auth/logout", devcloud::messageReply(500, ""));
  EXPECT_EQ(stateErrorOf(client.logout(device, session)), QStringLiteral("Cloud logout failed."));
}

TEST_F(SignIn, DemoAccountSignsInAndOut) {
  // A second server, because the fixture's one has no demo account. The base address is passed
  // with each call, so the same client can talk to both.
  devcloud::DevCloudServer demo;
  devcloud::installDemoAccount(demo, {});
  ASSERT_GT(demo.start(), 0);
  const QString demoBase = QString::fromStdString(demo.baseUrl());
  const CloudLoginResult result = runTask(client.login(
      demoBase, device, QStringLiteral("owner@storvella.local"), QStringLiteral("storvella-demo")));
  EXPECT_EQ(result.role, QStringLiteral("owner"));
  // Only the start of the cookie is checked, so the test does not depend on the session value
  // behind it.
  EXPECT_TRUE(result.authCookie.startsWith(QStringLiteral("storvella_sid=")));
  ASSERT_TRUE(result.businessProfile.has_value());
  EXPECT_EQ(stateErrorOf(
                client.login(demoBase, device, QStringLiteral("owner@storvella.local"), QStringLiteral("x"))),
            QStringLiteral("Invalid email or password."));
}

}  // namespace
