/*
 * Checks how the answer to "is there internet" is obtained, shared and announced. The first group
 * drives the service with a scripted probe and a scheduler moved by hand, so caching, polling and
 * status signals need neither a network nor real waiting. The second runs the real HTTP and TCP
 * steps against servers on this machine. The last derives the fallback address from environment
 * variables and then runs a whole service built from them. Checks are coroutines run to their end
 * by runTask, except where two callers must overlap.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/network/network_status_service.h"
#include "core/support/app_config.h"
#include "dev_cloud_server.h"
#include "support/manual_scheduler.h"
#include "support/raw_tcp_server.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/scripted_reachability.h"

using namespace std::chrono_literals;

namespace {

using ScriptedProbe = ScriptedReachability;

class NetworkStatusTest : public ::testing::Test {
 protected:
  ManualScheduler scheduler;
  ScriptedProbe probe;
  // Declared after the scheduler and the probe it is built from, because members are constructed
  // in this order and destroyed in reverse.
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               probe.probe()};
  QList<InternetStatus> told;

  void SetUp() override {
    // Connected after construction, so the list holds changes only; the initial checking state is
    // never in it.
    QObject::connect(&network, &NetworkStatusService::statusChanged,
                     [this](InternetStatus s) { told.append(s); });
  }
};

using Statuses = QList<InternetStatus>;
constexpr auto checking = InternetStatus::checking;
constexpr auto online = InternetStatus::online;
constexpr auto offline = InternetStatus::offline;

TEST_F(NetworkStatusTest, CallersAtTheSameMomentShareOneProbeAndItsAnswer) {
  // Holding the probe keeps the first check unfinished while the second caller arrives. Otherwise
  // the second could be served from the cache and the test would not show sharing.
  probe.hold = true;
  std::optional<bool> first;
  std::optional<bool> second;
  // A coroutine lambda reaches its captures through the closure object, so this variable has to
  // outlive both tasks. The answer parameter refers to the caller's optional, which must outlive
  // them too.
  auto ask = [&](std::optional<bool>& answer) -> QCoro::Task<> {
    QCoro::Task<bool> checkingNow = network.checkNow();
    answer = co_await checkingNow;
  };
  // A QCoro task runs at once up to its first suspension, so after these two lines both callers
  // are already waiting.
  QCoro::Task<> a = ask(first);
  QCoro::Task<> b = ask(second);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(network.status(), checking);
  probe.release();
  QCoreApplication::processEvents();  // the joined caller resumes from the event loop
  EXPECT_EQ(first, std::optional<bool>(true));
  EXPECT_EQ(second, std::optional<bool>(true));
  EXPECT_EQ(probe.runs, 1);
}

TEST_F(NetworkStatusTest, AnAnswerIsReusedForTwoSecondsUnlessForced) {
  EXPECT_TRUE(runTask(network.checkNow()));
  // The first answer is one second old here, so true is returned although the probe would now say
  // false. The forced check replaces it with false. Two seconds after that the stored answer has
  // expired, so an age of exactly two seconds is already too old.
  scheduler.advance(1s);
  probe.online = false;
  EXPECT_TRUE(runTask(network.checkNow()));  // cached, no probe
  EXPECT_EQ(probe.runs, 1);
  EXPECT_FALSE(runTask(network.checkNow(true)));
  EXPECT_EQ(probe.runs, 2);
  scheduler.advance(2s);
  probe.online = true;
  EXPECT_TRUE(runTask(network.checkNow()));
  EXPECT_EQ(probe.runs, 3);
}

TEST_F(NetworkStatusTest, ListenersHearEveryChangeAndABrokenProbeMeansOffline) {
  probe.online = false;
  EXPECT_FALSE(runTask(network.checkNow()));
  EXPECT_EQ(told, Statuses({offline}));  // the first check starts from checking
  // Three seconds outlive the cached answer. The new probe passes through checking again, so
  // listeners hear two changes even though the result is the same as before.
  scheduler.advance(3s);
  EXPECT_FALSE(runTask(network.checkNow()));
  EXPECT_EQ(told, Statuses({offline, checking, offline}));

  // The probe is set to online as well as to throwing, so the offline result can only come from
  // the exception.
  probe.throws = true;
  probe.online = true;
  told.clear();
  EXPECT_FALSE(runTask(network.checkNow(true)));
  EXPECT_EQ(told, Statuses({checking, offline}));
  probe.throws = false;
  EXPECT_TRUE(runTask(network.checkNow(true)));
  EXPECT_EQ(network.status(), online);
}

TEST_F(NetworkStatusTest, MonitoringPollsEveryThreeSecondsAndCanBeRestarted) {
  network.startMonitoring();
  // A second start adds neither a timer nor a probe.
  network.startMonitoring();
  EXPECT_EQ(probe.runs, 1);  // the forced check at start
  EXPECT_EQ(scheduler.activeTimers(), 1);
  // Nine seconds hold three polls of three seconds, which with the check at start makes four runs.
  scheduler.advance(9s);
  EXPECT_EQ(probe.runs, 4);
  network.stopMonitoring();
  EXPECT_FALSE(network.isMonitoring());
  scheduler.advance(9s);
  EXPECT_EQ(probe.runs, 4);
  // Restarting probes at once instead of waiting for the first three-second tick.
  network.startMonitoring();
  EXPECT_EQ(probe.runs, 5);
  scheduler.advance(3s);
  EXPECT_EQ(probe.runs, 6);
}

TEST_F(NetworkStatusTest, EnsureInternetNamesTheFeatureOnlyWhenOffline) {
  QStringList snacks;
  auto show = [&](const QString& text) { snacks.append(text); };
  EXPECT_TRUE(runTask(ensureInternetAvailable(network, QStringLiteral("AI Insights"), show)));
  EXPECT_TRUE(snacks.isEmpty());
  // The scheduler has not moved since the first call, so an unforced check would reuse the earlier
  // true and miss the lost connection.
  probe.online = false;
  EXPECT_FALSE(runTask(ensureInternetAvailable(network, QStringLiteral("AI Insights"), show)));
  EXPECT_EQ(
      snacks,
      QStringList{QStringLiteral("Internet connection not available. Connect internet to use AI Insights.")});
  EXPECT_EQ(probe.runs, 2);  // always forced
}

// The real probe steps, against servers on this machine only.
class NetworkProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(cloud.start(), 0); }
  QUrl at(const std::string& path) const { return QUrl(QString::fromStdString(cloud.baseUrl() + path)); }

  devcloud::DevCloudServer cloud;
  static constexpr std::chrono::milliseconds limit{1000};
};

// The pair 499 and 500 marks the border: client errors such as 401 and 404 still prove that a
// server answered, while server errors do not count. HEAD and GET must agree on each status.
TEST_F(NetworkProbeTest, AnyAnswerBelow500CountsAsReachable) {
  struct Case {
    int status;
    bool reachable;
  };
  for (const Case& c : {Case{200, true}, Case{404, true}, Case{401, true}, Case{499, true}, Case{503, false},
                        Case{500, false}}) {
    for (const char* method : {"HEAD", "GET"}) {
      cloud.script(method, "/updates/manifest.json", devcloud::messageReply(c.status, "answer"));
      EXPECT_EQ(runTask(network_probe::httpProbe(at("/updates/manifest.json"), limit, method)), c.reachable)
          << method << " " << c.status;
    }
  }
}

TEST_F(NetworkProbeTest, TheStepsFallThroughToTcpAndTheConfiguredFallback) {
  // 503 to HEAD and GET: the TCP connect to the same host and port still reaches it.
  RawTcpServer busy("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const QUrl target(busy.url(QStringLiteral("/m.json")));
  EXPECT_FALSE(runTask(network_probe::httpProbe(target, limit, "HEAD")));
  EXPECT_FALSE(runTask(network_probe::httpProbe(target, limit, "GET")));
  EXPECT_TRUE(runTask(network_probe::defaultProbe(target, limit, QString())));

  // The target unreachable: only the fallback decides.
  const QUrl dead(QStringLiteral("http://127.0.0.1:%1/m.json").arg(RawTcpServer::closedPort()));
  // This server never speaks HTTP, which is enough, because the fallback is only asked for a TCP
  // connection.
  RawTcpServer fallback("x");
  EXPECT_TRUE(
      runTask(network_probe::defaultProbe(dead, limit, QStringLiteral("127.0.0.1:%1").arg(fallback.port()))));
  EXPECT_FALSE(runTask(network_probe::defaultProbe(dead, limit, QString())));
  EXPECT_FALSE(runTask(network_probe::defaultProbe(
      dead, limit, QStringLiteral("127.0.0.1:%1").arg(RawTcpServer::closedPort()))));
  // A fallback without a port cannot be used and gives false instead of throwing.
  EXPECT_FALSE(runTask(network_probe::defaultProbe(dead, limit, QStringLiteral("no-port"))));
}

TEST_F(NetworkProbeTest, ASilentServerRunsOutOfTime) {
  RawTcpServer silent;
  // The server is given no reply to send, so only the time limit can end the request. It is short
  // to keep the test quick.
  EXPECT_FALSE(runTask(network_probe::httpProbe(QUrl(silent.url(QStringLiteral("/m.json"))), 150ms, "HEAD")));
}

TEST(ProbeFallback, WithoutOneConfiguredTheCloudsOwnHostAndPortServe) {
  struct Case {
    std::optional<QByteArray> fallback;
    QByteArray cloud;
    QString expected;
  };
  // Without a port in the address the scheme decides: https gives 443 and http gives 80. Outer
  // spaces, a path and trailing slashes are dropped, and an IPv6 host keeps its brackets. A
  // configured fallback wins over the cloud address, and text that holds no host gives an empty
  // result.
  const Case cases[] = {
      {std::nullopt, "https://cloud.example.invalid", QStringLiteral("cloud.example.invalid:443")},
      {std::nullopt, "http://cloud.example.invalid/", QStringLiteral("cloud.example.invalid:80")},
      {std::nullopt, " https://cloud.example.invalid:8443/base// ",
       QStringLiteral("cloud.example.invalid:8443")},
      {std::nullopt, "http://[::1]:8787", QStringLiteral("[::1]:8787")},
      {"  ", "http://127.0.0.1:8787", QStringLiteral("127.0.0.1:8787")},  // blank is unset
      {"127.0.0.1:5353", "http://127.0.0.1:8787", QStringLiteral("127.0.0.1:5353")},
      {std::nullopt, "no address", QString()},
  };
  for (const Case& c : cases) {
    // Both variables are set anew in each pass and restored at its end, so no case inherits the
    // values of the one before.
    ScopedEnv fallback("STORVELLA_PROBE_FALLBACK", c.fallback);
    ScopedEnv cloud("STORVELLA_CLOUD_URL", c.cloud);
    EXPECT_EQ(AppConfig::probeFallback(), c.expected) << c.cloud.constData();
  }
}

TEST(ProbeFallback, ACounterWhoseUpdateHostIsDownIsOnlineWhileItsCloudAnswers) {
  RawTcpServer cloudHost("x");
  ScopedEnv manifest("STORVELLA_UPDATE_MANIFEST_URL",
                     QStringLiteral("http://127.0.0.1:%1/m.json").arg(RawTcpServer::closedPort()).toUtf8());
  ScopedEnv cloud("STORVELLA_CLOUD_URL", cloudHost.url(QString()).toUtf8());
  // With no fallback configured and the manifest port closed, only the host and port taken from
  // the cloud address can make the check succeed.
  ScopedEnv fallback("STORVELLA_PROBE_FALLBACK", std::nullopt);
  const std::unique_ptr<NetworkStatusService> program = NetworkStatusService::makeSystem();
  NetworkStatusService& shared = *program;
  EXPECT_TRUE(runTask(shared.checkNow(true)));
  EXPECT_EQ(shared.status(), InternetStatus::online);

  // With the cloud down as well, the answer is offline.
  ScopedEnv deadCloud("STORVELLA_CLOUD_URL",
                      QStringLiteral("http://127.0.0.1:%1").arg(RawTcpServer::closedPort()).toUtf8());
  // The same service object is asked again, so the fallback is evidently read when a check runs
  // and not fixed at construction. The check is forced because the earlier true may still be
  // cached.
  EXPECT_FALSE(runTask(shared.checkNow(true)));
}

}  // namespace
