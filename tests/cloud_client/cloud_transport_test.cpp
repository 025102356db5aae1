/*
 * Tests the cloud transport helpers, first without a network and then over one. The plain tests
 * pass hand-made replies and JSON values straight to the address, judging, cookie and reader
 * functions. The CloudSessionCalls tests send real requests to a scripted local server and look at
 * what arrived. They also separate two kinds of failure: StateError when the session or the
 * server's answer rules the call out, and CloudTransportError when the request cannot be carried
 * out.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <QCoroTask>

#include "core/cloud/cloud_transport.h"
#include "core/values/state_error.h"
#include "dev_cloud_server.h"
#include "support/run_task.h"

namespace {

CloudHttpReply reply(int status, const char* contentType, const char* body, QList<QByteArray> cookies = {}) {
  return CloudHttpReply{status, contentType, body, std::move(cookies)};
}

QString judgeError(const CloudHttpReply& r, const QString& fallback = QStringLiteral("Default failure.")) {
  try {
    cloud::judge(r, fallback);
  } catch (const StateError& error) {
    return error.message();
  }
  // A marker that no real message uses, so a reply that was accepted by mistake cannot pass for an
  // error with an empty text.
  return QStringLiteral("<no error>");
}

TEST(CloudTransport, AddressesTrimTheBaseAndDropEveryTrailingSlash) {
  // Spaces are trimmed before the slashes, otherwise the trailing blanks would hide the "///".
  EXPECT_EQ(cloud::uri(QStringLiteral("  https://cloud.example.invalid///  "),
                       QStringLiteral("/api/pos/sync/pull")),
            QUrl(QStringLiteral("https://cloud.example.invalid/api/pos/sync/pull")));
  // A path in the base address is kept, and "?page=1" must stay a query instead of being escaped
  // into the path.
  EXPECT_EQ(
      cloud::uri(QStringLiteral("http://127.0.0.1:8787/base/"), QStringLiteral("/api/x?page=1")).toString(),
      QStringLiteral("http://127.0.0.1:8787/base/api/x?page=1"));
}

TEST(CloudTransport, JudgingRepliesGivesTheRightTexts) {
  const QString unable = cloud::kUnableToConnect;
  const QString unavailable = cloud::kServiceUnavailable;
  struct Case {
    CloudHttpReply reply;
    QString expected;
  };
  // Rows without usable JSON depend on status and content. A 404 means the service is unavailable,
  // unless the reply is HTML, which is recognised by its content type or by how the body starts
  // after leading spaces; then, as for the 200, 204 and 502 rows, the text is the
  // unable-to-connect one. For JSON failures a non-empty text in "message" wins, and an empty one,
  // a number or a list leads to the fallback.
  const Case cases[] = {
      {reply(204, "", ""), unable},
      {reply(404, "", ""), unavailable},
      {reply(200, "text/html", "<html><body>Login</body></html>"), unable},
      {reply(404, "text/plain", "not here"), unavailable},
      {reply(404, "text/html", "not here"), unable},
      {reply(404, "text/plain", "   <html>oops</html>"), unable},
      {reply(502, "text/plain", "<!DOCTYPE html>"), unable},
      {reply(500, "application/json", R"({"message":""})"), QStringLiteral("Default failure.")},
      {reply(500, "application/json", R"({"message":42})"), QStringLiteral("Default failure.")},
      {reply(500, "application/json", R"({"message":"Tenant suspended."})"),
       QStringLiteral("Tenant suspended.")},
      {reply(401, "application/json", "[1,2]"), QStringLiteral("Default failure.")},
  };
  for (const Case& c : cases) {
    // The rows have no names, so status and body are printed to identify the one that failed.
    EXPECT_EQ(judgeError(c.reply), c.expected) << c.reply.status << " " << c.reply.body.constData();
  }
}

TEST(CloudTransport, SuccessPayloadIsTheDataObjectOrEmpty) {
  EXPECT_EQ(cloud::judge(reply(200, "application/json", "[1]"), {}), Json::object());
  EXPECT_EQ(cloud::judge(reply(200, "application/json", R"({"data":[1]})"), {}), Json::object());
  EXPECT_EQ(cloud::judge(reply(201, "application/json", R"({"data":{"a":1}})"), {}),
            Json::parse(R"({"a":1})"));
  // A Latin-1 body without a charset is decoded as such, UTF-8 JSON as UTF-8.
  EXPECT_EQ(cloud::judge(reply(200, "application/json", "{\"data\":{\"n\":\"\xe2\x82\xb9\"}}"), {})["n"],
            "\u20b9");
  // The byte e9 on its own is not valid UTF-8, so the expected letter can come only from a Latin-1
  // reading.
  EXPECT_EQ(cloud::judge(reply(200, "text/plain", "{\"data\":{\"n\":\"\xe9\"}}"), {})["n"], "\u00e9");
}

TEST(CloudTransport, SessionCookieKeepsOnlyTheNameValuePairs) {
  // The comma inside the Expires date must not be taken for the start of another cookie.
  EXPECT_EQ(cloud::cookieHeader(reply(
                200, "", "",
                {"sid=abc; Path=/; HttpOnly", "csrf=xyz; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/"})),
            QStringLiteral("sid=abc; csrf=xyz"));
  // Several cookies may also arrive in one entry, split by a line break here and by a comma in the
  // next check. "Path=/, b=2" starts a new cookie, while "Wed, 21 Oct" above does not.
  EXPECT_EQ(cloud::cookieHeader(reply(200, "", "", {"sid=abc; Path=/\ncsrf=xyz; Max-Age=60"})),
            QStringLiteral("sid=abc; csrf=xyz"));
  EXPECT_EQ(cloud::cookieHeader(reply(200, "", "", {"a=1; Path=/, b=2; Max-Age=3"})),
            QStringLiteral("a=1; b=2"));
  EXPECT_EQ(cloud::cookieHeader(reply(200, "", "")), QString());
}

TEST(CloudTransport, ValueReaders) {
  EXPECT_EQ(cloud::integer(Json(7)), 7);
  EXPECT_EQ(cloud::integer(Json("7")), 7);
  EXPECT_EQ(cloud::integer(Json(" 7 ")), 7);
  // A floating-point JSON number gives 0 even when it is whole, unlike the text "7".
  EXPECT_EQ(cloud::integer(Json(7.0)), 0);
  EXPECT_EQ(cloud::integer(Json("seven")), 0);
  EXPECT_DOUBLE_EQ(cloud::real(Json("3.25")), 3.25);
  EXPECT_DOUBLE_EQ(cloud::real(Json()), 0);
  EXPECT_TRUE(cloud::flag(Json("TRUE")));
  EXPECT_FALSE(cloud::flag(Json(1)));
  EXPECT_TRUE(cloud::flagDefaultOn(Json::object(), "enabled"));
  // The default applies to a missing key; a null that is present reads as off.
  EXPECT_FALSE(cloud::flagDefaultOn(Json::parse(R"({"enabled":null})"), "enabled"));
  EXPECT_EQ(cloud::dateOrEpoch(Json("soon")), DateTime::epoch());
  EXPECT_EQ(cloud::dateOrEpoch(Json()), DateTime::epoch());
  // Elements that are not objects are dropped, and the rest keep their order.
  const QList<Json> objects = cloud::list(Json::parse(R"([1,{"a":1},"x",{"b":2}])"));
  ASSERT_EQ(objects.size(), 2);
  EXPECT_EQ(objects[0], Json::parse(R"({"a":1})"));
  EXPECT_EQ(objects[1], Json::parse(R"({"b":2})"));
  // The expected text fits a local time 5:30 ahead of UTC: 14:45 less 5:30 is 09:15. The last
  // argument is in microseconds, so 123000 is written as .123.
  EXPECT_EQ(cloud::utcText(DateTime::local(2025, 3, 1, 14, 45, 2, 123000)),
            QStringLiteral("2025-03-01T09:15:02.123Z"));
}

class CloudSessionCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server.start(), 0);
    session.baseUrl = QString::fromStdString(server.baseUrl());
    session.isConnected = true;
    session.authCookie = QStringLiteral("storvella_sid=abc");
  }

  devcloud::DevCloudServer server;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  LocalCloudSession session;
};

TEST_F(CloudSessionCalls, PostSendsCompactJsonWithTheCookie) {
  server.script("POST", "/api/x", devcloud::dataReply(R"({"ok":true})"));
  const Json payload = runTask(cloud::postData(*http, Json::parse(R"({"b":1,"a":"₹"})"),
                                               QStringLiteral("Failed."), QStringLiteral("/api/x"), session));
  EXPECT_EQ(payload, Json::parse(R"({"ok":true})"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // "b" stays ahead of "a" and the rupee sign is sent as UTF-8, not as an escape, so the body is
  // neither sorted nor rewritten.
  EXPECT_EQ(requests[0].body, R"({"b":1,"a":"₹"})");
  EXPECT_EQ(requests[0].header("cookie"), "storvella_sid=abc");
  EXPECT_EQ(requests[0].header("content-type"), "application/json; charset=utf-8");
}

TEST_F(CloudSessionCalls, GetAndPatchUseTheirMethods) {
  server.script("GET", "/api/g", devcloud::dataReply(R"({"v":1})"));
  server.script("PATCH", "/api/p", devcloud::messageReply(422, "Nope."));
  EXPECT_EQ(
      runTask(cloud::getData(*http, QStringLiteral("F."), QStringLiteral("/api/g?page=2"), session))["v"], 1);
  try {
    runTask(cloud::patchData(*http, Json::object(), QStringLiteral("F."), QStringLiteral("/api/p"), session));
    // Reached only if the call did not throw; without it a missing error would go unnoticed.
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Nope."));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/g?page=2");
  EXPECT_TRUE(requests[0].body.empty());
  EXPECT_FALSE(requests[0].hasHeader("content-type"));
  EXPECT_EQ(requests[1].method, "PATCH");
}

TEST_F(CloudSessionCalls, NotConnectedOrNoCookieSendsNothing) {
  // Each pair lacks exactly one of the two conditions, so both checks are exercised on their own.
  for (const auto& [connected, cookie] :
       {std::pair{true, QString()}, std::pair{false, QStringLiteral("sid=1")}}) {
    LocalCloudSession s = session;
    s.isConnected = connected;
    s.authCookie = cookie;
    try {
      runTask(cloud::postData(*http, Json::object(), QStringLiteral("F."), QStringLiteral("/api/x"), s));
      FAIL() << "expected a state error";
    } catch (const StateError& error) {
      EXPECT_EQ(error.message(), cloud::kNotConnected);
    }
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CloudSessionCalls, ACookieNeverTravelsOverPlainHttpToAnotherMachine) {
  LocalCloudSession s = session;
  // The other tests send the cookie over plain HTTP to the local server; with a different host the
  // call must end in a transport error.
  s.baseUrl = QStringLiteral("http://cloud.storvella.invalid");
  EXPECT_THROW(
      runTask(cloud::postData(*http, Json::object(), QStringLiteral("F."), QStringLiteral("/api/x"), s)),
      CloudTransportError);
}

TEST_F(CloudSessionCalls, RefusedConnectionIsATransportError) {
  LocalCloudSession s = session;
  // Stopped after SetUp has stored its address, so the request goes to a port where nothing
  // listens any more.
  server.stop();
  EXPECT_THROW(runTask(cloud::getData(*http, QStringLiteral("F."), QStringLiteral("/api/x"), s)),
               CloudTransportError);
}

}  // namespace
