// What bounds a cloud call: reply size and nesting, the overall deadline, the silence
// limit, and where a request that carries a secret may go.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "core/cloud/cloud_transport.h"
#include "core/cloud/http_cloud_sync_client.h"
#include "core/values/state_error.h"
#include "dev_cloud_server.h"
#include "support/raw_tcp_server.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/state_error_of.h"
#include "support/streaming_http_server.h"

using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

cloud::Limits limits(std::chrono::milliseconds silence, std::chrono::milliseconds deadline,
                     qint64 maxReplyBytes = cloud::kMaxReplyBytes) {
  cloud::Limits result;
  result.silence = silence;
  result.deadline = deadline;
  result.maxReplyBytes = maxReplyBytes;
  return result;
}

cloud::Request sessionRequest(const QString& url) {
  return cloud::Request{"POST", QUrl(url), Json::object(), QStringLiteral("sid=abc"), true};
}

// The transport error of one request, or "<answered N bytes>".
QString sendOutcome(QNetworkAccessManager& http, cloud::Request request) {
  try {
    const CloudHttpReply reply = runTask(cloud::send(http, std::move(request)));
    return QStringLiteral("<answered %1 bytes>").arg(reply.body.size());
  } catch (const CloudTransportError& error) {
    return error.message();
  }
}

// {"data":{"v": [[[...]]]}} with `levels` arrays, so the whole reply nests levels + 2 deep.
QByteArray nestedReply(int levels) {
  return "{\"data\":{\"v\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}}";
}

TEST(CloudReplyNesting, AReplyNestedBeyondTheLimitFailsWithItsOwnText) {
  const int deepest = json::kMaxDepth - 2;
  struct Case {
    int status;
    const char* contentType;
    int levels;
    QString expected;
  };
  const QString accepted = QStringLiteral("<no error>");
  const Case cases[] = {
      {200, "application/json", deepest, accepted},
      {200, "application/json", deepest + 1, cloud::kReplyTooDeep},
      // Far deeper than any stack allows: as success, as failure, and decoded from Latin-1.
      {200, "application/json", 200000, cloud::kReplyTooDeep},
      {500, "application/json", 200000, cloud::kReplyTooDeep},
      {200, "text/plain", 200000, cloud::kReplyTooDeep},
  };
  for (const Case& c : cases) {
    const CloudHttpReply reply{c.status, c.contentType, nestedReply(c.levels), {}};
    EXPECT_EQ(stateErrorOf([&] { cloud::judge(reply, QStringLiteral("F.")); }), c.expected)
        << c.status << " " << c.contentType << " " << c.levels;
  }
  // Brackets inside a text are not nesting.
  const QByteArray text = "{\"data\":{\"v\":\"" + QByteArray(100000, '[') + "\"}}";
  EXPECT_EQ(
      cloud::judge(CloudHttpReply{200, "application/json", text, {}}, {})["v"].get<std::string>().size(),
      100000u);
}

// A reply with a number beyond a double is the cloud's fault, not the connection's.
TEST(CloudReplyNumbers, ANumberBeyondADoubleFailsWithItsOwnText) {
  for (const int status : {200, 500}) {
    const CloudHttpReply reply{status, "application/json", R"({"data":{"total":1e400}})", {}};
    EXPECT_EQ(stateErrorOf([&] { cloud::judge(reply, QStringLiteral("F.")); }), cloud::kReplyNumberTooLarge)
        << status;
  }
  EXPECT_EQ(cloud::kReplyNumberTooLarge, QStringLiteral("The cloud reply holds a number too large to read."));
}

TEST(CloudReplySize, AReplyOverTheCapIsCutOffWhileItArrives) {
  struct Case {
    qint64 bodyBytes;
    bool announced;  // with a Content-Length header
    qint64 cap;
    QString expected;
  };
  const Case cases[] = {
      // The real cap: a 64 MiB reply never gets in, with or without its length announced.
      {64 * kMiB, false, cloud::kMaxReplyBytes, cloud::kReplyTooLarge},
      {64 * kMiB, true, cloud::kMaxReplyBytes, cloud::kReplyTooLarge},
      // Exactly at a small cap still passes; one byte more does not.
      {100000, false, 100000, QStringLiteral("<answered 100000 bytes>")},
      {100000, true, 100000, QStringLiteral("<answered 100000 bytes>")},
      {100001, false, 100000, cloud::kReplyTooLarge},
      {100001, true, 100000, cloud::kReplyTooLarge},
  };
  for (const Case& c : cases) {
    StreamingHttpServer server(
        {StreamingHttpServer::okHead("application/json", c.announced ? c.bodyBytes : -1), c.bodyBytes,
         64 * 1024, 0ms});
    const auto http = cloud::makeNetworkAccessManager(limits(30s, 60s, c.cap));
    EXPECT_EQ(sendOutcome(*http, sessionRequest(server.url(QStringLiteral("/api/pos/sync/pull")))),
              c.expected)
        << c.bodyBytes << (c.announced ? " announced" : " streamed");
    if (c.bodyBytes > 32 * kMiB) {
      // Cut off as it arrived, not buffered whole first.
      EXPECT_LT(server.bodyBytesWritten(), c.bodyBytes / 2) << (c.announced ? "announced" : "streamed");
    }
  }
}

