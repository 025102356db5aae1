#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoroSignal>

#include "core/network/network_status_service.h"
#include "dev_cloud_server.h"
#include "support/manual_scheduler.h"
#include "support/raw_tcp_server.h"
#include "support/run_task.h"

using namespace std::chrono_literals;

namespace {

// A probe the test answers: it counts its runs and, when held, waits for release().
class ScriptedProbe : public QObject {
  Q_OBJECT

 public:
  bool online = true;
  bool hold = false;
  bool throws = false;
  int runs = 0;

  NetworkStatusService::Probe probe() {
    return [this](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> {
      ++runs;
      if (hold) {
        auto released = qCoro(this, &ScriptedProbe::released);
        co_await released;
      }
      if (throws) throw std::runtime_error("probe broke");
      co_return online;
    };
  }
  void release() {
    emit released();
    QCoreApplication::processEvents();
  }

 signals:
  void released();
};

class NetworkStatusTest : public ::testing::Test {
 protected:
  ManualScheduler scheduler;
  ScriptedProbe probe;
  NetworkStatusService network{scheduler, QUrl(QStringLiteral("http://127.0.0.1:9/updates/manifest.json")),
                               probe.probe()};
  QList<InternetStatus> told;

  void SetUp() override {
    QObject::connect(&network, &NetworkStatusService::statusChanged,
                     [this](InternetStatus s) { told.append(s); });
  }
};

using Statuses = QList<InternetStatus>;
constexpr auto checking = InternetStatus::checking;
constexpr auto online = InternetStatus::online;
constexpr auto offline = InternetStatus::offline;

TEST_F(NetworkStatusTest, CallersAtTheSameMomentShareOneProbeAndItsAnswer) {
  probe.hold = true;
  std::optional<bool> first;
  std::optional<bool> second;
  auto ask = [&](std::optional<bool>& answer) -> QCoro::Task<> {
    QCoro::Task<bool> checkingNow = network.checkNow();
    answer = co_await checkingNow;
  };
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
  scheduler.advance(3s);
  EXPECT_FALSE(runTask(network.checkNow()));
  EXPECT_EQ(told, Statuses({offline, checking, offline}));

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
  network.startMonitoring();
  EXPECT_EQ(probe.runs, 1);  // the forced check at start
  EXPECT_EQ(scheduler.activeTimers(), 1);
  scheduler.advance(9s);
  EXPECT_EQ(probe.runs, 4);
  network.stopMonitoring();
  EXPECT_FALSE(network.isMonitoring());
  scheduler.advance(9s);
  EXPECT_EQ(probe.runs, 4);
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
  RawTcpServer fallback("x");
  EXPECT_TRUE(
      runTask(network_probe::defaultProbe(dead, limit, QStringLiteral("127.0.0.1:%1").arg(fallback.port()))));
  EXPECT_FALSE(runTask(network_probe::defaultProbe(dead, limit, QString())));
  EXPECT_FALSE(runTask(network_probe::defaultProbe(
      dead, limit, QStringLiteral("127.0.0.1:%1").arg(RawTcpServer::closedPort()))));
  EXPECT_FALSE(runTask(network_probe::defaultProbe(dead, limit, QStringLiteral("no-port"))));
}

TEST_F(NetworkProbeTest, ASilentServerRunsOutOfTime) {
  RawTcpServer silent;
  EXPECT_FALSE(runTask(network_probe::httpProbe(QUrl(silent.url(QStringLiteral("/m.json"))), 150ms, "HEAD")));
}

}  // namespace

#include "network_status_service_test.moc"