TEST(CloudDeadlines, ADrippingOrSilentServerEndsTheCallAtItsLimit) {
  // One byte every 20 ms would take 20 s; the overall deadline ends it well before.
  StreamingHttpServer dripping({StreamingHttpServer::okHead("application/json", 1000), 1000, 1, 20ms});
  const auto dripLimited = cloud::makeNetworkAccessManager(limits(30s, 250ms));
  EXPECT_EQ(sendOutcome(*dripLimited, sessionRequest(dripping.url(QStringLiteral("/api/pos/sync/pull")))),
            cloud::kNoAnswerInTime);
  EXPECT_LT(dripping.bodyBytesWritten(), 1000);

  // A server that accepts and never answers meets the silence limit.
  RawTcpServer silent;
  const auto silenceLimited = cloud::makeNetworkAccessManager(limits(150ms, 60s));
  EXPECT_EQ(sendOutcome(*silenceLimited, sessionRequest(silent.url(QStringLiteral("/api/pos/sync/pull")))),
            cloud::kNoAnswerInTime);

  // The sync calls go through the same limits: a dripping pull fails instead of hanging.
  HttpCloudSyncClient client(*dripLimited, nullptr);
  LocalCloudSession session;
  session.baseUrl = dripping.url(QString());
  session.isConnected = true;
  session.authCookie = QStringLiteral("sid=abc");
  LocalDeviceProfile device;
  device.deviceId = QStringLiteral("device-1");
  device.counterCode = QStringLiteral("B2");
  EXPECT_THROW(runTask(client.pullLatest(device, 50, session, std::nullopt)), CloudTransportError);
}

TEST(CloudDeadlines, TheDeadlineComesFromTheConfiguration) {
  struct Case {
    std::optional<QByteArray> value;
    std::chrono::milliseconds expected;
  };
  const Case cases[] = {{std::nullopt, 60s}, {"1500", 1500ms}, {" 90000 ", 90s},
                        {"0", 60s},          {"-5", 60s},      {"soon", 60s}};
  for (const Case& c : cases) {
    ScopedEnv env("STORVELLA_CLOUD_DEADLINE_MS", c.value);
    EXPECT_EQ(cloud::Limits::configured().deadline, c.expected) << c.value.value_or("<unset>").constData();
    EXPECT_EQ(cloud::limitsOf(*cloud::makeNetworkAccessManager()).deadline, c.expected);
    QNetworkAccessManager plain;
    EXPECT_EQ(cloud::limitsOf(plain).deadline, c.expected);
  }
  const cloud::Limits defaults = cloud::Limits::configured();
  EXPECT_EQ(defaults.silence, 30s);
  EXPECT_EQ(defaults.maxReplyBytes, 8 * kMiB);
}

// A cloud address that redirects: the password or cookie must not follow it anywhere.
class CloudRedirects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(elsewhere.start(), 0); }

  std::unique_ptr<RawTcpServer> redirector(const char* statusLine, const std::string& location) {
    return std::make_unique<RawTcpServer>(QByteArray("HTTP/1.1 ") + statusLine +
                                          "\r\nLocation: " + QByteArray::fromStdString(location) +
                                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }

  devcloud::DevCloudServer elsewhere;
  std::unique_ptr<QNetworkAccessManager> http = cloud::makeNetworkAccessManager();
  HttpCloudSyncClient client{*http, nullptr};
};

TEST_F(CloudRedirects, NoSecretFollowsARedirect) {
  elsewhere.script("POST", "/api/auth/login", devcloud::dataReply("{}"));
  elsewhere.script("GET", "/api/staff", devcloud::dataReply("{}"));
  const std::string localhostBase =
      "http://localhost:" + elsewhere.baseUrl().substr(elsewhere.baseUrl().rfind(':') + 1);
  for (const char* status : {"301 Moved Permanently", "302 Found", "303 See Other", "307 Temporary Redirect",
                             "308 Permanent Redirect"}) {
    for (const std::string& base : {elsewhere.baseUrl(), localhostBase}) {
      const auto login = redirector(status, base + "/api/auth/login");
      try {
        runTask(client.login(login->url(QString()), std::nullopt, QStringLiteral("owner@shop.in"),
                             QStringLiteral("secret")));
        ADD_FAILURE() << "login followed " << status;
      } catch (const CloudTransportError& error) {
        EXPECT_EQ(error.message(), cloud::kRedirected) << status;
      }

      const auto staff = redirector(status, base + "/api/staff");
      LocalCloudSession session;
      session.baseUrl = staff->url(QString());
      session.isConnected = true;
      session.authCookie = QStringLiteral("sid=abc");
      EXPECT_THROW(
          runTask(cloud::getData(*http, QStringLiteral("F."), QStringLiteral("/api/staff"), session)),
          CloudTransportError)
          << status;
    }
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

}  // namespace
